#pragma once
// Where exceptions were thrown: the stack at the throw, kept for the few most recent exceptions so
// that a report made where the exception was caught can show where it came from.

#include <cstdint>
#include <exception>
#include <vector>

namespace zelbo::throw_stacks {

// The stack (innermost first) recorded when `error` was thrown, or nothing when it is no longer known.
std::vector<std::uint64_t> stackOf(const std::exception& error);

}  // namespace zelbo::throw_stacks
