// The queries and writes of the database and the statement forms issued through its tables.
#include "database_fixture.h"

#include <sqlite3.h>

namespace zelbo::db::test {
namespace {

using OperationsTest = DatabaseTest;

TEST_F(OperationsTest, CategoriesComeInSortOrder)
{
    auto db = open();
    EXPECT_TRUE(await(db->getAllCategories()).empty());

    await(db->categories.insertOrReplace(categoryRow("two", 2)));
    await(db->categories.insertOrReplace(categoryRow("zero", 0)));
    await(db->categories.insertOrReplace(categoryRow("one", 1)));

    std::vector<QString> ids;
    for (const auto& category : await(db->getAllCategories()))
        ids.push_back(category.id);
    EXPECT_EQ(ids, (std::vector<QString>{"zero", "one", "two"}));
}

TEST_F(OperationsTest, CategoryUpsertReplacesWholeRowAndDeleteRemovesById)
{
    auto db = open();
    CategoriesCompanion first = categoryRow("c-1", 5);
    first.ageRestricted = true;
    first.imagePath = QString("/cat.png");
    await(db->categories.insertOrReplace(first));
    await(db->categories.insertOrReplace(categoryRow("c-1", 1)));
    await(db->categories.insertOrReplace(categoryRow("c-2", 2)));

    auto rows = await(db->getAllCategories());
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0].sortOrder, 1);
    EXPECT_FALSE(rows[0].ageRestricted);  // absent in the new record: back to the default
    EXPECT_EQ(rows[0].imagePath, std::nullopt);

    EXPECT_EQ(await(db->categories.deleteByKey(QString("c-1"))), 1);
    EXPECT_EQ(await(db->categories.deleteByKey(QString("c-404"))), 0);
    rows = await(db->getAllCategories());
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].id, "c-2");
}

TEST_F(OperationsTest, OnlyAvailableProductsAreListedButAnyCanBeFetchedById)
{
    auto db = open();
    EXPECT_TRUE(await(db->getAvailableProducts()).empty());
    await(db->insertProduct(productRow("on", true)));
    await(db->insertProduct(productRow("off", false)));

    const auto listed = await(db->getAvailableProducts());
    ASSERT_EQ(listed.size(), 1u);
    EXPECT_EQ(listed[0].id, "on");
    const auto hidden = await(db->getProductById("off"));
    ASSERT_TRUE(hidden);
    EXPECT_FALSE(hidden->available);
}

TEST_F(OperationsTest, UnknownIdsFindNothingWithoutFailing)
{
    auto db = open();
    await(db->insertProduct(productRow("p-1")));
    await(db->insertOrder(orderRow("o-1")));

    EXPECT_EQ(await(db->getProductById("p-404")), std::nullopt);
    EXPECT_EQ(await(db->deleteProduct("p-404")), 0);
    EXPECT_FALSE(await(db->updateProduct(productRow("p-404"))));
    EXPECT_EQ(await(db->getOrderById("o-404")), std::nullopt);
    EXPECT_EQ(await(db->getConfig()), std::nullopt);
    Order missing = *await(db->getOrderById("o-1"));
    missing.id = "o-404";
    EXPECT_FALSE(await(db->updateOrder(missing)));
}

TEST_F(OperationsTest, InsertingAnExistingProductIdFailsAndKeepsTheStoredRow)
{
    auto db = open();
    const std::int64_t rowid = await(db->insertProduct(productRow("p-1")));
    EXPECT_GT(rowid, 0);
    ProductsCompanion again = productRow("p-1");
    again.name = "Impostor";

    try {
        await(db->insertProduct(again));
        FAIL() << "duplicate key accepted";
    } catch (const SQLite::Exception& error) {
        EXPECT_EQ(error.getExtendedErrorCode(), SQLITE_CONSTRAINT_PRIMARYKEY);
    }
    EXPECT_EQ(await(db->getProductById("p-1"))->name, "Product p-1");
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM products"), 1);
}

TEST_F(OperationsTest, UpdateAndDeleteProductTouchOnlyTheirRow)
{
    auto db = open();
    await(db->insertProduct(productRow("p-1")));
    await(db->insertProduct(productRow("p-2")));
    const Product before = *await(db->getProductById("p-1"));

    ProductsCompanion change;
    change.id = QString("p-1");
    change.name = QString("Renamed");
    change.imagePath = std::nullopt;
    EXPECT_TRUE(await(db->updateProduct(change)));

    Product expected = before;
    expected.name = "Renamed";
    EXPECT_EQ(await(db->getProductById("p-1")), expected);
    EXPECT_EQ(await(db->getProductById("p-2"))->name, "Product p-2");

    EXPECT_EQ(await(db->deleteProduct("p-1")), 1);
    EXPECT_EQ(await(db->getProductById("p-1")), std::nullopt);
    EXPECT_TRUE(await(db->getProductById("p-2")));
}

TEST_F(OperationsTest, UpdateProductNeedsItsId)
{
    auto db = open();
    ProductsCompanion change;
    change.name = QString("No id");
    EXPECT_THROW(await(db->updateProduct(change)), InvalidDataError);
}

