#pragma once
// Container entry of the order repository.

#include "core/provider_container.h"
#include "data/database/database_providers.h"
#include "data/repositories/order_repository.h"
#include "data/repositories/order_syncer_providers.h"
#include "data/services/nats/nats_providers.h"

#include <memory>

namespace zelbo {

// The order repository over the shared database and the NATS service of the moment (none while it
// is not built: orders then stay unsynced and go out after the next connection). An order it could
// not publish is handed to the pending-order sync, which retries it while connected.
inline const Provider<std::shared_ptr<OrderRepository>> orderRepositoryProvider{
    "orderRepositoryProvider",
    [](Ref& ref) {
        auto nats = ref.watch(natsServiceProvider).valueOrNull().value_or(nullptr);
        std::shared_ptr<OrderSyncer> syncer = ref.read(orderSyncerProvider);
        return std::make_shared<OrderRepository>(ref.watch(appDatabaseProvider), std::move(nats),
                                                 [syncer] { syncer->retryLater(); });
    },
    Lifetime::AutoDispose};

}  // namespace zelbo
