/*
 * Wires a NatsService to the places its messages end up: the database's event queue and, on a
 * kiosk with an id, the out-of-service flag. Plain and stream events enter the same queue, but
 * only stream ones bring a delivery along to be acknowledged. The callbacks hold shared pointers,
 * so queue, database and flag live at least as long as the service that may call them. Building
 * comes first and connecting second, and the second step accepts the null that an unconfigured
 * kiosk gets from the first.
 */
#include "data/services/nats/nats_setup.h"

#include "core/errors.h"
#include "core/log.h"
#include "data/services/nats/catalogue_event_queue.h"
#include "data/services/nats/kiosk_commands.h"


namespace zelbo {

std::unique_ptr<NatsService> buildNatsService(std::optional<NatsConfig> config,
                                              std::shared_ptr<db::AppDatabase> database,
                                              std::function<void()> onConfigUpdated,
                                              NatsTimings timings,
                                              std::shared_ptr<OutOfServiceService> outOfService)
{
    if (!config) {
        log::line("⚠️  Zelbo not configured yet - NATS service not available");
        return nullptr;
    }
    if (!database)
        throw ProgrammingError("The NATS service needs a database");
    // The database's one queue: a service rebuilt after a configuration event queues its events
    // behind those its predecessor received.
    std::shared_ptr<CatalogueEventQueue> events = CatalogueEventQueue::forDatabase(database);
    auto handleEvent = [events, onConfigUpdated](const QString& subject,
                                                                              const QByteArray& payload) {
        events->push(subject, payload, onConfigUpdated);
    };
    // Moves three fields out of `config`; `zelboId` stays intact because the blocks below still
    // read it.
    auto service = std::make_unique<NatsService>(std::move(config->natsUrl), std::move(config->storeId),
                                                 std::move(config->apiKey), handleEvent, timings);
    // Registered before anyone can connect the service, since both this and useJetStream take
    // effect only from the next connection on.
    if (config->zelboId && outOfService) {
        service->listenForCommands(*config->zelboId, [outOfService](const QString&, const QByteArray& payload) {
            handleKioskCommand(payload, *outOfService);
        });
    }
    if (config->zelboId) {
        auto handleStreamEvent = [events, onConfigUpdated](const QString& subject, const QByteArray& payload,
                                                           std::shared_ptr<StreamDelivery> delivery) {
            // The delivery travels with its event, so the queue can acknowledge it after storing;
            // the plain handler above has nothing to pass.
            events->push(subject, payload, onConfigUpdated, std::move(delivery));
        };
        JetStreamHooks hooks;
        hooks.onOtherMessage = [events](std::shared_ptr<StreamDelivery> delivery) {
            events->passOver(std::move(delivery));
        };
        // A reinstalled kiosk (nothing in its catalogue) needs the whole history again.
        hooks.readFromStart = [database] { return database->isCatalogueEmpty(); };
        // The empty braces keep the default JetStreamTuning.
        service->useJetStream(*config->zelboId, std::move(handleStreamEvent), {}, std::move(hooks));
    }
    return service;
}

QCoro::Task<bool> initializeNats(NatsService* service)
{
    if (!service) {
        log::line("⚠️  NATS not initialized: Zelbo not configured");
        co_return false;
    }
    try {
        auto connecting = service->connect();
        co_await connecting;
    } catch (...) {
        log::line("❌ NATS initialization failed: " + log::describe(std::current_exception()));
        co_return false;
    }
    log::line("✅ NATS initialization complete");
    co_return true;
}

}  // namespace zelbo