TEST_F(OperationsTest, ConfigReplaceLeavesOneRowWithAbsentColumnsBackToTheirDefaults)
{
    auto db = open();
    ZelboConfigCompanion first = configRow(1, "old-key");
    first.natsUrl = QString("nats://10.0.0.5:4222");
    first.minioUseSSL = false;
    first.lastSyncAt = QDateTime::fromSecsSinceEpoch(1'600'000'000);
    first.updatedAt = QDateTime::fromSecsSinceEpoch(1'600'000'000);
    EXPECT_EQ(await(db->insertConfig(first)), 1);

    const std::int64_t before = QDateTime::currentSecsSinceEpoch();
    EXPECT_EQ(await(db->insertConfig(configRow(1, "new-key"))), 1);

    EXPECT_EQ(scalar("SELECT COUNT(*) FROM zelbo_config"), 1);
    const auto config = await(db->getConfig());
    ASSERT_TRUE(config);
    EXPECT_EQ(config->id, 1);
    EXPECT_EQ(config->apiKey, "new-key");
    EXPECT_EQ(config->lastSyncAt, std::nullopt);
    EXPECT_EQ(config->natsUrl, "nats://localhost:4222");
    EXPECT_TRUE(config->minioUseSSL);
    EXPECT_GE(config->updatedAt.toSecsSinceEpoch(), before);
}

TEST_F(OperationsTest, ConfigPartialUpdateByIdChangesOnlyTheGivenColumns)
{
    auto db = open();
    ZelboConfigCompanion row = configRow(1, "old-key");
    row.updatedAt = QDateTime::fromSecsSinceEpoch(1'600'000'000);
    row.printerPort = QString("/dev/ttyUSB0");
    await(db->insertConfig(row));
    const ZelboConfigData before = *await(db->getConfig());

    ZelboConfigCompanion change;
    change.apiKey = QString("cli-key");
    EXPECT_EQ(await(db->zelboConfig.updateByKey(change, before.id)), 1);
    EXPECT_EQ(await(db->zelboConfig.updateByKey(ZelboConfigCompanion{}, before.id)), 0);  // nothing to set

    ZelboConfigData expected = before;
    expected.apiKey = "cli-key";
    EXPECT_EQ(await(db->getConfig()), expected);  // updated_at untouched
}

TEST_F(OperationsTest, MoreThanOneConfigRowIsAFailure)
{
    auto db = open();
    await(db->insertConfig(configRow(1, "a")));
    await(db->insertConfig(configRow(2, "b")));
    EXPECT_THROW(await(db->getConfig()), std::runtime_error);
}

TEST_F(OperationsTest, OrdersAndTheirLinesAreStoredAndRead)
{
    auto db = open();
    OrdersCompanion order = orderRow("o-1");
    order.zelboId = QString("kiosk-1");
    order.paymentMethod = QString("credit");
    order.tefData = QString(R"({"nsu":"123"})");
    EXPECT_GT(await(db->insertOrder(order)), 0);
    OrderItemsCompanion line = orderItemRow("i-1", "o-1");
    line.observations = QString("no onions");
    const std::int64_t first = await(db->insertOrderItem(line));
    const std::int64_t second = await(db->insertOrderItem(orderItemRow("i-2", "o-1")));
    EXPECT_EQ(second, first + 1);

    const auto stored = await(db->getOrderById("o-1"));
    ASSERT_TRUE(stored);
    EXPECT_EQ(stored->zelboId, QString("kiosk-1"));
    EXPECT_EQ(stored->tefData, QString(R"({"nsu":"123"})"));
    EXPECT_EQ(stored->syncedAt, std::nullopt);
    EXPECT_DOUBLE_EQ(stored->totalAmount, 31.9);

    const auto lines = await(db->orderItems.select(Condition{"order_id", QString("o-1")}));
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0].observations, QString("no onions"));
    EXPECT_EQ(lines[1].observations, std::nullopt);
    EXPECT_EQ(lines[0].quantity, 2);
}

TEST_F(OperationsTest, UpdateOrderWritesTheWholeRecordWithSyncTimeInWholeSeconds)
{
    auto db = open();
    OrdersCompanion row = orderRow("o-1");
    row.createdAt = QDateTime::fromSecsSinceEpoch(1'700'000'000);
    row.paymentMethod = QString("pix");
    await(db->insertOrder(row));
    await(db->insertOrder(orderRow("o-2")));
    const Order stored = *await(db->getOrderById("o-1"));

    const QDateTime synced = QDateTime::fromMSecsSinceEpoch(1'700'000'123'456);
    const Order changed = stored.copyWith({.status = "synced", .paymentMethod = std::nullopt, .syncedAt = synced});
    EXPECT_TRUE(await(db->updateOrder(changed)));

    EXPECT_EQ(scalar("SELECT synced_at FROM orders WHERE id = 'o-1'"), 1'700'000'123);
    EXPECT_EQ(scalar("SELECT created_at FROM orders WHERE id = 'o-1'"), 1'700'000'000);
    EXPECT_TRUE(isNull("SELECT payment_method FROM orders WHERE id = 'o-1'"));
    Order expected = changed;
    expected.syncedAt = QDateTime::fromSecsSinceEpoch(1'700'000'123);
    EXPECT_EQ(await(db->getOrderById("o-1")), expected);
    EXPECT_EQ(await(db->getOrderById("o-2"))->status, "pending");
}

}  // namespace
}  // namespace zelbo::db::test
