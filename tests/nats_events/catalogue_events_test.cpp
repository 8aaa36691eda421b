// Catalogue events through a real NATS server into a real database.
#include "events_fixture.h"

#include "core/log_file.h"
#include "data/services/crash_reporting/secret_scrubber.h"

#include <QFile>

#include <algorithm>
#include <map>

namespace zelbo::test {
namespace {


// The column order here is the field order of the expected "a|b|c" texts below. A column added or
// moved in this list has to be added or moved in those strings too.
constexpr const char* kProductColumns =
    "SELECT id, store_id, name, description, base_price, category_ids, available, product_type, image_path, "
    "visibility_schedule, created_at, updated_at FROM products ORDER BY id";

// An id of 100,000 characters fits well inside a NATS message: the product is stored, and its log
// lines (console and the secret-filtered log file) show the id cut short instead of stalling or
// overflowing the filter.
TEST_F(EventsTest, AHugeIdIsStoredAndLoggedCutShort)
{
    // The id is plain ASCII, so its characters and bytes are the same number. That is why
    // length(id) in SQLite and the byte count in the shortened log text are both 100000.
    const std::string id(100000, 'k');
    auto scrubber = std::make_shared<SecretScrubber>();
    const QString logPath = dir.filePath(QStringLiteral("logs/zelbo.log"));
    std::vector<std::string> fileLines;
    {
        // The log file exists just for this block. The publish inside it waits until the event is
        // handled, so both product lines have been logged when flush() pushes them out for
        // reading.
        log::LogFile file({.path = logPath, .scrub = [scrubber](std::string t) { return scrubber->scrub(std::move(t)); }});
        publish(subjectFor(".products.created"), bytes(envelope(productData(id), "product_id", id)));
        file.flush();
        QFile written(logPath);
        ASSERT_TRUE(written.open(QIODevice::ReadOnly));
        // The lines are copied into strings declared outside the block, so they can still be
        // checked after the log file and the reader are gone.
        for (const QByteArray& line : written.readAll().split('\n'))
            fileLines.push_back(line.toStdString());
    }
    EXPECT_EQ(rows("SELECT length(id) FROM products"), std::vector<std::string>{"100000"});
    const std::string shown = std::string(log::kFieldLimit, 'k') + "… (100000 bytes)";
    EXPECT_TRUE(log.contains("📩 Received NatsEventType.productCreated for " + shown));
    EXPECT_TRUE(log.contains("✅ Inserted product " + shown));
    // A line in the file may carry text in front of the message, so its end is compared. The size
    // check comes first because the subtraction is unsigned: a shorter line, such as the empty
    // piece after the last newline, would wrap around and make compare() throw.
    EXPECT_TRUE(std::any_of(fileLines.begin(), fileLines.end(), [&](const std::string& line) {
        return line.size() > shown.size() && line.compare(line.size() - shown.size(), shown.size(), shown) == 0;
    }));
}

// One sequence on a shared table: p1 is inserted, overwritten and deleted while p2 is added and
// must remain. What decides between insert and update is whether the id is stored, not the name of
// the event, and the log lines at the end show that choice.
TEST_F(EventsTest, ProductEventsInsertUpdateAndDeleteWhateverTheirKind)
{
    // An updated event for an unknown id inserts; a created event for a stored id updates.
    json full = productData("p1", "X-Salada");
    full["description"] = "Pão, carne e salada";
    // Two plain strings in braces become a JSON array, while the pairs given to
    // visibility_schedule below become an object. Both are stored as compact JSON text, the
    // schedule with its keys in the order written here.
    full["category_ids"] = {"c1", "c2"};
    full["available"] = false;
    full["product_type"] = "combo";
    full["image_path"] = "s3://foodservice/products/a.png";
    full["visibility_schedule"] = {{"start_time", "10:00"}, {"end_time", "15:00"}};
    publish(subjectFor(".products.updated"), bytes(envelope(full, "product_id", "p1")));
    EXPECT_EQ(rows(kProductColumns),
              (std::vector<std::string>{"p1|loja-1|X-Salada|Pão, carne e salada|25.9|[\"c1\",\"c2\"]|0|combo|"
                                        "/products/a.png|{\"start_time\":\"10:00\",\"end_time\":\"15:00\"}|"
                                        "1740823200|1740925800"}));

    // Every column is overwritten, created_at included; absent optional keys take their defaults.
    json changed = productData("p1", "X-Tudo");
    // This time names no zone, and the expected value reads it three hours behind UTC: 09:00
    // becomes 12:00Z, which is 1741176000. The row from the first event held 1740823200, so the
    // change proves that created_at is overwritten.
    changed["created_at"] = "2025-03-05T09:00:00";
    publish(subjectFor(".products.created"), bytes(envelope(changed, "product_id", "p1")));
    EXPECT_EQ(rows(kProductColumns),
              (std::vector<std::string>{"p1|loja-1|X-Tudo|NO DESCRIPTION|25.9|[]|1|simples|<null>|<null>|"
                                        "1741176000|1740925800"}));

    // Explicit nulls mean the same as absent keys.
    json nulls = productData("p2");
    // These are the optional keys the previous event left out. Here they are present with a null
    // value, and the row must come out with the same defaults.
    for (const char* key : {"description", "category_ids", "available", "product_type", "image_path",
                            "visibility_schedule"})
        nulls[key] = nullptr;
    publish(subjectFor(".products.created"), bytes(envelope(nulls, "product_id", "p2")));
    EXPECT_EQ(rows("SELECT description, category_ids, available, product_type, image_path, visibility_schedule "
                   "FROM products WHERE id = 'p2'"),
              (std::vector<std::string>{"NO DESCRIPTION|[]|1|simples|<null>|<null>"}));

    // Passing nullptr as data makes envelope() leave the "data" key out, so a deletion is
    // identified by "product_id" alone.
    publish(subjectFor(".products.deleted"), bytes(envelope(nullptr, "product_id", "p1")));
    // Deleting an id that was never stored is not an error: it changes no row and is logged as a
    // deletion like the one before.
    publish(subjectFor(".products.deleted"), bytes(envelope(nullptr, "product_id", "never-stored")));
    EXPECT_EQ(rows("SELECT id FROM products"), (std::vector<std::string>{"p2"}));
    EXPECT_EQ(log.lines(), (std::vector<std::string>{
                               "📩 Received NatsEventType.productUpdated for p1",
                               "✅ Inserted product p1",
                               "📩 Received NatsEventType.productCreated for p1",
                               "✅ Updated product p1",
                               "📩 Received NatsEventType.productCreated for p2",
                               "✅ Inserted product p2",
                               "📩 Received NatsEventType.productDeleted for p1",
                               "✅ Deleted product p1",
                               "📩 Received NatsEventType.productDeleted for never-stored",
                               "✅ Deleted product never-stored",
                           }));
}

// Three spellings of the same second, 14:05:09Z on 7 March 2025, must all give 1741356309 although
// their fractions are close to the next second.
TEST_F(EventsTest, DateTimesAreStoredInWholeSecondsRoundedDown)
{
    json product = productData("p1");
    // The compact form without separators. A fraction of .9996 would become a full second if it
    // were rounded to milliseconds first, giving 1741356310 instead of 1741356309.
    product["created_at"] = "20250307T140509.9996Z";
    product["updated_at"] = "2025-03-07T14:05:09.9996Z";
    publish(subjectFor(".products.created"), bytes(envelope(product, "product_id", "p1")));
    json category = categoryData("c1");
    // A comma before the fraction and an offset without a colon: 11:05:09 at -0300 is 14:05:09Z.
    category["created_at"] = "2025-03-07T11:05:09,999-0300";
    publish(subjectFor(".categories.created"), bytes(envelope(category, "category_id", "c1")));

    EXPECT_EQ(rows("SELECT created_at, updated_at FROM products"), (std::vector<std::string>{"1741356309|1741356309"}));
    EXPECT_EQ(rows("SELECT created_at FROM categories"), (std::vector<std::string>{"1741356309"}));
}

TEST_F(EventsTest, ProductImagePathsAreRewrittenAndCategoryPathsKept)
{
    struct Case {
        // Held as JSON rather than as a string so that the last case can send a real null, which
        // must stay distinct from the empty string before it.
        json path;
        std::string stored;
    };
    const std::vector<Case> cases{
        {"s3://foodservice/products/a.png", "/products/a.png"},
        {"s3://bucket/foodservice/key.png", "/bucket/key.png"},
        {"s3://bucket/key.png", "s3://bucket/key.png"},
        {"/foodservice/a.png", "/a.png"},
        {"products/a.png", "products/a.png"},
        {"s3://media/a.png", "s3://media/a.png"},
        {"s3:media/foodservice/a.png", "s3:media/a.png"},
        {"https://cdn/foodservice/x/foodservice/a.png", "https://cdn/x/foodservice/a.png"},
        {"", ""},
        {nullptr, "<null>"},
    };
    // The cases share the id "p": the first one inserts the row and the later ones update it, so
    // each query must show the path of its own case and not a leftover.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path.dump());
        json data = productData("p");
        data["image_path"] = c.path;
        publish(subjectFor(".products.updated"), bytes(envelope(data, "product_id", "p")));
        EXPECT_EQ(rows("SELECT image_path FROM products WHERE id = 'p'"), std::vector<std::string>{c.stored});
    }

