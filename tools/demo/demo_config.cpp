// Writes the demo kiosk's configuration row into a database file, through the kiosk's own schema
// code, so the kiosk finds its store, NATS, object store and printer set when it starts.
//
// Usage: zelbo-demo-config DATABASE_FILE
// Settings come from the environment (the keys stay out of the process list):
//   ZELBO_DEMO_STORE_ID, ZELBO_DEMO_API_KEY, ZELBO_DEMO_NATS_URL, ZELBO_DEMO_STORE_CONFIGURATION,
//   ZELBO_DEMO_MINIO_ENDPOINT, ZELBO_DEMO_MINIO_ACCESS_KEY, ZELBO_DEMO_MINIO_SECRET_KEY,
//   ZELBO_DEMO_MINIO_BUCKET, ZELBO_DEMO_PRINTER_PORT (each required).
#include "core/wait.h"
#include "data/database/app_database.h"

#include <QCoreApplication>
#include <QDateTime>

#include <cstdio>
#include <exception>
#include <stdexcept>
#include <string>

namespace {

QString setting(const char* name)
{
    const QByteArray value = qgetenv(name);
    if (value.isEmpty())
        throw std::runtime_error(std::string(name) + " is not set");
    return QString::fromUtf8(value);
}

}  // namespace

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: zelbo-demo-config DATABASE_FILE\n");
        return 2;
    }
    try {
        zelbo::db::ZelboConfigCompanion row;
        row.id = std::int64_t{1};
        row.storeId = setting("ZELBO_DEMO_STORE_ID");
        row.zelboId = QStringLiteral("demo-kiosk");
        row.apiKey = setting("ZELBO_DEMO_API_KEY");
        row.apiBaseUrl = QStringLiteral("http://127.0.0.1");
        row.natsUrl = setting("ZELBO_DEMO_NATS_URL");
        row.storeConfiguration = setting("ZELBO_DEMO_STORE_CONFIGURATION");
        row.minioEndpoint = std::optional<QString>(setting("ZELBO_DEMO_MINIO_ENDPOINT"));
        row.minioAccessKey = std::optional<QString>(setting("ZELBO_DEMO_MINIO_ACCESS_KEY"));
        row.minioSecretKey = std::optional<QString>(setting("ZELBO_DEMO_MINIO_SECRET_KEY"));
        row.minioBucket = std::optional<QString>(setting("ZELBO_DEMO_MINIO_BUCKET"));
        row.minioUseSSL = false;
        row.printerPort = std::optional<QString>(setting("ZELBO_DEMO_PRINTER_PORT"));
        row.updatedAt = QDateTime::currentDateTimeUtc();

        zelbo::db::AppDatabase database(zelbo::db::DatabaseConnection::forFile(QString::fromLocal8Bit(argv[1])));
        zelbo::waitFor(database.insertConfig(std::move(row)));
    } catch (const std::exception& error) {
        std::fprintf(stderr, "zelbo-demo-config: %s\n", error.what());
        return 1;
    }
    return 0;
}
