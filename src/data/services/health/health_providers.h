#pragma once
// Container entry of the kiosk's health reports to the back office.

#include "core/provider_container.h"
#include "data/database/database_providers.h"
#include "data/services/health/health_reporter.h"
#include "data/services/nats/nats_providers.h"

#include <memory>

namespace zelbo {

// A reporter sending the kiosk's health on its own subject of `service`'s store (kioskHealthSubject),
// started; nothing (and one log line) when the ids make no such subject.
std::shared_ptr<HealthReporter> startHealthReporter(ProviderContainer& container,
                                                    std::shared_ptr<NatsService> service, QString zelboId,
                                                    HealthReporter::Timings timings = {});

// Follows the NATS service entry: every service it builds (at start, after a configuration event)
// gets a reporter of its own; nothing while the kiosk is not configured. Start-up listens to it for
// the whole run.
inline const Provider<std::shared_ptr<HealthReporter>> healthReporterProvider{
    "healthReporterProvider", [](Ref& ref) -> std::shared_ptr<HealthReporter> {
        std::shared_ptr<NatsService> service = ref.watch(natsServiceProvider).valueOrNull().value_or(nullptr);
        const auto config = ref.watch(zelboConfigProvider).valueOrNull();
        if (!service || !config || !*config)
            return nullptr;
        return startHealthReporter(ref.container(), std::move(service), (*config)->zelboId);
    }};

}  // namespace zelbo
