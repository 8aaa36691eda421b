#pragma once
// Container entries of the NATS service and of its first connection.

#include "core/provider_container.h"
#include "data/database/database_providers.h"
#include "data/services/nats/nats_setup.h"
#include "data/services/out_of_service/out_of_service_providers.h"

#include <memory>
#include <optional>

namespace zelbo {

namespace detail {

// Lives exactly as long as the container: callbacks that outlive an entry check it before
// reaching the container.
inline const Provider<std::shared_ptr<const int>> natsContainerTokenProvider{
    "natsContainerTokenProvider", [](Ref&) { return std::make_shared<const int>(0); }};

// After a store-configuration event: the configuration entry is read again, which rebuilds the
// service, and the rebuilt service is connected so the kiosk keeps hearing its store.
void refreshNatsAfterConfigChange(ProviderContainer& container, std::weak_ptr<const int> containerAlive);

}  // namespace detail

// The service, or nothing while the kiosk is not configured. Rebuilt with the configuration row;
// the service it held is disconnected. Connects nothing by itself. Catalogue events it receives go
// to the database and the back office's commands to the out-of-service flag (see buildNatsService);
// the pending-order sync follows it (orderSyncWiringProvider).
inline const FutureProvider<std::shared_ptr<NatsService>> natsServiceProvider{
    "natsServiceProvider", [](Ref ref) -> QCoro::Task<std::shared_ptr<NatsService>> {
        auto database = ref.watch(appDatabaseProvider);
        std::weak_ptr<const int> containerAlive = ref.read(detail::natsContainerTokenProvider);
        // Read, not watched: the flag's owner lives for the whole run.
        auto outOfService = ref.read(outOfServiceProvider);
        auto configRead = ref.watchFuture(zelboConfigProvider);
        const auto config = co_await configRead;
        std::optional<NatsConfig> natsConfig;
        if (config)
            natsConfig = NatsConfig{config->natsUrl, config->storeId, config->apiKey, config->zelboId};
        ProviderContainer* container = &ref.container();
        auto onConfigUpdated = [container, containerAlive] {
            if (!containerAlive.expired())
                detail::refreshNatsAfterConfigChange(*container, containerAlive);
        };
        std::shared_ptr<NatsService> service(buildNatsService(std::move(natsConfig), std::move(database),
                                                              std::move(onConfigUpdated), {}, std::move(outOfService)));
        if (service) {
            ref.onDispose([service] {
                // Runs on by itself and never fails.
                [[maybe_unused]] auto task = service->disconnect();
            });
        }
        co_return service;
    }};

// Connects the service once: true when connected. Start-up reads it and lets it go.
inline const FutureProvider<bool> initializeNatsProvider{
    "initializeNatsProvider",
    [](Ref ref) -> QCoro::Task<bool> {
        auto serviceRead = ref.watchFuture(natsServiceProvider);
        const auto service = co_await serviceRead;
        auto initialization = initializeNats(service.get());
        co_return co_await initialization;
    },
    Lifetime::AutoDispose};

}  // namespace zelbo
