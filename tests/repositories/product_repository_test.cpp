// The product repository against a real database file in a temporary folder.

#include "data/repositories/product_repository.h"

#include "core/log.h"
#include "core/provider_container.h"
#include "data/database/category_filter.h"
#include "database/database_fixture.h"
#include "support/log_capture.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QFile>
#include <QStringList>

#include <ostream>
#include <string>
#include <string_view>
#include <vector>

namespace zelbo {

// Checks how stored product and category rows become model values: which forms of JSON and text
// are accepted, which fall back to a default and which fail the read. Rows are written through the
// database object and read back through a repository on the same database, with each helper
// waiting for its result. Unreadable category ids fail the product reads as a whole, while an
// unknown product type or an unreadable schedule affects its own product alone. The SQL filter
// that narrows category reads is tested on its own and through the database connection, since it
// must not hide a bad row.
void PrintTo(const Product& product, std::ostream* os) { *os << product.toJson().dump(); }
// Stands outside the unnamed namespace on purpose: GoogleTest finds it through the namespace of
// Category, and a version inside the unnamed one would not be found that way.
void PrintTo(const Category& category, std::ostream* os) { *os << category.toJson().dump(); }

namespace {

using db::test::await;
using db::test::categoryRow;
using db::test::productRow;

class ProductRepositoryTest : public db::test::DatabaseTest {
protected:
    void SetUp() override
    {
        _db = open();
        // Works on the same database the insert helpers write to, and no container is involved;
        // the container's own entry has a case at the end.
        _repository = std::make_shared<ProductRepository>(_db);
    }

    void insert(db::ProductsCompanion row) { await(_db->insertProduct(std::move(row))); }
    void insertCategory(db::CategoriesCompanion row) { await(_db->categories.insert(std::move(row))); }

    // The ids are stored as raw text, so a case can hand in malformed JSON as easily as a good
    // array. The other columns keep productRow's values.
    db::ProductsCompanion withCategoryIds(const QString& id, const QString& categoryIds, bool available = true)
    {
        db::ProductsCompanion row = productRow(id, available);
        row.categoryIds = categoryIds;
        return row;
    }

    // A failed read is thrown from await, so the cases can catch it around these helpers.
    std::vector<Product> available() { return await(_repository->getAvailableProducts()); }
    std::vector<Product> inCategory(const QString& id) { return await(_repository->getProductsByCategory(id)); }
    static QStringList ids(const std::vector<Product>& products)
    {
        QStringList out;
        for (const Product& product : products)
            out.append(product.id());
        return out;
    }

