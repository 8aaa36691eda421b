#include "data/services/nats/nats_providers.h"

namespace zelbo::detail {
namespace {

QCoro::Task<void> connectRebuiltService(ProviderContainer* container, std::weak_ptr<const int> containerAlive)
{
    std::shared_ptr<NatsService> service;
    try {
        auto rebuilt = container->future(natsServiceProvider);
        service = co_await rebuilt;
    } catch (const std::exception&) {
        // The entry reports its own failure (and the container retries it).
        co_return;
    }
    if (!service || containerAlive.expired())
        co_return;
    try {
        auto connecting = service->connect();
        co_await connecting;
    } catch (const std::exception&) {
        // Logged by connect(), which has scheduled the next attempt.
    }
}

}  // namespace

void refreshNatsAfterConfigChange(ProviderContainer& container, std::weak_ptr<const int> containerAlive)
{
    container.invalidate(zelboConfigProvider);
    [[maybe_unused]] auto task = connectRebuiltService(&container, std::move(containerAlive));
}

}  // namespace zelbo::detail
