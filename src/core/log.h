#pragma once
// Console diagnostics: every line of the system goes to standard output, one line per call.

#include <QString>

#include <exception>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace zelbo::log {

// Writes one diagnostic line to standard output (thread-safe; line breaks inside are folded).
void line(std::string_view text);
void line(const QString& text);
inline void line(const char* text) { line(std::string_view(text)); }
// Writes several lines at once, in order and unbroken by other threads' lines, with one write
// to standard output (a burst of events logs thousands of lines).
void lines(const std::vector<std::string>& texts);

// Test hook: while set, every line is also handed to the sink (called on the logging thread).
using Sink = std::function<void(const std::string&)>;
void setCaptureSink(Sink sink);

// The printable text of a failure: "Exception: " + message for the system's own errors, what() else.
std::string describe(const std::exception& error);
std::string describe(const std::exception_ptr& error);

}  // namespace zelbo::log
