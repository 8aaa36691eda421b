/*
 * Creates the client once the kiosk is configured and runs the start-up init, reducing its outcome
 * to a bool.
 */
#include "data/services/tef/tef_setup.h"

#include "core/log.h"

#include <exception>

namespace zelbo {

std::unique_ptr<TefClient> createTefClient(const TefSettings& settings, bool kioskConfigured)
{
    if (!kioskConfigured) {
        log::line("TEF not available: Zelbo not configured");
        return nullptr;
    }
    return std::make_unique<TefClient>(settings.baseUrl, settings.apiKey);
}

QCoro::Task<bool> initializeTef(TefClient* client, std::optional<QString> zelboId)
{
    if (!client) {
        log::line("TEF not initialized: client not available");
        co_return false;
    }
    if (!zelboId)
        co_return false;
    try {
        // Exceptions from the call surface at the co_await, so both stay inside the try. The
        // client is not touched after that point.
        auto init = client->init(TefInitRequest::forTerminal(*zelboId));
        const TefResponse response = co_await init;
        if (response.sucesso) {
            log::line("TEF initialized successfully");
            co_return true;
        }
        // The exchange itself worked here, but the service answered with sucesso false; its own
        // message tells why.
        log::line(QStringLiteral("TEF init returned error: ") + response.mensagem);
    } catch (const std::exception& error) {
        log::line("Failed to initialize TEF: " + log::describe(error));
    }
    co_return false;
}

}  // namespace zelbo
