#pragma once
// Container entry of the pending-order sync.

#include "core/provider_container.h"
#include "data/database/database_providers.h"
#include "data/repositories/order_syncer.h"

#include <memory>

namespace zelbo {

// The one pending-order sync of the process. The NATS service entry hands each service it builds to
// `watch`, so that orders stored while NATS was away go out after every successful connection.
inline const Provider<std::shared_ptr<OrderSyncer>> orderSyncerProvider{
    "orderSyncerProvider", [](Ref& ref) { return std::make_shared<OrderSyncer>(ref.watch(appDatabaseProvider)); }};

}  // namespace zelbo
