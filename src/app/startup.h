#pragma once
// The start-up steps that main runs in order.

#include "core/provider_container.h"

#include <QCoroTask>
#include <QStringList>

namespace zelbo {

// Registers the platform facilities later steps use (package information, well-known folders).
// A facility that fails to register is reported on the console and start-up goes on.
void registerPlatformServices();

// Applies the first "--api-key=" argument to the stored configuration row. Completes after the write;
// a database that cannot be opened fails it.
QCoro::Task<void> applyApiKeyFromArgs(QStringList args, ProviderContainer& container);

// Starts the NATS connection through its entry and reports the outcome. Never fails.
QCoro::Task<void> initializeNatsAtStart(ProviderContainer& container);

// Starts the TEF initialisation through its entry and reports the outcome. Never fails.
QCoro::Task<void> initializeTefAtStart(ProviderContainer& container);

// Once the configuration row is read: its secrets are scrubbed from crash reports, its ids tag them.
QCoro::Task<void> shareConfigWithCrashReporting(ProviderContainer& container);

}  // namespace zelbo
