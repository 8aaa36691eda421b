#pragma once
// The last error line the log wrote, for reports on the kiosk's health.

#include <chrono>
#include <cstddef>
#include <optional>
#include <string>

namespace zelbo::log {

// The last error line written ("❌ …"): when, and its kind, the text before its first ':' without the
// mark (at most kErrorKindLimit bytes), which names what failed without the details that follow.
struct LastError {
    std::chrono::system_clock::time_point at;
    std::string kind;
};
inline constexpr std::size_t kErrorKindLimit = 80;
std::optional<LastError> lastError();

}  // namespace zelbo::log
