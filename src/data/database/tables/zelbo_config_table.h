#pragma once
// The `zelbo_config` table: the kiosk configuration, at most one row (id 1).

#include "data/database/record.h"

namespace zelbo::db {

// The default NATS address of `nats_url`, also pre-filled by the configuration screen.
inline constexpr const char* kDefaultNatsUrl = "nats://localhost:4222";

// Every column of `zelbo_config`, in table order: COLUMN(row field type, member, initial value, SQL column).
#define ZELBO_CONFIG_COLUMNS(COLUMN)                                                                      \
    COLUMN(std::int64_t, id, 0, autoIncrementKeyColumn("id"))                                             \
    COLUMN(QString, storeId, {}, textColumn("store_id"))                                                  \
    COLUMN(QString, zelboId, {}, textColumn("zelbo_id"))                                                  \
    COLUMN(QString, apiKey, {}, textColumn("api_key"))                                                    \
    COLUMN(QString, apiBaseUrl, {}, textColumn("api_base_url"))                                           \
    COLUMN(QString, natsUrl, {}, textColumn("nats_url", false, std::string("'") + kDefaultNatsUrl + "'")) \
    COLUMN(QString, storeConfiguration, {}, textColumn("store_configuration")) /* JSON object */          \
    COLUMN(std::optional<QString>, minioEndpoint, {}, textColumn("minio_endpoint", true))                 \
    COLUMN(std::optional<QString>, minioAccessKey, {}, textColumn("minio_access_key", true))              \
    COLUMN(std::optional<QString>, minioSecretKey, {}, textColumn("minio_secret_key", true))              \
    COLUMN(std::optional<QString>, minioBucket, {}, textColumn("minio_bucket", true))                     \
    COLUMN(bool, minioUseSSL, true, boolColumn("minio_use_s_s_l", true))                                  \
    COLUMN(std::optional<QString>, printerPort, {}, textColumn("printer_port", true))                     \
    COLUMN(std::optional<QDateTime>, lastSyncAt, {}, dateTimeColumn("last_sync_at", true, false))         \
    COLUMN(QDateTime, updatedAt, {}, dateTimeColumn("updated_at", false, true))

// The stored configuration row.
struct ZelboConfigData {
    ZELBO_CONFIG_COLUMNS(ZELBO_DB_ROW_FIELD)

    bool operator==(const ZelboConfigData&) const = default;
};

struct ZelboConfigCompanion;

// The description of `zelbo_config`.
struct ZelboConfigDescription {
    ZELBO_DB_DESCRIPTION(ZelboConfigData, ZelboConfigCompanion, ZELBO_CONFIG_COLUMNS, "zelbo_config", "id", true)
};

// A partial `zelbo_config` row for inserts and updates: every field absent or present.
struct ZelboConfigCompanion {
    ZELBO_CONFIG_COLUMNS(ZELBO_DB_COMPANION_FIELD)
    ZELBO_DB_COMPANION_MEMBERS(ZelboConfigCompanion, ZelboConfigDescription, ZELBO_CONFIG_COLUMNS, ZELBO_DB_NO_ROWID)
};

using ZelboConfigTable = RecordTable<ZelboConfigDescription>;

}  // namespace zelbo::db
