#pragma once
// A real nats-server, a temporary database and the back office's side of the wire.

#include "data/database/app_database.h"
#include "data/services/nats/catalogue_event_queue.h"
#include "data/services/nats/nats_service.h"
#include "data/services/nats/nats_setup.h"
#include "support/file_database.h"
#include "support/log_capture.h"
#include "support/nats_server.h"
#include "support/run_task.h"
#include "table_rows.h"

#include <QTemporaryDir>
#include <QTest>

#include <SQLiteCpp/Database.h>
#include <SQLiteCpp/Statement.h>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <memory>
#include <string>
#include <vector>

namespace zelbo::test {

// Key order matters: values are written back as the back office sent them.
using json = nlohmann::ordered_json;

inline const QString kStore = QStringLiteral("loja-1");

inline QString subjectFor(const char* suffix) { return QStringLiteral("store.") + kStore + QLatin1String(suffix); }

// A product event's "data" with every required key; tests change what they are about.
inline json productData(const std::string& id, const std::string& name = "X-Burguer")
{
    return {{"id", id},
            {"store_id", "loja-1"},
            {"name", name},
            {"base_price", 25.9},
            {"created_at", "2025-03-01T10:00:00Z"},
            {"updated_at", "2025-03-02T11:30:00.250-03:00"}};
}

inline json categoryData(const std::string& id, const std::string& name = "Lanches")
{
    return {{"id", id}, {"store_id", "loja-1"}, {"name", name}, {"created_at", "2025-03-01T10:00:00Z"}};
}

inline json envelope(json data, const char* entityKey = nullptr, std::string entityId = {})
{
    json object{{"store_id", "loja-1"}, {"timestamp", "2025-03-02T11:30:00Z"}};
    if (entityKey)
        object[entityKey] = entityId;
    if (!data.is_null())
        object["data"] = std::move(data);
    return object;
}

inline QByteArray bytes(const json& value) { return QByteArray::fromStdString(value.dump()); }

class EventsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        server.start();
        database = std::make_shared<db::AppDatabase>(db::DatabaseConnection::forFile(path()));
        service = buildNatsService(NatsConfig{server.url(), kStore, server.token()}, database,
                                   [this] { ++configUpdates; });
        runTask(service->connect());
        ASSERT_TRUE(server.waitForSubscriptions(QStringLiteral("zelbo-") + kStore, 7));
        backOffice = std::make_unique<RawNatsClient>(server.url(), server.token());
        log.clear();
    }

    void TearDown() override
    {
        if (service)
            runTask(service->disconnect());
    }

    QString path() const { return dir.filePath("zelbo.db"); }

    // Publishes and waits until the kiosk has handled everything it received so far.
    // The queue the service's catalogue events go through (the database's one).
    std::shared_ptr<CatalogueEventQueue> events() const { return CatalogueEventQueue::forDatabase(database); }

    void publish(const QString& subject, const QByteArray& payload, int count = 1)
    {
        const auto before = events()->handledCount();
        backOffice->publish(subject, payload);
        waitHandled(before + count);
    }

    void waitHandled(std::uint64_t count)
    {
        ASSERT_TRUE(QTest::qWaitFor([&] { return events()->handledCount() >= count; }, 10000))
            << "handled " << events()->handledCount() << " of " << count;
        ASSERT_TRUE(QTest::qWaitFor([&] { return events()->isIdle(); }, 10000));
    }

    // Runs `sql` on the database's own worker (statements then see its schema) and discards rows.
    void exec(std::string sql)
    {
        auto job = [sql](SQLite::Database& db) { db.exec(sql); };
        runTask(database->run(std::move(job)));
    }

    // Every row of `sql` as "a|b|c" texts (NULL as "<null>"), read on the worker.
    std::vector<std::string> rows(std::string sql) { return tableRows(*database, std::move(sql)); }

    // Everything the catalogue events may touch, for before/after comparisons.
    std::vector<std::string> snapshot()
    {
        std::vector<std::string> all;
        for (const char* table : {"products", "categories", "zelbo_config"}) {
            for (auto& row : rows(std::string("SELECT * FROM ") + table + " ORDER BY rowid"))
                all.push_back(std::string(table) + ": " + row);
        }
        return all;
    }

    // A stored configuration row, as the configuration screen writes it.
    void insertConfigRow()
    {
        exec("INSERT INTO zelbo_config (store_id, zelbo_id, api_key, api_base_url, nats_url, "
             "store_configuration, last_sync_at, updated_at) VALUES ('loja-1', 'k-1', 'key', "
             "'http://127.0.0.1:1', 'nats://127.0.0.1:4222', '{\"storeName\":\"Antiga\"}', 1700000000, "
             "1700000100)");
    }

    QTemporaryDir dir;
    NatsServer server;
    std::shared_ptr<db::AppDatabase> database;
    std::unique_ptr<NatsService> service;
    std::unique_ptr<RawNatsClient> backOffice;
    LogCapture log;
    int configUpdates = 0;
};

}  // namespace zelbo::test
