/*
 * Decodes a command payload strictly and, only if it holds up, sets the out-of-service flag with
 * the back office as its source. decodeKioskCommand throws on the first problem;
 * handleKioskCommand turns that into one log line and leaves the service untouched.
 */
#include "data/services/nats/kiosk_commands.h"

#include "core/errors.h"
#include "core/log.h"
#include "data/services/nats/nats_message.h"
#include "data/services/out_of_service/out_of_service_service.h"

#include <string>

namespace zelbo {

OutOfServiceCommand decodeKioskCommand(const QByteArray& payload)
{
    // The same checks as catalogue events: well-formed UTF-8, JSON not nested absurdly, one object.
    const nlohmann::ordered_json object = decodeEnvelope(payload);
    const auto command = object.find("command");
    if (command == object.end())
        throw ZelboException("Missing key \"command\"");
    if (!command->is_string())
        throw ZelboException(std::string("Key \"command\" must be a string, got ") + command->type_name());
    const std::string name = command->get<std::string>();
    if (name != "out_of_service")
        throw ZelboException("Unknown command \"" + log::clip(name) + "\"");
    const auto on = object.find("on");
    if (on == object.end())
        throw ZelboException("Command \"out_of_service\" needs \"on\": true or false");
    // No conversion is made: "on": 1 and "on": "true" are both refused.
    if (!on->is_boolean())
        throw ZelboException(std::string("Key \"on\" of command \"out_of_service\" must be true or false, got ")
                             + on->type_name());
    return OutOfServiceCommand{on->get<bool>()};
}

void handleKioskCommand(const QByteArray& payload, OutOfServiceService& outOfService)
{
    // Declared outside the try block so that only decoding is covered by it; an exception from
    // set() is not reported as an ignored command.
    OutOfServiceCommand command;
    try {
        command = decodeKioskCommand(payload);
    } catch (const std::exception& error) {
        log::line("❌ Back-office command ignored: " + log::describe(error));
        return;
    }
    outOfService.set(command.on, OutOfServiceSource::backOffice);
}

}  // namespace zelbo
