#pragma once
// The creation rules of the NATS service and of its first connection, free of the container.

#include "data/services/nats/nats_service.h"

#include <QString>

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>
#include <optional>

namespace zelbo::db {
class AppDatabase;
}

namespace zelbo {

class OutOfServiceService;

// The fields of the stored configuration row that the NATS service is made from.
struct NatsConfig {
    QString natsUrl;
    QString storeId;
    std::optional<QString> apiKey;
    // The kiosk id, when the service is to use JetStream (a catch-up consumer named after it, and
    // acknowledged orders) wherever the server has streams for the store.
    std::optional<QString> zelboId = std::nullopt;
};

// Makes the service from the configuration row, or nothing (with a warning) on a kiosk that
// was never configured. Connects nothing. Every catalogue event it receives goes to the
// catalogue-event queue of `database`, which calls `onConfigUpdated` after writing a
// store-configuration event. With `outOfService` and a kiosk id, the back office's commands to
// this kiosk (kiosk_commands.h) reach that flag.
std::unique_ptr<NatsService> buildNatsService(std::optional<NatsConfig> config,
                                              std::shared_ptr<db::AppDatabase> database,
                                              std::function<void()> onConfigUpdated,
                                              NatsTimings timings = {},
                                              std::shared_ptr<OutOfServiceService> outOfService = nullptr);

// Connects the service once at start: true when connected, false when there is no service or
// the attempt failed (the service then keeps retrying in the background). Never fails.
QCoro::Task<bool> initializeNats(NatsService* service);

}  // namespace zelbo
