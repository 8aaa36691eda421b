#pragma once
// A container whose database is a file in a fresh temporary folder, with helpers to store or
// change the configuration row the way the configuration page and the back office do.

#include "core/provider_container.h"
#include "data/database/app_database.h"
#include "data/database/database_providers.h"
#include "support/wait_for.h"

#include <QTemporaryDir>

#include <memory>
#include <optional>

namespace zelbo::test {

class ConfigDatabase {
public:
    // Points `container`'s database entry at this folder's file. Call before the first use.
    void attach(ProviderContainer& container)
    {
        const QString path = _dir.filePath(QStringLiteral("zelbo.db"));
        container.overrideWith<std::shared_ptr<db::AppDatabase>>(appDatabaseProvider, [path](Ref&) {
            return std::make_shared<db::AppDatabase>(db::DatabaseConnection::forFile(path));
        });
        _database = container.read(appDatabaseProvider);
    }

    // A configuration row that reaches the object store at `endpoint` (texts may be absent).
    static db::ZelboConfigCompanion row(std::optional<QString> endpoint = std::nullopt,
                                        std::optional<QString> bucket = QStringLiteral("kiosk"),
                                        bool useSSL = false,
                                        QString storeConfiguration = QStringLiteral("{}"))
    {
        db::ZelboConfigCompanion c;
        c.id = std::int64_t(1);
        c.storeId = "store-1";
        c.zelboId = "kiosk-1";
        c.apiKey = "key";
        c.apiBaseUrl = "http://127.0.0.1:9";
        c.storeConfiguration = std::move(storeConfiguration);
        c.minioEndpoint = std::move(endpoint);
        c.minioAccessKey = std::optional<QString>(QStringLiteral("kiosk-access"));
        c.minioSecretKey = std::optional<QString>(QStringLiteral("kiosk-secret"));
        c.minioBucket = std::move(bucket);
        c.minioUseSSL = useSSL;
        return c;
    }

    // Stores (or replaces) the configuration row.
    void store(db::ZelboConfigCompanion companion)
    {
        test::waitFor(_database->insertConfig(std::move(companion)));
    }

private:
    QTemporaryDir _dir;
    std::shared_ptr<db::AppDatabase> _database;
};

}  // namespace zelbo::test
