// Equality, hashing, text forms and JSON forms of the catalogue and payment-method values.
#include "core/date_time_text.h"
#include "domain/models/category.h"
#include "domain/models/json_helpers.h"
#include "domain/models/payment_method.h"
#include "domain/models/product.h"
#include "domain/models/visibility_schedule.h"
#include "fixtures.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <string>
#include <vector>

namespace zelbo {
namespace {

using test::burgerFields;
using test::localMoment;

// The name is only for failure messages. The function edits a set of fields before the product is
// built from them.
struct ProductChange {
    std::string name;
    std::function<void(Product::Fields&)> apply;
};

// Each change alters exactly one field: the products must then differ, and so should their hashes.
const std::vector<ProductChange>& productChanges()
{
    // Built on the first call and kept until the program ends, so the returned reference stays
    // valid. The last two entries keep the instant and change only how it is expressed: 11:05
    // local and 14:05 UTC are the same moment, yet the products must differ. One millisecond is
    // also enough to tell two dates apart.
    static const std::vector<ProductChange> changes = {
        {"id", [](auto& f) { f.id = "p-9"; }},
        {"storeId", [](auto& f) { f.storeId = "store-2"; }},
        {"name", [](auto& f) { f.name = "X-Salada"; }},
        {"description", [](auto& f) { f.description = "NO DESCRIPTION"; }},
        {"basePrice", [](auto& f) { f.basePrice = 12.91; }},
        {"categoryIds reordered", [](auto& f) { f.categoryIds = {"c-2", "c-1"}; }},
        {"categoryIds shorter", [](auto& f) { f.categoryIds = {"c-1"}; }},
        {"categoryIds empty", [](auto& f) { f.categoryIds = {}; }},
        {"available", [](auto& f) { f.available = false; }},
        {"productType", [](auto& f) { f.productType = ProductType::combo; }},
        {"imagePath absent", [](auto& f) { f.imagePath = std::nullopt; }},
        {"imagePath empty text", [](auto& f) { f.imagePath = QString(); }},
        {"clonedFromProductId", [](auto& f) { f.clonedFromProductId = "p-0"; }},
        {"schedule added", [](auto& f) { f.visibilitySchedule = VisibilitySchedule("11:00", "14:30"); }},
        {"createdAt later", [](auto& f) { f.createdAt = f.createdAt.addMSecs(1); }},
        {"createdAt same instant in UTC", [](auto& f) { f.createdAt = f.createdAt.toUTC(); }},
        {"updatedAt same instant in UTC", [](auto& f) { f.updatedAt = f.updatedAt.toUTC(); }},
    };
    return changes;
}

TEST(ProductEquality, EveryFieldTakesPartInEqualityAndHash)
{
    const Product base = test::burger();
    for (const ProductChange& change : productChanges()) {
        // The fields are fetched anew for every change. Reusing one set would pile the changes up,
        // and a field left out of the comparison would be hidden by the earlier ones.
        Product::Fields fields = burgerFields();
        change.apply(fields);
        const Product changed(fields);
        EXPECT_FALSE(base == changed) << change.name;
        // Unequal values are allowed to share a hash, so this asks for more than the hash contract
        // does. It catches a field that was forgotten in the hash.
        EXPECT_NE(base.hash(), changed.hash()) << change.name;
    }
}

TEST(ProductEquality, EqualValuesAreEqualAndHashAlike)
{
    // Each side gets its own edit, so a case can reach the same value by two different routes.
    struct Case {
        std::string name;
        std::function<void(Product::Fields&)> left;
        std::function<void(Product::Fields&)> right;
    };
    // Equality goes by value and not by how the value was made. The two zeros compare equal
    // although their bits differ, so a hash over the raw bits of the price would break the rule
    // that equal products hash alike. A moment rebuilt from its milliseconds must match as long as
    // it is local on both sides or UTC on both sides.
    const std::vector<Case> cases = {
        {"same fields", [](auto&) {}, [](auto&) {}},
        {"same local instant built two ways", [](auto&) {},
         [](auto& f) { f.createdAt = QDateTime::fromMSecsSinceEpoch(f.createdAt.toMSecsSinceEpoch()); }},
        {"same UTC instant built two ways", [](auto& f) { f.createdAt = f.createdAt.toUTC(); },
         [](auto& f) { f.createdAt = QDateTime::fromMSecsSinceEpoch(f.createdAt.toMSecsSinceEpoch(), Qt::UTC); }},
        {"+0.0 and -0.0 price", [](auto& f) { f.basePrice = 0.0; }, [](auto& f) { f.basePrice = -0.0; }},
        {"equal schedules", [](auto& f) { f.visibilitySchedule = VisibilitySchedule("11:00", "14:30"); },
         [](auto& f) { f.visibilitySchedule = VisibilitySchedule(QString("11:") + "00", "14:30"); }},
    };
    for (const Case& c : cases) {
        Product::Fields a = burgerFields();
        Product::Fields b = burgerFields();
        c.left(a);
        c.right(b);
        EXPECT_TRUE(Product(a) == Product(b)) << c.name;
        EXPECT_EQ(Product(a).hash(), Product(b).hash()) << c.name;
        // The standard hash must agree as well, since unordered containers rely on it to find an
        // equal product.
        EXPECT_EQ(std::hash<Product>{}(Product(a)), std::hash<Product>{}(Product(b))) << c.name;
    }
}

TEST(ProductEquality, PriceThatIsNotANumberEqualsNothing)
{
    Product::Fields fields = burgerFields();
    // Not-a-number is unequal to itself under the floating-point rules, and the product takes over
    // that behaviour.
    fields.basePrice = std::numeric_limits<double>::quiet_NaN();
    const Product nan(fields);
    // The same object stands on both sides, so a shortcut that answers true for identical
    // addresses would fail here.
    EXPECT_FALSE(nan == nan);
    EXPECT_FALSE(nan == Product(fields));
}

TEST(CategoryEquality, AllSevenFieldsCount)
{
    // Each change below is applied to a copy of these fields, so a difference always comes from
    // one field alone.
    const Category::Fields base{.id = "c-1", .storeId = "store-1", .name = "Lanches", .sortOrder = 2,
                                .ageRestricted = false, .imagePath = std::nullopt, .createdAt = localMoment()};
    // As with products, the same instant expressed in UTC counts as a different creation date.
    const std::vector<std::pair<std::string, std::function<void(Category::Fields&)>>> changes = {
        {"id", [](auto& f) { f.id = "c-2"; }},
        {"storeId", [](auto& f) { f.storeId = "store-2"; }},
        {"name", [](auto& f) { f.name = "Bebidas"; }},
        {"sortOrder", [](auto& f) { f.sortOrder = 3; }},
        {"ageRestricted", [](auto& f) { f.ageRestricted = true; }},
        {"imagePath", [](auto& f) { f.imagePath = "c.png"; }},
        {"createdAt", [](auto& f) { f.createdAt = f.createdAt.addSecs(1); }},
        {"createdAt in UTC", [](auto& f) { f.createdAt = f.createdAt.toUTC(); }},
    };
    // Two separately built categories are compared, so the match rests on their contents.
    EXPECT_TRUE(Category(base) == Category(base));
    EXPECT_EQ(Category(base).hash(), Category(base).hash());
    for (const auto& [name, apply] : changes) {
        Category::Fields fields = base;
        apply(fields);
        EXPECT_FALSE(Category(base) == Category(fields)) << name;
        EXPECT_NE(Category(base).hash(), Category(fields).hash()) << name;
    }
}

TEST(PaymentMethodEquality, IdTypeAndEnabledCount)
{
    const PaymentMethod base("pix", PaymentMethodType::pix, true);
    EXPECT_EQ(base, PaymentMethod("pix", PaymentMethodType::pix, true));
    EXPECT_EQ(base.hash(), PaymentMethod("pix", PaymentMethodType::pix, true).hash());
    // Each of these differs from the base in one argument. Ids are compared with regard to case,
    // so "PIX" is not "pix".
    for (const PaymentMethod& other : {PaymentMethod("PIX", PaymentMethodType::pix, true),
                                       PaymentMethod("pix", PaymentMethodType::debitCard, true),
                                       PaymentMethod("pix", PaymentMethodType::pix, false)}) {
        // The entries carry no name, so their JSON form identifies the failing one.
        EXPECT_NE(base, other) << other.toJson().dump();
        EXPECT_NE(base.hash(), other.hash()) << other.toJson().dump();
    }
}

TEST(VisibilityScheduleEquality, BothTimesCount)
{
    // One minute at either end is enough to make two schedules different.
    const VisibilitySchedule base("11:00", "14:30");
    EXPECT_EQ(base, VisibilitySchedule("11:00", "14:30"));
    EXPECT_EQ(base.hash(), VisibilitySchedule("11:00", "14:30").hash());
    EXPECT_NE(base, VisibilitySchedule("11:00", "14:31"));
    EXPECT_NE(base, VisibilitySchedule("11:01", "14:30"));
    // Swapped ends must not collide: the hash keeps the order of its fields.
    EXPECT_NE(VisibilitySchedule("a", "b").hash(), VisibilitySchedule("b", "a").hash());
}

TEST(EnumerationTexts, ExactFormsBothWays)
{
    // One pair serves both directions, so writing a type and reading it back cannot disagree.
    // These texts also appear in the JSON forms, where a change would alter the output.
    const std::vector<std::pair<ProductType, QString>> products = {
        {ProductType::simples, "simples"}, {ProductType::customizavel, "customizavel"}, {ProductType::combo, "combo"}};
    for (const auto& [type, text] : products) {
        EXPECT_EQ(productTypeText(type), text);
        EXPECT_EQ(productTypeFromText(text), type);
    }
    // The card types are written with an underscore here. Orders use a separate, shorter set of
    // texts for the payment method.
    const std::vector<std::pair<PaymentMethodType, QString>> payments = {{PaymentMethodType::creditCard, "credit_card"},
                                                                         {PaymentMethodType::debitCard, "debit_card"},
                                                                         {PaymentMethodType::pix, "pix"}};
    for (const auto& [type, text] : payments) {
        EXPECT_EQ(paymentMethodTypeText(type), text);
        EXPECT_EQ(paymentMethodTypeFromText(text), type);
    }
    // Reading is strict: no change of case, no trimming, no accents dropped. Anything else gives
    // an empty result instead of a default type, so the caller has to decide what to do.
    for (const QString unknown : {"Combo", " combo", "", "customizável"})
        EXPECT_FALSE(productTypeFromText(unknown).has_value()) << unknown.toStdString();
    EXPECT_FALSE(paymentMethodTypeFromText(QString("credit")).has_value());
}

TEST(PaymentMethod, OfferedMethodsInOrder)
{
    // Lists compare position by position, so this pins the order in which the methods are offered
    // as well as their ids and that all of them are enabled.
    const QList<PaymentMethod> expected = {PaymentMethod("credit_card", PaymentMethodType::creditCard, true),
                                           PaymentMethod("debit_card", PaymentMethodType::debitCard, true),
                                           PaymentMethod("pix", PaymentMethodType::pix, true)};
    EXPECT_EQ(PaymentMethod::offered(), expected);
}

TEST(CatalogueJson, ExactTextsAndKeyOrder)
{
    // This product takes the other branch wherever the plain burger takes one: a whole-number
    // price, no categories, no image, a schedule, and a creation date in UTC.
    Product::Fields scheduled = burgerFields();
    scheduled.basePrice = 30.0;
    scheduled.categoryIds = {};
    scheduled.productType = ProductType::customizavel;
    scheduled.imagePath = std::nullopt;
    scheduled.visibilitySchedule = VisibilitySchedule("11:00", "14:30");
    scheduled.createdAt = localMoment().toUTC();

    // The ordered JSON type keeps keys in the order they were inserted, so moving an insertion
    // changes the text and fails here. A price of 30.0 keeps its decimal part, absent values are
    // written as null, and an empty list as []. The scheduled product mixes both date forms: its
    // creation date ends in Z, its update date does not.
    const std::vector<std::pair<nlohmann::ordered_json, std::string>> cases = {
        {test::burger().toJson(),
         R"({"id":"p-1","storeId":"store-1","name":"X-Burger","description":"Pão, carne e queijo",)"
         R"("basePrice":12.9,"categoryIds":["c-1","c-2"],"available":true,"productType":"simples",)"
         R"("imagePath":"products/p-1.png","clonedFromProductId":null,"visibilitySchedule":null,)"
         R"("createdAt":"2025-03-07T11:05:09.250","updatedAt":"2025-03-07T12:05:09.250"})"},
        {Product(scheduled).toJson(),
         R"({"id":"p-1","storeId":"store-1","name":"X-Burger","description":"Pão, carne e queijo",)"
         R"("basePrice":30.0,"categoryIds":[],"available":true,"productType":"customizavel",)"
         R"("imagePath":null,"clonedFromProductId":null,)"
         R"("visibilitySchedule":{"startTime":"11:00","endTime":"14:30"},)"
         R"("createdAt":"2025-03-07T14:05:09.250Z","updatedAt":"2025-03-07T12:05:09.250"})"},
        {Category({.id = "c-1", .storeId = "store-1", .name = "Lanches", .sortOrder = -4,
                   .createdAt = QDateTime(QDate(2024, 12, 31), QTime(23, 59, 59), Qt::UTC)})
             .toJson(),
         R"({"id":"c-1","storeId":"store-1","name":"Lanches","sortOrder":-4,"ageRestricted":false,)"
         R"("imagePath":null,"createdAt":"2024-12-31T23:59:59.000Z"})"},
        {PaymentMethod("debit_card", PaymentMethodType::debitCard, false).toJson(),
         R"({"id":"debit_card","type":"debit_card","enabled":false})"},
    };
    // The compact text is compared character by character, accents included, so "Pão" must come
    // out as itself and not as an escape sequence.
    for (const auto& [json, text] : cases)
        EXPECT_EQ(json::dumpText(json), text);
}

TEST(DateTimeText, LocalWithoutOffsetUtcWithZ)
{
    // The two texts are what the plain and the UTC function give for one moment. The field called
    // local holds a text ending in Z when the moment itself is in UTC.
    struct Case {
        QDateTime moment;
        QString local;
        QString utc;
    };
    // The expected texts hold only when the local zone is UTC-3. With that offset, 22:00 on 31
    // December becomes 01:00 on 1 January, so day, month and year all roll over. Year 999 is
    // padded to four digits, and milliseconds take three digits even when they are zero.
    const std::vector<Case> cases = {
        {localMoment(), "2025-03-07T11:05:09.250", "2025-03-07T14:05:09.250Z"},
        {QDateTime(QDate(2025, 12, 31), QTime(22, 0), Qt::LocalTime), "2025-12-31T22:00:00.000",
         "2026-01-01T01:00:00.000Z"},
        {QDateTime(QDate(999, 1, 2), QTime(3, 4, 5, 6), Qt::UTC), "0999-01-02T03:04:05.006Z",
         "0999-01-02T03:04:05.006Z"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(isoDateTimeText(c.moment), c.local);
        EXPECT_EQ(utcIsoDateTimeText(c.moment), c.utc);
    }
    // A date that was never set becomes null in JSON, in both forms, and not an empty text.
    EXPECT_TRUE(json::dateTime(QDateTime()).is_null());
    EXPECT_TRUE(json::utcDateTime(QDateTime()).is_null());
}

TEST(CatalogueJson, PriceSurvivesTheTextExactly)
{
    // The sum 0.1 + 0.2 needs 17 digits, 0.30000000000000004, to be read back as the same double.
    // Rounding prices to cents in the JSON would fail on it.
    for (double price : {12.9, 0.1 + 0.2, 1234.5, 30.0, 0.01, 99999.99}) {
        const nlohmann::ordered_json parsed = nlohmann::ordered_json::parse(json::dumpText(test::productPriced(price).toJson()));
        EXPECT_EQ(parsed["basePrice"].get<double>(), price);
        // A whole price written as 30 would be parsed as an integer. The decimal point in 30.0
        // keeps the type the same for every price.
        EXPECT_TRUE(parsed["basePrice"].is_number_float());
    }
}

}  // namespace
}  // namespace zelbo
