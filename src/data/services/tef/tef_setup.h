#pragma once
// Creation and start-up initialisation of the TEF client, for the service container's entries.

#include "data/services/tef/tef_client.h"
#include "data/services/tef/tef_settings.h"

#include <QString>

#include <QCoro/QCoroTask>

#include <memory>
#include <optional>

namespace zelbo {

// The client for a kiosk: none (with a log line) while the kiosk has no configuration row.
std::unique_ptr<TefClient> createTefClient(const TefSettings& settings, bool kioskConfigured);

// Sends "/init" for the kiosk identified by zelboId; true when the service accepted it. Never
// throws: every outcome is logged and a failure yields false. No client, or no configuration
// (zelboId none), yields false.
QCoro::Task<bool> initializeTef(TefClient* client, std::optional<QString> zelboId);

}  // namespace zelbo
