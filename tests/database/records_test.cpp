// Storage conventions (date-times, truth values), partial records and their refusal, copyWith.
#include "database_fixture.h"

#include <QTimeZone>

#include <atomic>
#include <functional>

namespace zelbo::db::test {
namespace {

using RecordsTest = DatabaseTest;

TEST_F(RecordsTest, DateTimesAreStoredAsWholeSecondsAndReadInLocalTime)
{
    struct Case {
        const char* written;  // UTC
        std::int64_t stored;
    };
    const Case cases[] = {
        {"1970-01-01T00:00:00.999Z", 0},
        {"2026-12-16T13:45:07.500Z", 1797428707},
        {"2026-12-16T13:45:07Z", 1797428707},
    };
    auto db = open();
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.written);
        const QString id = QString("o-%1").arg(n++);
        OrdersCompanion order = orderRow(id);
        order.createdAt = QDateTime::fromString(c.written, Qt::ISODateWithMs);
        await(db->insertOrder(order));

        EXPECT_EQ(scalar("SELECT created_at FROM orders WHERE id = '" + id.toStdString() + "'"), c.stored);
        const QDateTime read = await(db->getOrderById(id))->createdAt;
        EXPECT_EQ(read.toSecsSinceEpoch(), c.stored);
        EXPECT_EQ(read.time().msec(), 0);
        EXPECT_EQ(read.timeSpec(), Qt::LocalTime);
    }
    // São Paulo is three hours behind UTC.
    EXPECT_EQ(await(db->getOrderById("o-0"))->createdAt.toString(Qt::ISODate), "1969-12-31T21:00:00");
}

TEST_F(RecordsTest, DefaultedDateTimesTakeTheCurrentSecond)
{
    auto db = open();
    const std::int64_t before = QDateTime::currentSecsSinceEpoch();
    await(db->insertProduct(productRow("p-1")));
    const std::int64_t after = QDateTime::currentSecsSinceEpoch();

    const auto product = await(db->getProductById("p-1"));
    ASSERT_TRUE(product);
    EXPECT_GE(product->createdAt.toSecsSinceEpoch(), before);
    EXPECT_LE(product->createdAt.toSecsSinceEpoch(), after);
    EXPECT_EQ(product->updatedAt, product->createdAt);
    EXPECT_TRUE(product->available);  // column default 1
}

TEST_F(RecordsTest, TruthValuesAreWrittenAsOneAndZeroAndAnyNonZeroReadsTrue)
{
    auto db = open();
    await(db->insertProduct(productRow("yes", true)));
    await(db->insertProduct(productRow("no", false)));
    EXPECT_EQ(scalar("SELECT available FROM products WHERE id = 'yes'"), 1);
    EXPECT_EQ(scalar("SELECT available FROM products WHERE id = 'no'"), 0);

    {
        // Another program that ignores the CHECK constraint writes 2.
        SQLite::Database file = raw();
        file.exec("PRAGMA ignore_check_constraints = ON;");
        file.exec("UPDATE products SET available = 2 WHERE id = 'no'");
    }
    EXPECT_TRUE(await(db->getProductById("no"))->available);
}

