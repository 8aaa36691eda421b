#pragma once
// Commands the back office sends to one kiosk, on "store.<store id>.kiosks.<kiosk id>.commands".

#include <QByteArray>

namespace zelbo {

class OutOfServiceService;

// {"command": "out_of_service", "on": true|false}: takes the kiosk out of service or back.
struct OutOfServiceCommand {
    bool on = false;
    bool operator==(const OutOfServiceCommand&) const = default;
};

// Decodes one command payload (UTF-8 JSON, one object). Throws a ZelboException naming the first
// problem: not JSON, "command" missing or not a text, a command the kiosk does not know, "on"
// missing or not a boolean. Other members are ignored.
OutOfServiceCommand decodeKioskCommand(const QByteArray& payload);

// Carries out one command payload: the flag changes and says so in the log. A payload that cannot be
// decoded gets one log line ("❌ Back-office command ignored: ...") and changes nothing. Never throws.
void handleKioskCommand(const QByteArray& payload, OutOfServiceService& outOfService);

}  // namespace zelbo
