/*
 * Wires a HealthReporter to the kiosk's health sources and its NATS connection. Change signals
 * from the sources and the service lead to noteChange(); the reporter then collects through one
 * callback and sends through the other. The reporter owns the sources through its collect
 * callback, but refers to the service only weakly in its send callback.
 */
#include "data/services/health/health_providers.h"

#include "core/log.h"
#include "core/shared_qobject.h"
#include "data/services/health/kiosk_health_sources.h"

namespace zelbo {

std::shared_ptr<HealthReporter> startHealthReporter(ProviderContainer& container,
                                                    std::shared_ptr<NatsService> service, QString zelboId,
                                                    HealthReporter::Timings timings)
{
    const QString subject = kioskHealthSubject(service->storeId(), zelboId);
    if (subject.isEmpty()) {
        log::line("⚠️  No health reports: store id \"" + log::clip(service->storeId()) + "\" and kiosk id \""
                  + log::clip(zelboId) + "\" do not make a subject of this kiosk's own");
        return nullptr;
    }
    auto sources = makeSharedQObject<KioskHealthSources>(container, service);
    // A weak pointer, so that the send callback does not prolong the service's life.
    std::weak_ptr<NatsService> nats = service;
    auto reporter = makeSharedQObject<HealthReporter>(
        [sources] { return sources->collect(); },
        [nats, subject](nlohmann::ordered_json report) -> QCoro::Task<bool> {
            const auto connection = nats.lock();
            // False means "no way to send now", which the reporter does not log as a failure.
            if (!connection || !connection->isReady())
                co_return false;
            auto sending = connection->sendReport(subject, std::move(report));
            co_await sending;
            co_return true;
        },
        timings);
    // Capturing the shared pointer in these connections would let the sources keep alive the
    // reporter that owns them. As the connections' context object, the reporter also ends them
    // when it is destroyed.
    HealthReporter* const raw = reporter.get();
    const auto noteChange = [raw] { raw->noteChange(); };
    QObject::connect(sources.get(), &KioskHealthSources::changed, raw, noteChange);
    QObject::connect(sources->activity().get(), &KioskActivity::changed, raw, noteChange);
    QObject::connect(sources->catalogueQueue().get(), &CatalogueEventQueue::drained, raw, noteChange);
    QObject::connect(sources->outOfService().get(), &OutOfServiceService::isOnChanged, raw, noteChange);
    QObject::connect(service.get(), &NatsService::isConnectedChanged, raw, noteChange);
    // Set up after a (re)connection: a report held back meanwhile can go.
    QObject::connect(service.get(), &NatsService::connected, raw, noteChange);
    reporter->start();
    return reporter;
}

}  // namespace zelbo