TEST_F(RecordsTest, RowsRoundTripWithNullableFieldsEmptyOrSet)
{
    auto db = open();
    ProductsCompanion full = productRow("full");
    full.imagePath = QString("/products/a.png");
    full.visibilitySchedule = QString(R"({"days":[1,2]})");
    full.createdAt = QDateTime::fromSecsSinceEpoch(1'700'000'000);
    full.updatedAt = QDateTime::fromSecsSinceEpoch(1'700'000'100);
    ProductsCompanion empty = productRow("empty");
    empty.imagePath = std::nullopt;  // present, written as NULL

    await(db->insertProduct(full));
    await(db->insertProduct(empty));

    const Product expected{"full", "store-1", "Product full", "Description of full", 12.5, R"(["cat-1"])",
                           true, "simple", QString("/products/a.png"), QString(R"({"days":[1,2]})"),
                           QDateTime::fromSecsSinceEpoch(1'700'000'000),
                           QDateTime::fromSecsSinceEpoch(1'700'000'100)};
    EXPECT_EQ(await(db->getProductById("full")), expected);
    const auto stored = await(db->getProductById("empty"));
    ASSERT_TRUE(stored);
    EXPECT_EQ(stored->imagePath, std::nullopt);
    EXPECT_EQ(stored->visibilitySchedule, std::nullopt);
    EXPECT_TRUE(isNull("SELECT image_path FROM products WHERE id = 'empty'"));
}

TEST(ValueTest, AbsentPresentAndPresentNothingAreThreeStates)
{
    const Value<std::optional<QString>> absent;
    const Value<std::optional<QString>> nothing = std::nullopt;
    const Value<std::optional<QString>> text = QString("x");
    EXPECT_FALSE(absent.present());
    EXPECT_TRUE(nothing.present());
    EXPECT_EQ(nothing.value(), std::nullopt);
    EXPECT_EQ(text.value(), QString("x"));
    EXPECT_NE(absent, nothing);
    EXPECT_THROW((void)absent.value(), ProgrammingError);

    OrdersCompanion companion;
    companion.id = QString("o-1");
    companion.paymentMethod = std::nullopt;
    EXPECT_EQ(companion.assignments(),
              (Assignments{{"id", QString("o-1")}, {"payment_method", SqlValue(nullptr)}}));
}

TEST(OrderTest, CopyWithKeepsReplacesOrClears)
{
    const Order original{"o-1", "A-1", "s", QString("kiosk"), "paid", "takeaway", 10.0, "approved",
                         QString("pix"), QDateTime::fromSecsSinceEpoch(100),
                         QDateTime::fromSecsSinceEpoch(200), QDateTime::fromSecsSinceEpoch(300),
                         QString("{}")};
    const QDateTime later = QDateTime::fromSecsSinceEpoch(999);

    EXPECT_EQ(original.copyWith({}), original);

    const Order changed = original.copyWith({.status = "synced", .syncedAt = later, .tefData = std::nullopt});
    EXPECT_EQ(changed.status, "synced");
    EXPECT_EQ(changed.syncedAt, later);
    EXPECT_EQ(changed.tefData, std::nullopt);        // cleared
    EXPECT_EQ(changed.paymentMethod, QString("pix"));  // absent: kept
    EXPECT_EQ(changed.zelboId, QString("kiosk"));
    EXPECT_EQ(changed.createdAt, original.createdAt);
    EXPECT_NE(changed, original);
}

// An opener that only counts: a refused insert must never reach the database.
class RefusalTest : public ::testing::Test {
protected:
    std::atomic<int> openings{0};
    AppDatabase db{std::make_shared<DatabaseConnection>([this]() -> std::unique_ptr<SQLite::Database> {
        ++openings;
        return std::make_unique<SQLite::Database>(":memory:", SQLite::OPEN_READWRITE);
    })};
};

TEST_F(RefusalTest, InsertsLackingRequiredFieldsAreRefusedBeforeAnySql)
{
    struct Case {
        const char* name;
        std::function<QCoro::Task<std::int64_t>(AppDatabase&)> insert;
        std::vector<std::string> missing;
    };
    const std::vector<Case> cases = {
        {"empty product", [](AppDatabase& d) { return d.insertProduct({}); },
         {"id", "storeId", "name", "description", "basePrice", "categoryIds", "productType"}},
        {"product without price",
         [](AppDatabase& d) {
             ProductsCompanion c = productRow("p");
             c.basePrice = {};
             return d.insertProduct(c);
         },
         {"basePrice"}},
        {"config without key",
         [](AppDatabase& d) {
             ZelboConfigCompanion c = configRow(1, "k");
             c.apiKey = {};
             c.storeConfiguration = {};
             return d.insertConfig(c);
         },
         {"apiKey", "storeConfiguration"}},
        {"empty order", [](AppDatabase& d) { return d.insertOrder({}); },
         {"id", "orderNumber", "storeId", "status", "orderType", "totalAmount", "paymentStatus"}},
        {"empty order line", [](AppDatabase& d) { return d.insertOrderItem({}); },
         {"id", "orderId", "productId", "productName", "quantity", "unitPrice"}},
        {"category upsert without sort order",
         [](AppDatabase& d) {
             CategoriesCompanion c = categoryRow("c", 0);
             c.sortOrder = {};
             return d.categories.insertOrReplace(c);
         },
         {"sortOrder"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        try {
            await(c.insert(db));
            ADD_FAILURE() << "insert was not refused";
        } catch (const InvalidDataError& error) {
            EXPECT_EQ(error.missingFields(), c.missing);
            const std::string text = error.what();
            for (const auto& field : c.missing)
                EXPECT_NE(text.find(field + ": This value was required, but isn't present"), std::string::npos)
                    << text;
        }
    }
    EXPECT_EQ(openings, 0);
}

}  // namespace
}  // namespace zelbo::db::test
