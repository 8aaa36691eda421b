#pragma once
// The `zelbo_config` table: the kiosk configuration, at most one row (id 1).

#include "data/database/sql_value.h"
#include "data/database/table.h"
#include "data/database/value.h"

#include <QDateTime>
#include <QString>

#include <optional>

namespace zelbo::db {

// The default NATS address of `nats_url`, also pre-filled by the configuration screen.
inline constexpr const char* kDefaultNatsUrl = "nats://localhost:4222";

// The stored configuration row.
struct ZelboConfigData {
    std::int64_t id = 0;
    QString storeId;
    QString zelboId;
    QString apiKey;
    QString apiBaseUrl;
    QString natsUrl;
    QString storeConfiguration;  // JSON object
    std::optional<QString> minioEndpoint;
    std::optional<QString> minioAccessKey;
    std::optional<QString> minioSecretKey;
    std::optional<QString> minioBucket;
    bool minioUseSSL = true;
    std::optional<QString> printerPort;
    std::optional<QDateTime> lastSyncAt;
    QDateTime updatedAt;

    bool operator==(const ZelboConfigData&) const = default;
};

// A partial `zelbo_config` row for inserts and updates.
struct ZelboConfigCompanion {
    Value<std::int64_t> id;
    Value<QString> storeId;
    Value<QString> zelboId;
    Value<QString> apiKey;
    Value<QString> apiBaseUrl;
    Value<QString> natsUrl;
    Value<QString> storeConfiguration;
    Value<std::optional<QString>> minioEndpoint;
    Value<std::optional<QString>> minioAccessKey;
    Value<std::optional<QString>> minioSecretKey;
    Value<std::optional<QString>> minioBucket;
    Value<bool> minioUseSSL;
    Value<std::optional<QString>> printerPort;
    Value<std::optional<QDateTime>> lastSyncAt;
    Value<QDateTime> updatedAt;

    Assignments assignments() const;
    std::vector<std::string> missingRequired() const;
    bool operator==(const ZelboConfigCompanion&) const = default;
};

// The description of `zelbo_config`.
struct ZelboConfigDescription {
    using Row = ZelboConfigData;
    using Companion = ZelboConfigCompanion;
    static constexpr const char* companionName = "ZelboConfigCompanion";
    static const TableInfo& info();
    static ZelboConfigData map(const SQLite::Statement& row);
};

using ZelboConfigTable = RecordTable<ZelboConfigDescription>;

}  // namespace zelbo::db
