#pragma once
// The developer switches an operator gives at start, stored in the local flag store.

#include <QProcessEnvironment>
#include <QStringList>

namespace zelbo {

// "--show-payment-simulation" on the command line, or ZELBO_SHOW_PAYMENT_SIMULATION set to "1" or
// "true" in the environment, sets the flag "show-payment-simulation" to true (the payment page then
// simulates payments instead of asking the TEF service). "0" or "false" in the environment set it to
// false; any other value is refused with a log line. Prints one line when the simulation is on.
void applyLocalFlags(const QStringList& args, const QProcessEnvironment& environment);

}  // namespace zelbo
