#pragma once
// Container entries of the TEF service: its installation settings, the client, the start-up init.

#include "core/provider_container.h"
#include "data/database/database_providers.h"
#include "data/services/tef/tef_setup.h"

#include <QCoreApplication>

#include <memory>

namespace zelbo {

// Where the TEF service listens and its key: environment, overridden by the command line.
inline const Provider<TefSettings> tefSettingsProvider{
    "tefSettingsProvider", [](Ref&) { return tefSettingsFrom(QCoreApplication::arguments().mid(1)); }};

// The client, or nothing while the kiosk has no configuration row. Rebuilt with the configuration.
inline const FutureProvider<std::shared_ptr<TefClient>> tefClientProvider{
    "tefClientProvider", [](Ref ref) -> QCoro::Task<std::shared_ptr<TefClient>> {
        const TefSettings settings = ref.watch(tefSettingsProvider);
        auto configRead = ref.watchFuture(zelboConfigProvider);
        const auto config = co_await configRead;
        co_return std::shared_ptr<TefClient>(createTefClient(settings, config.has_value()));
    }};

// Sends "/init" once; true when the service accepted it. Start-up reads it and lets it go.
inline const FutureProvider<bool> initializeTefProvider{
    "initializeTefProvider",
    [](Ref ref) -> QCoro::Task<bool> {
        auto clientRead = ref.watchFuture(tefClientProvider);
        const auto client = co_await clientRead;
        std::optional<QString> zelboId;
        if (client) {
            auto configRead = ref.watchFuture(zelboConfigProvider);
            const auto config = co_await configRead;
            if (config)
                zelboId = config->zelboId;
        }
        auto initialization = initializeTef(client.get(), zelboId);
        co_return co_await initialization;
    },
    Lifetime::AutoDispose};

}  // namespace zelbo
