/*
 * Translates the kiosk configuration between its SQLite row, ZelboConfigData and the partial
 * ZelboConfigCompanion. Unlike the order and product tables, its key is an integer that SQLite can
 * assign itself, which shapes the description, the assignments and the list of required fields.
 * The SQL names must agree in info(), map() and assignments(), down to the unusual spelling
 * minio_use_s_s_l.
 */
#include "data/database/tables/zelbo_config_table.h"

namespace zelbo::db {

const TableInfo& ZelboConfigDescription::info()
{
    // The default of nats_url is SQL text, so the address is wrapped in single quotes to form a
    // string literal; without them the table definition would not parse.
    static const TableInfo table{
        "zelbo_config",
        {
            {"id", "INTEGER", false, {}, "PRIMARY KEY AUTOINCREMENT"},
            textColumn("store_id"),
            textColumn("zelbo_id"),
            textColumn("api_key"),
            textColumn("api_base_url"),
            textColumn("nats_url", false, std::string("'") + kDefaultNatsUrl + "'"),
            textColumn("store_configuration"),
            textColumn("minio_endpoint", true),
            textColumn("minio_access_key", true),
            textColumn("minio_secret_key", true),
            textColumn("minio_bucket", true),
            boolColumn("minio_use_s_s_l", true),
            textColumn("printer_port", true),
            dateTimeColumn("last_sync_at", true, false),
            dateTimeColumn("updated_at", false, true),
        },
        "id",
        true,
    };
    return table;
}

ZelboConfigData ZelboConfigDescription::map(const SQLite::Statement& row)
{
    // Positional like the struct: the reads follow the header's column list, and the four nullable
    // minio texts come back as empty optionals when NULL.
    return {
        readInteger(row, "id"),
        readText(row, "store_id"),
        readText(row, "zelbo_id"),
        readText(row, "api_key"),
        readText(row, "api_base_url"),
        readText(row, "nats_url"),
        readText(row, "store_configuration"),
        readOptionalText(row, "minio_endpoint"),
        readOptionalText(row, "minio_access_key"),
        readOptionalText(row, "minio_secret_key"),
        readOptionalText(row, "minio_bucket"),
        readBool(row, "minio_use_s_s_l"),
        readOptionalText(row, "printer_port"),
        readOptionalDateTime(row, "last_sync_at"),
        readDateTime(row, "updated_at"),
    };
}

// There is no rowid entry here, because an INTEGER PRIMARY KEY in SQLite is the rowid itself: `id`
// already covers it.
Assignments ZelboConfigCompanion::assignments() const
{
    Assignments out;
    put(out, "id", id);
    put(out, "store_id", storeId);
    put(out, "zelbo_id", zelboId);
    put(out, "api_key", apiKey);
    put(out, "api_base_url", apiBaseUrl);
    put(out, "nats_url", natsUrl);
    put(out, "store_configuration", storeConfiguration);
    put(out, "minio_endpoint", minioEndpoint);
    put(out, "minio_access_key", minioAccessKey);
    put(out, "minio_secret_key", minioSecretKey);
    put(out, "minio_bucket", minioBucket);
    put(out, "minio_use_s_s_l", minioUseSSL);
    put(out, "printer_port", printerPort);
    put(out, "last_sync_at", lastSyncAt);
    put(out, "updated_at", updatedAt);
    return out;
}

// `id` is not required since SQLite numbers the row when it is absent, nor are natsUrl and
// minioUseSSL, whose columns have defaults.
std::vector<std::string> ZelboConfigCompanion::missingRequired() const
{
    std::vector<std::string> out;
    require(out, "storeId", storeId);
    require(out, "zelboId", zelboId);
    require(out, "apiKey", apiKey);
    require(out, "apiBaseUrl", apiBaseUrl);
    require(out, "storeConfiguration", storeConfiguration);
    return out;
}

}  // namespace zelbo::db
