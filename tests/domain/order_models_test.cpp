// Orders made from cart lines, and the exact body published for them.
#include "domain/models/json_helpers.h"
#include "domain/models/cart_state.h"
#include "domain/models/order_models.h"
#include "fixtures.h"

#include <gtest/gtest.h>

#include <QFile>

#include <string>
#include <vector>

namespace zelbo {
namespace {

using test::line;

// Ids "id-1", "id-2", ... in the order they are asked for.
std::function<QString()> countingIds()
{
    // The counter lives on the heap and is shared by all copies of the function, so copying it
    // does not restart the numbering. Each call of countingIds starts again at id-1, which makes
    // two orders built alike comparable.
    auto next = std::make_shared<int>(0);
    return [next] { return QString("id-%1").arg(++*next); };
}

std::string readFixture(const char* name)
{
    // The path starts from a directory set when the tests are built, so the working directory does
    // not matter.
    QFile file(QString(ZELBO_TEST_DIR) + "/domain/fixtures/" + name);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    // Trimming lets the file end in a line break, which the published text does not have.
    return file.readAll().trimmed().toStdString();
}

Product namedProduct(QString id, QString name, double price)
{
    // All the fields other than these three come from the shared burger, so expected texts need to
    // follow only what is passed in.
    Product::Fields fields = test::burgerFields();
    fields.id = std::move(id);
    fields.name = std::move(name);
    fields.basePrice = price;
    return Product(fields);
}

// Late in the evening locally, so the UTC texts fall on the next day.
const QDateTime lateEvening(QDate(2025, 3, 7), QTime(22, 30, 0, 250), Qt::LocalTime);
// This is JSON kept as text. Its quotes have to be escaped when it is placed inside the body.
const QString tefJson = R"({"nsu":"123","valor":"30.00"})";

OrderModel sampleOrder()
{
    // The first observation contains quotes, to exercise escaping, and the second line has none.
    // The total is 2 times 12.5 plus 5.0, that is 30.0.
    const QList<CartItem> lines = {
        line("cart-a", namedProduct("p-1", "X-Burger", 12.5), 2, R"(sem "molho")"),
        line("cart-b", namedProduct("p-2", "Pão de queijo", 5.0), 1),
    };
    return OrderModel::fromCart(lines, PaymentMethodType::pix, "store-1", "K1", tefJson, "o-1", "K1-abcdefghij",
                                lateEvening, countingIds());
}

TEST(OrderBody, MatchesTheGoldenText)
{
    const std::string golden = readFixture("order_body.json");
    // An unreadable file comes back as empty text. Stopping here tells that case apart from a body
    // that really differs.
    ASSERT_FALSE(golden.empty());
    // The whole text is compared, so key order, spacing and number format all count. Any
    // deliberate change to the body needs the stored text changed with it.
    EXPECT_EQ(sampleOrder().publishedBodyText(), golden);
}

TEST(OrderBody, TefDataIsAStringHoldingJson)
{
    // Two parses are needed: the first yields the body with a string in it, the second reads that
    // string. A nested object would fail the check in between.
    const auto body = nlohmann::ordered_json::parse(sampleOrder().publishedBodyText());
    const auto& tef = body["order"]["tef_data"];
    ASSERT_TRUE(tef.is_string());
    const auto inner = nlohmann::ordered_json::parse(tef.get<std::string>());
    EXPECT_EQ(inner["nsu"], "123");
    EXPECT_EQ(inner["valor"], "30.00");
}

TEST(OrderBody, AmountsAreNumbersWithTheCartsValues)
{
    struct Case {
        double price;
        qint64 quantity;
        std::string totalText;
        std::string unitText;
    };
    // Amounts are published as the double holds them and are not rounded to cents: 0.1 times 3
    // appears as 0.30000000000000004, and 2.125 keeps its third decimal although the screens show
    // 2.13.
    const std::vector<Case> cases = {
        {10.0, 3, "30.0", "10.0"},
        {12.9, 3, "38.7", "12.9"},
        {0.1, 3, "0.30000000000000004", "0.1"},
        {2.125, 1, "2.125", "2.125"},
        {0.0, 1, "0.0", "0.0"},
    };
    for (const Case& c : cases) {
        const CartItem item = line("l", test::productPriced(c.price), c.quantity);
        const OrderModel order = OrderModel::fromCart({item}, PaymentMethodType::creditCard, "s", "k", "{}", "o",
                                                      "k-1", lateEvening, countingIds());
        // Order and cart must reach the identical double, not just a close one, so both have to
        // compute the total alike.
        EXPECT_EQ(order.totalAmount(), CartState("pt", {item}).totalPrice());
        const std::string text = order.publishedBodyText();
        // The comma ends the search text, so 38.7 cannot match the beginning of a longer number
        // such as 38.75.
        EXPECT_NE(text.find("\"total_amount\":" + c.totalText + ","), std::string::npos) << text;
        EXPECT_NE(text.find("\"unit_price\":" + c.unitText + ","), std::string::npos) << text;
        const auto parsed = nlohmann::ordered_json::parse(text);
        EXPECT_EQ(parsed["order"]["total_amount"].get<double>(), order.totalAmount());
    }
}

TEST(OrderFromCart, FieldsOfOrderAndLines)
{
    const OrderModel order = sampleOrder();
    EXPECT_EQ(order.status(), "received");
    EXPECT_EQ(order.orderType(), "zelbo");
    EXPECT_EQ(order.paymentStatus(), "paid");
    EXPECT_EQ(order.paymentMethod(), "pix");
    EXPECT_EQ(order.totalAmount(), 30.0);
    // The moment passed in becomes both dates of the order and the date of each line, so nothing
    // here depends on the clock.
    EXPECT_EQ(order.createdAt(), lateEvening);
    EXPECT_EQ(order.updatedAt(), lateEvening);
    EXPECT_EQ(order.tefData(), tefJson);
    ASSERT_EQ(order.items().size(), 2);
    const OrderItemModel& first = order.items()[0];
    EXPECT_EQ(first.orderId(), "o-1");
    EXPECT_EQ(first.productId(), "p-1");
    EXPECT_EQ(first.quantity(), 2);
    EXPECT_EQ(first.unitPrice(), 12.5);
    EXPECT_EQ(first.createdAt(), lateEvening);
    EXPECT_FALSE(order.items()[1].observations().has_value());
    // Without options the text is an empty JSON list, not an empty string.
    EXPECT_EQ(first.selectedOptionsText(), "[]");
}

TEST(OrderFromCart, SameProductTwiceGivesTwoLinesWithOwnIds)
{
    const Product product = test::burger();
    // No id source is passed, so the built-in one is used. Its ids have 36 characters, the length
    // of a UUID with hyphens and without braces.
    const OrderModel order = OrderModel::fromCart({line("a", product, 1), line("b", product, 1)},
                                                  PaymentMethodType::debitCard, "s", "k", "{}", "o", "k-1",
                                                  lateEvening);
    ASSERT_EQ(order.items().size(), 2);
    EXPECT_NE(order.items()[0].id(), order.items()[1].id());
    EXPECT_EQ(order.items()[0].id().size(), 36);
    EXPECT_EQ(order.items()[0].productId(), order.items()[1].productId());
}

TEST(OrderFromCart, PaymentMethodTexts)
{
    // These are the short forms used in orders, "credit" where the payment method itself says
    // "credit_card". The two sets must not be exchanged.
    const std::vector<std::pair<PaymentMethodType, QString>> cases = {
        {PaymentMethodType::creditCard, "credit"}, {PaymentMethodType::debitCard, "debit"}, {PaymentMethodType::pix, "pix"}};
    for (const auto& [type, text] : cases)
        EXPECT_EQ(orderPaymentMethodText(type), text);
}

TEST(OrderFromCart, OptionsAddToThePriceAndAreCarriedOnTheLine)
{
    const SelectedOption bacon({.optionId = "o-1", .optionName = "Extras", .optionItemId = "i-1",
                                .optionItemName = "Bacon", .priceAdjustment = 4.5});
    // The unit price is 10.0 + 4.5 = 14.5 and two units make 29.0. The order line carries the
    // price with its options already added.
    const CartItem item("cart-a", test::productPriced(10.0), 2, {bacon}, std::nullopt);
    const OrderModel order = OrderModel::fromCart({item}, PaymentMethodType::pix, "s", "k", "{}", "o", "k-1",
                                                  lateEvening, countingIds());
    const OrderItemModel& orderLine = order.items().first();
    EXPECT_EQ(orderLine.unitPrice(), 14.5);
    EXPECT_EQ(order.totalAmount(), 29.0);
    // Ids are drawn for the line first and then for its option, so the line gets id-1 and the
    // option id-2, with order_item_id pointing back to the line. Asking in another order would
    // change this text.
    EXPECT_EQ(orderLine.selectedOptionsText(),
              R"([{"id":"id-2","order_item_id":"id-1","option_id":"o-1","option_name":"Extras",)"
              R"("option_item_id":"i-1","option_item_name":"Bacon","price_adjustment":4.5}])");
    EXPECT_NE(order.publishedBodyText().find(R"("options":[{"id":"id-2","order_item_id":"id-1")"), std::string::npos);
}

TEST(OrderFromCart, EmptyCartGivesAnOrderWithoutLines)
{
    // An empty cart is accepted. The total still has to be written as 0.0, a decimal number, and
    // the lines as an empty list instead of null or a missing key.
    const OrderModel order =
        OrderModel::fromCart({}, PaymentMethodType::pix, "s", "k", "{}", "o", "k-1", lateEvening);
    EXPECT_EQ(order.totalAmount(), 0.0);
    EXPECT_NE(order.publishedBodyText().find(R"("total_amount":0.0,)"), std::string::npos);
    EXPECT_NE(order.publishedBodyText().find(R"("items":[],)"), std::string::npos);
}

TEST(OrderModelEquality, DateTimesMustShareZoneKind)
{
    const OrderModel a = sampleOrder();
    // Each sample draws from its own counter, so the generated ids match and the two orders can be
    // equal.
    EXPECT_EQ(a, sampleOrder());
    const QList<CartItem> lines = {line("cart-a", test::burger(), 1)};
    // Only the moment varies between calls. The fresh counter keeps the ids the same, so a
    // difference can come from nothing but the dates.
    const auto made = [&](const QDateTime& at) {
        return OrderModel::fromCart(lines, PaymentMethodType::pix, "s", "k", "{}", "o", "k-1", at, countingIds());
    };
    EXPECT_EQ(made(lateEvening), made(lateEvening));
    // Both moments are the same instant, one local and one UTC. They count as different, just as
    // they do for products and categories.
    EXPECT_NE(made(lateEvening), made(lateEvening.toUTC()));
}

}  // namespace
}  // namespace zelbo
