#pragma once
// Building blocks of the events and envelopes that the crash-report server accepts.

#include <nlohmann/json.hpp>

#include <QByteArray>
#include <QString>

#include <exception>
#include <string>

namespace zelbo::sentry {

inline constexpr const char* kClientName = "zelbo.crash-reporting";

// A new event or trace id: 32 lower-case hexadecimal digits.
std::string newEventId();
// A new span id: 16 lower-case hexadecimal digits.
std::string newSpanId();
// Seconds since the Unix epoch with sub-millisecond precision, the form timestamps travel in.
double nowSeconds();

// The "name/version" this client identifies itself with.
QString clientName();

// Operating-system, device and application context of this process (read once, then cached).
nlohmann::json runtimeContexts();

// The type name of an exception's dynamic type, demangled ("zelbo::ZelboException").
std::string exceptionTypeName(const std::exception& error);

// The fields every event of this process carries (id, time, release, environment, contexts, client).
struct EventScope {
    std::string release;
    std::string environment;
    nlohmann::json contexts = nlohmann::json::object();
    nlohmann::json tags = nlohmann::json::object();
};
nlohmann::json baseEvent(const EventScope& scope, const std::string& level);

// One entry of "exception.values": type, value and how it was caught.
nlohmann::json exceptionValue(const std::string& type, const std::string& value,
                              const std::string& mechanism, bool handled);

// An envelope with one item; the header names the event and the DSN it is meant for.
QByteArray envelope(const std::string& eventId, const QString& dsn, const std::string& itemType,
                    const nlohmann::json& payload, const nlohmann::json& extraHeader = nlohmann::json::object());

}  // namespace zelbo::sentry
