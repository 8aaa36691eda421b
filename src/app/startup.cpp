#include "app/startup.h"

#include "core/log.h"
#include "data/database/database_providers.h"
#include "data/services/crash_reporting/crash_reporter.h"
#include "data/services/nats/nats_providers.h"
#include "data/services/tef/tef_providers.h"

#include <QCoreApplication>
#include <QDir>
#include <QStandardPaths>

#include <utility>

namespace zelbo {
namespace {

constexpr const char* kApiKeyPrefix = "--api-key=";

void registerFacility(const char* facility, const std::function<void()>& registration)
{
    try {
        registration();
    } catch (const std::exception& error) {
        log::line(std::string("⚠️  Failed to register ") + facility + ": " + log::describe(error)
                  + " - the app may not function as expected");
    }
}

}  // namespace

void registerPlatformServices()
{
    registerFacility("application package information", []() {
        QCoreApplication::setOrganizationName(QStringLiteral("Zelbo"));
        QCoreApplication::setApplicationName(QStringLiteral("zelbo-kiosk"));
        QCoreApplication::setApplicationVersion(QStringLiteral(ZELBO_VERSION));
    });
    registerFacility("well-known folders", []() {
        const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
        if (documents.isEmpty())
            throw ZelboException("no documents folder on this system");
        if (QDir::tempPath().isEmpty())
            throw ZelboException("no temporary folder on this system");
    });
}

QCoro::Task<void> applyApiKeyFromArgs(QStringList args, ProviderContainer& container)
{
    QString key;
    bool found = false;
    for (const QString& arg : args) {
        if (arg.startsWith(QLatin1String(kApiKeyPrefix))) {
            key = arg.mid(static_cast<int>(std::strlen(kApiKeyPrefix)));
            found = true;
            break;  // later arguments of the same form are ignored
        }
    }
    if (!found || key.isEmpty())
        co_return;

    auto database = container.read(appDatabaseProvider);
    auto read = database->getConfig();
    const auto config = co_await read;
    if (!config) {
        log::line("⚠️  No config found in DB — cannot apply --api-key");
        co_return;
    }
    db::ZelboConfigCompanion change;
    change.apiKey = key;
    auto update = database->zelboConfig.updateByKey(std::move(change), db::SqlValue(std::int64_t{config->id}));
    co_await update;
    log::line("🔑 Applied --api-key to config");
}

void FirstFrameGate::open()
{
    if (_open)
        return;
    _open = true;
    for (auto waiter : std::exchange(_waiters, {}))
        waiter.resume();
}

QCoro::Task<void> initializeNatsAtStart(ProviderContainer& container, FirstFrameGate* gate)
{
    log::line("🔌 Initializing NATS connection...");
    if (gate)
        co_await *gate;
    try {
        auto start = container.future(initializeNatsProvider);
        if (co_await start)
            log::line("✅ NATS connection established successfully");
        else
            log::line("⚠️  NATS not initialized (zelbo may not be configured yet)");
    } catch (const std::exception& error) {
        log::line("❌ Failed to initialize NATS: " + log::describe(error));
    }
}

QCoro::Task<void> initializeTefAtStart(ProviderContainer& container, FirstFrameGate* gate)
{
    log::line("Initializing TEF...");
    if (gate)
        co_await *gate;
    try {
        auto start = container.future(initializeTefProvider);
        if (co_await start)
            log::line("TEF initialized successfully");
        else
            log::line("TEF not initialized (zelbo may not be configured yet)");
    } catch (const std::exception& error) {
        log::line("Failed to initialize TEF: " + log::describe(error));
    }
}

QCoro::Task<void> shareConfigWithCrashReporting(ProviderContainer& container)
{
    try {
        auto read = container.future(zelboConfigProvider);
        const auto config = co_await read;
        if (!config)
            co_return;
        auto& reporter = CrashReporter::instance();
        reporter.addSecret(config->apiKey);
        if (config->minioSecretKey)
            reporter.addSecret(*config->minioSecretKey);
        if (config->minioAccessKey)
            reporter.addSecret(*config->minioAccessKey);
        reporter.setTag(QStringLiteral("store_id"), config->storeId);
        reporter.setTag(QStringLiteral("kiosk_id"), config->zelboId);
    } catch (const std::exception&) {
        // The services that need the row report its failure themselves.
    }
}

}  // namespace zelbo