    // The same kind of path that is shortened for a product must be stored untouched for a
    // category.
    json category = categoryData("c1");
    category["image_path"] = "s3://foodservice/categories/c.png";
    publish(subjectFor(".categories.created"), bytes(envelope(category, "category_id", "c1")));
    EXPECT_EQ(rows("SELECT image_path FROM categories"),
              std::vector<std::string>{"s3://foodservice/categories/c.png"});
}

// Categories are replaced as whole rows, so a value from an earlier event must not survive a later
// one that omits it. The second half follows which id a deletion picks when the envelope carries
// one, none, two or a null one.
TEST_F(EventsTest, CategoryEventsReplaceWholeRowsAndDeleteByEntityId)
{
    json first = categoryData("c1", "Bebidas");
    first["sort_order"] = 3;
    first["age_restricted"] = true;
    first["image_path"] = "cat.png";
    publish(subjectFor(".categories.created"), bytes(envelope(first, "category_id", "c1")));
    EXPECT_EQ(rows("SELECT id, store_id, name, sort_order, age_restricted, image_path, created_at FROM categories"),
              (std::vector<std::string>{"c1|loja-1|Bebidas|3|1|cat.png|1740823200"}));

    // Insert or replace: keys left out return to their defaults.
    publish(subjectFor(".categories.updated"), bytes(envelope(categoryData("c1", "Sucos"), "category_id", "c1")));
    // c2 is not stored yet, so this updated event also has to insert. Its explicit nulls must give
    // the same zeros as the keys missing from the c1 event above.
    json nulls = categoryData("c2");
    nulls["sort_order"] = nullptr;
    nulls["age_restricted"] = nullptr;
    publish(subjectFor(".categories.updated"), bytes(envelope(nulls, "category_id", "c2")));
    EXPECT_EQ(rows("SELECT id, name, sort_order, age_restricted, image_path FROM categories ORDER BY id"),
              (std::vector<std::string>{"c1|Sucos|0|0|<null>", "c2|Lanches|0|0|<null>"}));

    // Products keep the identifiers of deleted categories.
    json product = productData("p1");
    // Even a single string in braces becomes an array here, so the product holds ["c1"] and can
    // show below that deleting c1 leaves the list alone.
    product["category_ids"] = {"c1"};
    publish(subjectFor(".products.created"), bytes(envelope(product, "product_id", "p1")));
    // Cleared so that the comparison at the end starts with the first deletion.
    log.clear();
    publish(subjectFor(".categories.deleted"), bytes(envelope(nullptr, "category_id", "c1")));
    // Neither id: deletes the category whose id is empty, that is nothing.
    publish(subjectFor(".categories.deleted"), bytes(envelope(nullptr)));
    // "product_id" wins over "category_id"; a null one does not count.
    json both = envelope(nullptr, "product_id", "p9");
    // With both ids present, p9 is the one deleted, and c2 must still be there in the next check.
    // If "category_id" were preferred, the table would already be empty.
    both["category_id"] = "c2";
    publish(subjectFor(".categories.deleted"), bytes(both));
    EXPECT_EQ(rows("SELECT id FROM categories"), std::vector<std::string>{"c2"});
    json nullProduct = envelope(nullptr, "category_id", "c2");
    nullProduct["product_id"] = nullptr;
    publish(subjectFor(".categories.deleted"), bytes(nullProduct));
    EXPECT_TRUE(rows("SELECT id FROM categories").empty());
    EXPECT_EQ(rows("SELECT category_ids FROM products"), std::vector<std::string>{"[\"c1\"]"});
    // The logged id is the one the deletion used: empty when the envelope names none, and p9
    // rather than c2 when it names both.
    EXPECT_EQ(log.lines(), (std::vector<std::string>{
                               "📩 Received NatsEventType.categoryDeleted for c1",
                               "✅ Deleted category c1",
                               "📩 Received NatsEventType.categoryDeleted for ",
                               "✅ Deleted category ",
                               "📩 Received NatsEventType.categoryDeleted for p9",
                               "✅ Deleted category p9",
                               "📩 Received NatsEventType.categoryDeleted for c2",
                               "✅ Deleted category c2",
                           }));
}

// The same event is sent twice, first with no stored row and then with one. The envelope has no
// entity id, which is why the received line ends right after "for ".
TEST_F(EventsTest, ConfigurationEventReplacesOnlyTheStoreConfiguration)
{
    // Without a row: nothing is written, nothing is logged past the received line, nobody is told.
    const json storeConfiguration{{"storeName", "Lanchonete Sabor"}, {"primaryColor", "#FF5722"}};
    publish(subjectFor(".config.updated"), bytes(envelope(storeConfiguration)));
    EXPECT_TRUE(rows("SELECT * FROM zelbo_config").empty());
    EXPECT_EQ(log.lines(), std::vector<std::string>{"📩 Received NatsEventType.configUpdated for "});
    EXPECT_EQ(configUpdates, 0);

    insertConfigRow();
    const auto before = rows("SELECT * FROM zelbo_config");
    log.clear();
    publish(subjectFor(".config.updated"), bytes(envelope(storeConfiguration)));
    // The old value {"storeName":"Antiga"} is replaced as a whole, not merged, and the keys keep
    // the order in which they were sent.
    EXPECT_EQ(rows("SELECT store_configuration FROM zelbo_config"),
              std::vector<std::string>{"{\"storeName\":\"Lanchonete Sabor\",\"primaryColor\":\"#FF5722\"}"});
    // The remaining columns must equal what insertConfigRow() wrote. That includes updated_at,
    // which this event does not move.
    EXPECT_EQ(rows("SELECT id, store_id, zelbo_id, api_key, api_base_url, nats_url, last_sync_at, updated_at "
                   "FROM zelbo_config"),
              std::vector<std::string>{"1|loja-1|k-1|key|http://127.0.0.1:1|nats://127.0.0.1:4222|1700000000|"
                                       "1700000100"});
    EXPECT_EQ(log.lines(), (std::vector<std::string>{"📩 Received NatsEventType.configUpdated for ",
                                                     "✅ Updated store configuration from NATS event"}));
    // The counter is raised by the callback given to buildNatsService(). It stands at one after
    // two events because the first found no row to update.
    EXPECT_EQ(configUpdates, 1);
    EXPECT_NE(before, rows("SELECT * FROM zelbo_config"));
}

// These events go out through backOffice directly. The publish() helper waits after each message,
// so it would never let two of them queue up together.
TEST_F(EventsTest, EventsAreAppliedOneAfterAnotherInArrivalOrder)
{
    // Created and updated for the same new product, back to back: only the first may insert.
    backOffice->publish(subjectFor(".products.created"), bytes(envelope(productData("p1", "A"), "product_id", "p1")));
    backOffice->publish(subjectFor(".products.updated"), bytes(envelope(productData("p1", "B"), "product_id", "p1")));
    // waitHandled() takes the total since the queue began, not a number of new events. That is why
    // the burst below waits for 2 + count.
    waitHandled(2);
    EXPECT_EQ(rows("SELECT name FROM products"), std::vector<std::string>{"B"});
    EXPECT_EQ(log.lines(), (std::vector<std::string>{"📩 Received NatsEventType.productCreated for p1",
                                                     "✅ Inserted product p1",
                                                     "📩 Received NatsEventType.productUpdated for p1",
                                                     "✅ Updated product p1"}));

    // A burst over few ids, mixed with deletes: the stored state is the last word on each id.
    log.clear();
    std::map<std::string, std::string> expected;
    const int count = 600;
    // Seven ids and a deletion every eleventh step drift against each other, so deletions reach
    // different ids and kinds mismatch the stored state. Step 10 deletes q3, and step 17 sends an
    // updated event for q3, which then has to insert. At the end q5 is missing: step 593 deletes
    // it and the last six steps write the other ids.
    for (int i = 0; i < count; ++i) {
        const std::string id = "q" + std::to_string(i % 7);
        if (i % 11 == 10) {
            backOffice->publish(subjectFor(".products.deleted"), bytes(envelope(nullptr, "product_id", id)));
            expected.erase(id);
        } else {
            const std::string name = "v" + std::to_string(i);
            backOffice->publish(subjectFor(i % 2 ? ".products.updated" : ".products.created"),
                                bytes(envelope(productData(id, name), "product_id", id)));
            expected[id] = name;
        }
    }
    waitHandled(2 + count);
    std::vector<std::string> wanted;
    // The map iterates in key order, which matches ORDER BY id, so the two lists can be compared
    // directly. The pattern 'q%' keeps p1 from the first part out of the result.
    for (const auto& [id, name] : expected)
        wanted.push_back(id + "|" + name);
    EXPECT_EQ(rows("SELECT id, name FROM products WHERE id LIKE 'q%' ORDER BY id"), wanted);
    const auto lines = log.lines();
    // Two lines for each event, received and outcome, make 1200 for the 600 events. The pairwise
    // walk below depends on this.
    EXPECT_EQ(lines.size(), size_t(2 * count));
    EXPECT_EQ(std::count_if(lines.begin(), lines.end(), [](const std::string& l) { return l.rfind("❌", 0) == 0; }),
              0);
    // Each received line is followed by its own outcome.
    for (size_t i = 0; i + 1 < lines.size(); i += 2) {
        ASSERT_EQ(lines[i].rfind("📩 Received", 0), 0u) << i;
        ASSERT_EQ(lines[i + 1].rfind("✅", 0), 0u) << i;
    }
}

TEST_F(EventsTest, ADatabaseFailureOfOneEventLeavesItsNeighboursWritten)
{
    // The trigger makes the database itself refuse one id, so the error arises during the write
    // and not while the message is read. Its text is what the log line must carry.
    exec("CREATE TRIGGER refuse_bad BEFORE INSERT ON products WHEN NEW.id = 'bad' "
         "BEGIN SELECT RAISE(ABORT, 'refused by the test'); END");
    for (const char* id : {"good1", "bad", "good2"})
        backOffice->publish(subjectFor(".products.created"), bytes(envelope(productData(id), "product_id", id)));
    // Reaching three requires the refused event to count as handled as well; otherwise this wait
    // would run out.
    waitHandled(3);
    EXPECT_EQ(rows("SELECT id FROM products ORDER BY id"), (std::vector<std::string>{"good1", "good2"}));
    EXPECT_EQ(log.lines(), (std::vector<std::string>{"📩 Received NatsEventType.productCreated for good1",
                                                     "✅ Inserted product good1",
                                                     "📩 Received NatsEventType.productCreated for bad",
                                                     "❌ Error upserting product: refused by the test",
                                                     "📩 Received NatsEventType.productCreated for good2",
                                                     "✅ Inserted product good2"}));
}

TEST_F(EventsTest, EventsQueuedBeforeTheServiceIsDiscardedAreStillWritten)
{
    for (int i = 0; i < 50; ++i) {
        const std::string id = "p" + std::to_string(i);
        backOffice->publish(subjectFor(".products.created"), bytes(envelope(productData(id), "product_id", id)));
    }
    // Waits until the queue has work in hand. Disconnecting before anything had arrived would
    // leave nothing to prove.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !events()->isIdle(); }, 5000));
    // Holding the queue here keeps it and its counter available for the checks after the service
    // is gone.
    auto queue = events();
    runTask(service->disconnect());
    service.reset();
    ASSERT_TRUE(QTest::qWaitFor([&] { return queue->isIdle(); }, 10000));
    // Whatever had arrived is in the database, nothing half-written.
    EXPECT_EQ(rows("SELECT count(*) FROM products"), std::vector<std::string>{std::to_string(queue->handledCount())});
}

}  // namespace
}  // namespace zelbo::test
