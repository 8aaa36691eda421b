#pragma once
// Console diagnostics: every line of the system goes to standard output, one line per call.

#include <QString>

#include <exception>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace zelbo::log {

// Writes one diagnostic line to standard output (thread-safe; line breaks inside are folded, and a
// line longer than kLineLimit is cut there, see clip).
void line(std::string_view text);
void line(const QString& text);
inline void line(const char* text) { line(std::string_view(text)); }
// Writes several lines at once, in order and unbroken by other threads' lines, with one write
// to standard output (a burst of events logs thousands of lines).
void lines(const std::vector<std::string>& texts);

// Test hook: while set, every line is also handed to the sink (called on the logging thread).
using Sink = std::function<void(const std::string&)>;
void setCaptureSink(Sink sink);

// The most characters (UTF-8 bytes) of one outside field (an id, a subject, a server's message)
// that a log line shows, and the most of one whole line.
inline constexpr std::size_t kFieldLimit = 200;
inline constexpr std::size_t kLineLimit = 16 * 1024;

// `text` as a log line shows a field from outside: whole up to `limit` bytes, else its start (cut
// on a character boundary) followed by "… (N bytes)".
std::string clip(std::string_view text, std::size_t limit = kFieldLimit);
std::string clip(const QString& text, std::size_t limit = kFieldLimit);
inline std::string clip(const char* text, std::size_t limit = kFieldLimit) { return clip(std::string_view(text), limit); }
inline std::string clip(const std::string& text, std::size_t limit = kFieldLimit)
{
    return clip(std::string_view(text), limit);
}

// A server address as logs and operator pages show it: the credentials written into it
// ("nats://user:password@host", "nats://token@host") masked as "***", in each address of a
// comma-separated list; anything else kept as it is.
QString maskedUrl(const QString& url);

// The printable text of a failure: "Exception: " + message for the system's own errors, what() else.
std::string describe(const std::exception& error);
std::string describe(const std::exception_ptr& error);

}  // namespace zelbo::log
