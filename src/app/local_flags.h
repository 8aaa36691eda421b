#pragma once
// The developer switches an operator gives at start, stored in the local flag store.

#include <QProcessEnvironment>
#include <QStringList>

#include <optional>

namespace zelbo {

// "--show-payment-simulation" on the command line, or ZELBO_SHOW_PAYMENT_SIMULATION set to "1" or
// "true" in the environment, sets the flag "show-payment-simulation" to true (the payment page then
// simulates payments instead of asking the TEF service). "0" or "false" in the environment set it to
// false; any other value is refused with a log line. Prints one line when the simulation is on.
//
// "--idle-reset-seconds=N" or ZELBO_IDLE_RESET_SECONDS=N (the command line wins) sets the flag
// "idle-reset-seconds" (see idleResetSecondsFrom()).
void applyLocalFlags(const QStringList& args, const QProcessEnvironment& environment);

// The idle reset's wait in seconds from the command line ("--idle-reset-seconds=N", the first such
// argument counts) or else the environment (ZELBO_IDLE_RESET_SECONDS): a whole number from 0 (off)
// to 86400. Nothing when neither gives one; a value that is not such a number is refused with a log
// line and counts as not given (the environment is then still read when the command line's was bad).
std::optional<int> idleResetSecondsFrom(const QStringList& args, const QProcessEnvironment& environment);

}  // namespace zelbo