    std::shared_ptr<db::AppDatabase> _db;
    std::shared_ptr<ProductRepository> _repository;
};

const QDateTime created = QDateTime::fromSecsSinceEpoch(1'700'000'000);
// 86,400 seconds, one day, after the creation time, so mixing up the two columns would show.
const QDateTime updated = QDateTime::fromSecsSinceEpoch(1'700'086'400);

TEST_F(ProductRepositoryTest, MapsEveryStoredProductField)
{
    // Sets every field compared below except the cloned-from id, which is expected to be empty.
    // The second row leaves out the picture and the schedule, to show what their absence becomes.
    db::ProductsCompanion full;
    full.id = "p-1";
    full.storeId = "store-9";
    full.name = "Frango grelhado";
    full.description = "Peito de frango, arroz e salada";
    full.basePrice = 31.9;
    // Not in alphabetical order, so sorting the ids on the way out would fail the comparison.
    full.categoryIds = R"(["cat-2","cat-1"])";
    full.available = true;
    full.productType = "combo";
    full.imagePath = std::optional<QString>("products/p-1.png");
    full.visibilitySchedule = std::optional<QString>(R"({"start_time":"11:00","end_time":"14:30"})");
    full.createdAt = created;
    full.updatedAt = updated;
    insert(full);

    db::ProductsCompanion bare = productRow("p-2");
    bare.productType = "simples";
    bare.createdAt = created;
    bare.updatedAt = updated;
    insert(bare);

    // Names, price, store and category of p-2 are productRow's defaults; a change to that helper
    // has to be repeated here. The comparison also fixes the order of the rows as inserted.
    const std::vector<Product> expected{
        Product({
            .id = "p-1",
            .storeId = "store-9",
            .name = "Frango grelhado",
            .description = "Peito de frango, arroz e salada",
            .basePrice = 31.9,
            .categoryIds = {"cat-2", "cat-1"},
            .available = true,
            .productType = ProductType::combo,
            .imagePath = "products/p-1.png",
            .clonedFromProductId = std::nullopt,
            .visibilitySchedule = VisibilitySchedule("11:00", "14:30"),
            .createdAt = created,
            .updatedAt = updated,
        }),
        Product({
            .id = "p-2",
            .storeId = "store-1",
            .name = "Product p-2",
            .description = "Description of p-2",
            .basePrice = 12.5,
            .categoryIds = {"cat-1"},
            .available = true,
            .productType = ProductType::simples,
            .imagePath = std::nullopt,
            .clonedFromProductId = std::nullopt,
            .visibilitySchedule = std::nullopt,
            .createdAt = created,
            .updatedAt = updated,
        }),
    };
    EXPECT_EQ(available(), expected);
}

TEST_F(ProductRepositoryTest, MapsCategoriesWithoutAgeRestrictionOrPicture)
{
    db::CategoriesCompanion row = categoryRow("cat-1", 3);
    // Set, like the picture below, so that the expected false and empty values prove the mapping
    // leaves both columns out; with defaults in the row the check would pass either way.
    row.ageRestricted = true;
    row.imagePath = std::optional<QString>("categories/drinks.png");
    row.createdAt = created;
    insertCategory(row);

    const std::vector<Category> expected{Category({
        .id = "cat-1",
        .storeId = "store-1",
        .name = "Category cat-1",
        .sortOrder = 3,
        .ageRestricted = false,
        .imagePath = std::nullopt,
        .createdAt = created,
    })};
    EXPECT_EQ(await(_repository->getAllCategories()), expected);
}

struct CategoryIdsCase {
    const char* name;
    QString stored;
    QStringList expected;
};
void PrintTo(const CategoryIdsCase& c, std::ostream* os) { *os << c.name; }

// Joins the database fixture with the parameter, so each stored form runs against a fresh fixture.
class CategoryIdForms : public ProductRepositoryTest, public ::testing::WithParamInterface<CategoryIdsCase> {};

TEST_P(CategoryIdForms, BecomeTextsInArrayOrder)
{
    insert(withCategoryIds("p-1", GetParam().stored));
    const std::vector<Product> products = available();
    ASSERT_EQ(products.size(), 1u);
    EXPECT_EQ(products[0].categoryIds(), GetParam().expected);
    // The category read finds the product under each of its ids, whatever form the id is stored in.
    for (const QString& id : GetParam().expected)
        EXPECT_EQ(ids(inCategory(id)), QStringList{"p-1"}) << id.toStdString();
    // No case uses "none" as an id, so the category read must come back empty for each form, the
    // empty array included.
    EXPECT_TRUE(inCategory("none").empty());
}

// Values that are not texts become their JSON text: 12 gives "12", null gives "null", a nested
// array gives its compact form. Spaces between the parts of the array vanish, but those inside an
// id stay, so " x " is not "x". A repeated id is kept twice in the product, yet the category read
// lists that product once.
INSTANTIATE_TEST_SUITE_P(
    Stored, CategoryIdForms,
    ::testing::Values(CategoryIdsCase{"empty", "[]", {}},
                      CategoryIdsCase{"texts", R"(["cat-2","cat-1"])", {"cat-2", "cat-1"}},
                      CategoryIdsCase{"number_and_text", R"([12,"abc"])", {"12", "abc"}},
                      CategoryIdsCase{"other_json_values", R"([1.5,true,null,-3])", {"1.5", "true", "null", "-3"}},
                      CategoryIdsCase{"surrounding_spaces", " [ \"a\" , \"b\" ] \n", {"a", "b"}},
                      CategoryIdsCase{"escapes_and_accents", R"(["a\"b","caf\u00e9","bebidas é"])",
                                      {"a\"b", "caf\u00e9", "bebidas \u00e9"}},
                      CategoryIdsCase{"repeated_kept", R"(["x","x"])", {"x", "x"}},
                      CategoryIdsCase{"nested_values", R"([["a"],{"b":1},"c"])", {R"(["a"])", R"({"b":1})", "c"}},
                      CategoryIdsCase{"spaces_in_ids_kept", R"([" x "])", {" x "}}),
    [](const auto& p) { return std::string(p.param.name); });

// The category read's first pass may leave out only rows that cannot hold the id: an array of plain
// texts without it. Every other form is kept, for the exact match and for a bad row to be met.
TEST(CategoryFilter, LeavesOutOnlyPlainTextArraysWithoutTheId)
{
    // kept means the filter lets the row through to be parsed and matched exactly. It is no
    // promise that the row holds the id.
    struct Case {
        std::string_view stored;
        bool kept;
    };
    const Case cases[] = {
        {"[]", false},
        {R"(["a","b"])", false},
        {" [ \"a\" ,\"b\" ] \n", false},
        {R"(["xx","ax"])", false},
        {R"([" x "])", false},
        {R"(["x"])", true},
        {R"(["a","x"])", true},
        {R"(["\u0078"])", true},
        {R"(["a\"b"])", true},
        {R"([1])", true},
        {R"(["a",true])", true},
        {R"([["a"]])", true},
        {R"({"ids":["a"]})", true},
        {R"("a")", true},
        {"", true},
        {"a,b", true},
        {R"(["a")", true},
        {R"(["a",])", true},
        {R"(["a"]])", true},
        {R"(["a"] x)", true},
        {R"(["a" "b"])", true},
        {"[\"a\nb\"]", true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(db::mayHoldCategory(c.stored, "x"), c.kept) << c.stored;
}

// The app database's connection has the filter: without it every category read would take the
// long way, unnoticed.
TEST_F(ProductRepositoryTest, TheDatabaseFiltersCategoriesInSql)
{
    // SQLite refuses a statement that calls an unknown function, so this fails if the connection
    // does not have the filter registered.
    const int kept = await(_db->run([](SQLite::Database& db) {
        return db.execAndGet(std::string("SELECT ") + db::kMayHoldCategory + R"(('["a"]', 'b'))").getInt();
    }));
    // ["a"] is a plain array without "b", so the answer is 0. A function that let every row
    // through would give 1.
    EXPECT_EQ(kept, 0);
}

struct ProductTypeCase {
    const char* name;
    QString stored;
    ProductType expected;
};
void PrintTo(const ProductTypeCase& c, std::ostream* os) { *os << c.name; }

class ProductTypeForms : public ProductRepositoryTest, public ::testing::WithParamInterface<ProductTypeCase> {};

TEST_P(ProductTypeForms, AreMatchedExactly)
{
    db::ProductsCompanion row = productRow("p-1");
    row.productType = GetParam().stored;
    insert(row);
    const std::vector<Product> products = available();
    ASSERT_EQ(products.size(), 1u);
    EXPECT_EQ(products[0].productType(), GetParam().expected);
}

// Case and surrounding spaces count: "Combo" and " combo " are not combo. Whatever is not
// recognised, even empty text, becomes simples without an error, and the product stays in the
// list.
INSTANTIATE_TEST_SUITE_P(Stored, ProductTypeForms,
                         ::testing::Values(ProductTypeCase{"simples", "simples", ProductType::simples},
                                           ProductTypeCase{"customizavel", "customizavel", ProductType::customizavel},
                                           ProductTypeCase{"combo", "combo", ProductType::combo},
                                           ProductTypeCase{"capital", "Combo", ProductType::simples},
                                           ProductTypeCase{"spaces", " combo ", ProductType::simples},
                                           ProductTypeCase{"empty", "", ProductType::simples},
                                           ProductTypeCase{"unknown", "pizza", ProductType::simples}),
                         [](const auto& p) { return std::string(p.param.name); });

// An empty stored value means a null column, which is different from empty text; an empty expected
// value means the product has no window.
struct ScheduleCase {
    const char* name;
    std::optional<QString> stored;
    std::optional<VisibilitySchedule> expected;
};
void PrintTo(const ScheduleCase& c, std::ostream* os) { *os << c.name; }

class ScheduleForms : public ProductRepositoryTest, public ::testing::WithParamInterface<ScheduleCase> {};

// A window that cannot be read is ignored for its product only, silently: the product stays listed,
// visible all day, and so does its neighbour with a good window.
TEST_P(ScheduleForms, GiveAWindowOrNone)
{
    db::ProductsCompanion row = productRow("p-1");
    row.visibilitySchedule = GetParam().stored;
    insert(row);
    // Comes after the row under test, so a read that stopped or failed at p-1 would lose this
    // product too.
    db::ProductsCompanion neighbour = productRow("p-2");
    neighbour.visibilitySchedule = std::optional<QString>(R"({"start_time":"00:00","end_time":"23:59"})");
    insert(neighbour);

    // Created after the inserts, so it records only what the read itself logs, which has to be
    // nothing.
    test::LogCapture log;
    const std::vector<Product> products = available();
    ASSERT_EQ(ids(products), (QStringList{"p-1", "p-2"}));
    EXPECT_EQ(products[0].visibilitySchedule(), GetParam().expected);
    EXPECT_EQ(products[1].visibilitySchedule(), VisibilitySchedule("00:00", "23:59"));
    EXPECT_TRUE(log.lines().empty());
}

// Both keys must be there, spelled with underscores, and hold texts; other keys are ignored. The
// times themselves are not checked, so "9:00" and "later" are taken as they are, and a window from
// 22:00 to 02:00 is kept without swapping its ends. The last case lacks its closing brace and
// gives no window.
INSTANTIATE_TEST_SUITE_P(
    Stored, ScheduleForms,
    ::testing::Values(
        ScheduleCase{"null_column", std::nullopt, std::nullopt},
        ScheduleCase{"window", R"({"start_time":"11:00","end_time":"14:30"})", VisibilitySchedule("11:00", "14:30")},
        ScheduleCase{"extra_keys", R"({"days":[1,2],"end_time":"02:00","start_time":"22:00"})",
                     VisibilitySchedule("22:00", "02:00")},
        ScheduleCase{"form_not_checked", R"({"start_time":"9:00","end_time":"later"})",
                     VisibilitySchedule("9:00", "later")},
        ScheduleCase{"only_start", R"({"start_time":"11:00"})", std::nullopt},
        ScheduleCase{"number_end", R"({"start_time":"11:00","end_time":1430})", std::nullopt},
        ScheduleCase{"null_end", R"({"start_time":"11:00","end_time":null})", std::nullopt},
        ScheduleCase{"camel_case_keys", R"({"startTime":"11:00","endTime":"14:30"})", std::nullopt},
        ScheduleCase{"array", R"(["11:00","14:30"])", std::nullopt},
        ScheduleCase{"json_text", R"("11:00-14:30")", std::nullopt},
        ScheduleCase{"json_null", "null", std::nullopt},
        ScheduleCase{"not_json", "11:00-14:30", std::nullopt},
        ScheduleCase{"empty_text", "", std::nullopt},
        ScheduleCase{"truncated", R"({"start_time":"11:00","end_time":"14:30")", std::nullopt}),
    [](const auto& p) { return std::string(p.param.name); });

struct BadCategoryIdsCase {
    const char* name;
    QString stored;
};
void PrintTo(const BadCategoryIdsCase& c, std::ostream* os) { *os << c.name; }

class BadCategoryIds : public ProductRepositoryTest, public ::testing::WithParamInterface<BadCategoryIdsCase> {};

// One unreadable row empties the whole list (both reads fail), whatever the good rows hold; the
// failure names the row.
TEST_P(BadCategoryIds, FailTheWholeRead)
{
    // The bad row sits between two good ones, so neither the first nor the last position decides
    // the outcome.
    insert(withCategoryIds("good-1", R"(["cat-1"])"));
    insert(withCategoryIds("bad", GetParam().stored));
    insert(withCategoryIds("good-2", R"(["cat-1"])"));

    try {
        available();
        // Reached only if the read did not throw.
        FAIL() << "read succeeded";
    } catch (const ZelboException& error) {
        // Looks for the row's id in the message, since that is how the broken product can be found
        // among many.
        EXPECT_NE(std::string(error.what()).find("Product bad:"), std::string::npos) << error.what();
    }
    // Whether or not the bad row could hold the category asked for.
    EXPECT_THROW(inCategory("cat-1"), ZelboException);
    // No row here holds "desserts", yet the read must fail. This is why the SQL filter has to keep
    // each form it cannot read as a plain array of texts.
    EXPECT_THROW(inCategory("desserts"), ZelboException);
}

// Two groups: valid JSON that is not an array, such as an object, a number or null, and text that
// is not valid JSON at all. The last case belongs to the second, because JSON does not allow an
// unescaped line break inside a string.
INSTANTIATE_TEST_SUITE_P(Stored, BadCategoryIds,
                         ::testing::Values(BadCategoryIdsCase{"json_text", R"("cat-1")"},
                                           BadCategoryIdsCase{"json_object", R"({"ids":["cat-1"]})"},
                                           BadCategoryIdsCase{"empty_json_object", "{}"},
                                           BadCategoryIdsCase{"json_number", "12"},
                                           BadCategoryIdsCase{"json_null", "null"},
                                           BadCategoryIdsCase{"not_json", "cat-1,cat-2"},
                                           BadCategoryIdsCase{"empty_text", ""},
                                           BadCategoryIdsCase{"truncated", R"(["cat-1")"},
                                           BadCategoryIdsCase{"trailing_text", R"(["cat-1"] x)"},
                                           BadCategoryIdsCase{"trailing_comma", R"(["cat-1",])"},
                                           BadCategoryIdsCase{"extra_bracket", R"(["cat-1"]])"},
                                           BadCategoryIdsCase{"missing_comma", R"(["cat-1" "cat-2"])"},
                                           BadCategoryIdsCase{"raw_line_break_in_id", "[\"cat\n1\"]"}),
                         [](const auto& p) { return std::string(p.param.name); });

TEST_F(ProductRepositoryTest, UnavailableProductsAreNeverReadEvenWhenUnreadable)
{
    insert(withCategoryIds("on", R"(["cat-1"])"));
    insert(withCategoryIds("off", R"(["cat-1"])", false));
    // The same text in an available row fails both reads, so this passes only if unavailable rows
    // are left out before their ids are parsed.
    insert(withCategoryIds("off-broken", "not json", false));

    EXPECT_EQ(ids(available()), QStringList{"on"});
    EXPECT_EQ(ids(inCategory("cat-1")), QStringList{"on"});
}

TEST_F(ProductRepositoryTest, CategoryFilterKeepsOrderAndMatchesExactly)
{
    // Near misses surround the two real matches: an empty array, a capital letter, and an id with
    // a space at its end. p-4 mixes a number with a text and is found under both "12" and
    // "drinks".
    insert(withCategoryIds("p-1", R"(["burgers","drinks"])"));
    insert(withCategoryIds("p-2", R"([])"));
    insert(withCategoryIds("p-3", R"(["Drinks"])"));
    insert(withCategoryIds("p-4", R"([12,"drinks"])"));
    insert(withCategoryIds("p-5", R"(["drinks "])"));

    EXPECT_EQ(ids(available()), (QStringList{"p-1", "p-2", "p-3", "p-4", "p-5"}));
    EXPECT_EQ(ids(inCategory("drinks")), (QStringList{"p-1", "p-4"}));
    EXPECT_EQ(ids(inCategory("Drinks")), QStringList{"p-3"});
    EXPECT_EQ(ids(inCategory("12")), QStringList{"p-4"});
    EXPECT_TRUE(inCategory("desserts").empty());
    // An empty id is an id like the others and matches nothing here; it does not mean all
    // products.
    EXPECT_TRUE(inCategory("").empty());
}

TEST_F(ProductRepositoryTest, CategoriesComeInAscendingSortOrderWithOrWithoutProducts)
{
    insertCategory(categoryRow("late", 10));
    insertCategory(categoryRow("first", -5));
    insertCategory(categoryRow("middle", 2));
    // 1,099,511,627,776 does not fit in 32 bits. Cut down to 32 bits it would be 0 and put "big"
    // between "first" (-5) and "middle" (2). The value is widened before the shift because
    // shifting a plain int that far is undefined.
    insertCategory(categoryRow("big", std::int64_t(1) << 40));
    // Only "middle" has a product, and the other three categories must still be listed.
    insert(withCategoryIds("p-1", R"(["middle"])"));

    QStringList order;
    for (const Category& category : await(_repository->getAllCategories()))
        order.append(category.id());
    EXPECT_EQ(order, (QStringList{"first", "middle", "late", "big"}));
}

TEST_F(ProductRepositoryTest, EveryCallReadsTheDatabaseAgain)
{
    insert(withCategoryIds("p-1", R"(["cat-1"])"));
    // Reads once before the changes, so a repository that remembered this answer would be caught
    // below.
    EXPECT_EQ(ids(inCategory("cat-1")), QStringList{"p-1"});

    insert(withCategoryIds("p-2", R"(["cat-1"])"));
    // Carries the id and the one column to change. The rest of the row stays as it was, so p-1
    // remains available and keeps its place before p-2.
    db::ProductsCompanion change;
    change.id = "p-1";
    change.categoryIds = R"(["cat-2"])";
    await(_db->updateProduct(change));
    insertCategory(categoryRow("cat-1", 1));

    // p-1 has moved to cat-2 and p-2 has joined cat-1, so the answer is the opposite of the first
    // read.
    EXPECT_EQ(ids(inCategory("cat-1")), QStringList{"p-2"});
    EXPECT_EQ(ids(available()), (QStringList{"p-1", "p-2"}));
    EXPECT_EQ(await(_repository->getAllCategories()).size(), 1u);
}

TEST_F(ProductRepositoryTest, DatabaseFailuresReachTheCaller)
{
    // A file where the database's folder should be: opening fails at the first statement.
    QFile blocker(_dir.filePath("blocked"));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    // An empty file is enough: its name is then taken and cannot also be a folder on the
    // database's path.
    blocker.close();
    auto broken = std::make_shared<db::AppDatabase>(db::DatabaseConnection::forFile(_dir.filePath("blocked/zelbo.db")));
    ProductRepository repository(broken);

    // The three reads run on one broken database, so the later ones also show that a failed
    // opening is reported again and not mistaken for an empty table.
    EXPECT_ANY_THROW(await(repository.getAvailableProducts()));
    EXPECT_ANY_THROW(await(repository.getProductsByCategory("cat-1")));
    EXPECT_ANY_THROW(await(repository.getAllCategories()));
}

TEST_F(ProductRepositoryTest, ContainerEntryUsesTheSharedDatabaseAndIsDroppedWhenUnused)
{
    insert(withCategoryIds("p-1", R"(["cat-1"])"));
    ProviderContainer container;
    container.overrideWith<std::shared_ptr<db::AppDatabase>>(appDatabaseProvider, [this](Ref&) { return _db; });

    // Declared outside the block so that it outlives the subscription. While it is held, its
    // address cannot be reused, which makes the pointer comparison at the end meaningful.
    std::shared_ptr<ProductRepository> first;
    {
        Subscription held = container.listen(productRepositoryProvider);
        first = container.read(productRepositoryProvider);
        // While the entry is observed, a second read gives the same repository.
        EXPECT_EQ(container.read(productRepositoryProvider), first);
        EXPECT_EQ(ids(await(first->getAvailableProducts())), QStringList{"p-1"});
    }
    // Unobserved entries are dropped on a later turn of the event loop.
    for (int turn = 0; turn < 10 && container.exists(productRepositoryProvider); ++turn)
        QCoreApplication::processEvents();
    EXPECT_FALSE(container.exists(productRepositoryProvider));
    // The database entry outlives the repository that used it, so the next repository works on the
    // same open database.
    EXPECT_TRUE(container.exists(appDatabaseProvider));

    // Observing the entry again builds a new repository, which finds the row stored at the start.
    Subscription again = container.listen(productRepositoryProvider);
    EXPECT_NE(container.read(productRepositoryProvider), first);
    EXPECT_EQ(ids(await(container.read(productRepositoryProvider)->getAvailableProducts())), QStringList{"p-1"});
}

}  // namespace
}  // namespace zelbo
