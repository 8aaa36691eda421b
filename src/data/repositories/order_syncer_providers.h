#pragma once
// Container entry of the pending-order sync.

#include "core/provider_container.h"
#include "data/database/database_providers.h"
#include "data/repositories/order_syncer.h"
#include "data/services/nats/nats_providers.h"

#include <memory>

namespace zelbo {

// The one pending-order sync of the process.
inline const Provider<std::shared_ptr<OrderSyncer>> orderSyncerProvider{
    "orderSyncerProvider", [](Ref& ref) { return std::make_shared<OrderSyncer>(ref.watch(appDatabaseProvider)); }};

// Hands every NATS service the service entry builds (at start, after a configuration event) to the
// pending-order sync, so that orders stored while NATS was away go out after every successful
// connection. Its value is the service handed over. Start-up listens to it for the whole run: a
// listened entry is rebuilt as soon as the service entry changes.
inline const Provider<std::shared_ptr<NatsService>> orderSyncWiringProvider{
    "orderSyncWiringProvider", [](Ref& ref) {
        std::shared_ptr<NatsService> service = ref.watch(natsServiceProvider).valueOrNull().value_or(nullptr);
        if (service)
            ref.read(orderSyncerProvider)->watch(service);
        return service;
    }};

}  // namespace zelbo
