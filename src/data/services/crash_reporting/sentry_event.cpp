/*
 * Builds the pieces of a crash report as JSON and wraps them for sending. An event starts from the
 * caller's scope, which baseEvent() stamps with a fresh id and time; exceptionValue() makes the
 * entry for one exception. envelope() then serialises a finished payload behind two header lines.
 * The functions keep no state between calls apart from the cached result of runtimeContexts().
 */
#include "data/services/crash_reporting/sentry_event.h"

#include "platform/platform.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QGuiApplication>
#include <QRandomGenerator>
#include <QScreen>
#include <QSysInfo>
#include <QThread>
#include <QUuid>

#include <chrono>
#include <cstdlib>
#include <typeinfo>

#ifndef ZELBO_VERSION
#define ZELBO_VERSION "0.0.0"
#endif

namespace zelbo::sentry {

std::string newEventId()
{
    return QUuid::createUuid().toString(QUuid::Id128).toStdString();
}

std::string newSpanId()
{
    // QString::number drops leading zeros, so small values need padding: 0xabc becomes
    // "0000000000000abc".
    return QString::number(QRandomGenerator::global()->generate64(), 16)
        .rightJustified(16, QLatin1Char('0'))
        .toStdString();
}

double nowSeconds()
{
    using namespace std::chrono;
    // Counting whole microseconds first and dividing by a double keeps the fraction: 1500000
    // becomes 1.5.
    return duration_cast<microseconds>(system_clock::now().time_since_epoch()).count() / 1e6;
}

QString clientName()
{
    return QStringLiteral("%1/%2").arg(QLatin1String(kClientName), QLatin1String(ZELBO_VERSION));
}

nlohmann::json runtimeContexts()
{
    // The first call fixes the result for the whole process. If no QGuiApplication exists at that
    // moment, the screen fields stay absent from later calls too.
    static const nlohmann::json contexts = [] {
        nlohmann::json os = {{"name", QSysInfo::productType().toStdString()},
                             {"version", QSysInfo::productVersion().toStdString()},
                             {"pretty_name", QSysInfo::prettyProductName().toStdString()},
                             {"kernel_version", QSysInfo::kernelVersion().toStdString()}};
        nlohmann::json device = {{"arch", QSysInfo::currentCpuArchitecture().toStdString()},
                                 {"name", QSysInfo::machineHostName().toStdString()},
                                 {"processor_count", QThread::idealThreadCount()}};
        if (const auto bytes = platform::physicalMemoryBytes())
            device["memory_size"] = static_cast<long long>(*bytes);
        if (qobject_cast<QGuiApplication*>(QCoreApplication::instance())) {
            if (const QScreen* screen = QGuiApplication::primaryScreen()) {
                // Qt reports the size in device-independent pixels; 960x540 at a ratio of 2 is
                // stored as "1920x1080".
                const QSize size = screen->size() * screen->devicePixelRatio();
                device["screen_resolution"] =
                    QStringLiteral("%1x%2").arg(size.width()).arg(size.height()).toStdString();
                device["screen_dpi"] = static_cast<int>(screen->physicalDotsPerInch());
            }
        }
        nlohmann::json app = {{"app_name", "zelbo-kiosk"}, {"app_version", ZELBO_VERSION}};
        return nlohmann::json{{"os", os}, {"device", device}, {"app", app}};
    }();
    return contexts;
}

std::string exceptionTypeName(const std::exception& error)
{
    // std::exception is polymorphic, so typeid on the reference yields the type of the thrown
    // object, not the base class.
    return platform::typeName(typeid(error).name());
}

nlohmann::json baseEvent(const EventScope& scope, const std::string& level)
{
    nlohmann::json event = {
        {"event_id", newEventId()},
        {"timestamp", nowSeconds()},
        {"platform", "native"},
        {"level", level},
        {"logger", "zelbo"},
        {"release", scope.release},
        {"environment", scope.environment},
        {"server_name", QSysInfo::machineHostName().toStdString()},
        {"contexts", scope.contexts},
        {"sdk", {{"name", kClientName}, {"version", ZELBO_VERSION}}},
    };
    if (!scope.tags.empty())
        event["tags"] = scope.tags;
    return event;
}

nlohmann::json exceptionValue(const std::string& type, const std::string& value,
                              const std::string& mechanism, bool handled)
{
    return {{"type", type}, {"value", value}, {"mechanism", {{"type", mechanism}, {"handled", handled}}}};
}

QByteArray envelope(const std::string& eventId, const QString& dsn, const std::string& itemType,
                    const nlohmann::json& payload, const nlohmann::json& extraHeader)
{
    // The caller's fields are copied first, so the id, DSN and client set below win over equal
    // keys in extraHeader.
    nlohmann::json header = extraHeader;
    header["event_id"] = eventId;
    header["dsn"] = dsn.toStdString();
    header["sdk"] = {{"name", kClientName}, {"version", ZELBO_VERSION}};
    // Invalid UTF-8 in the payload is replaced instead of making dump() throw. The item length
    // must be taken from this string, after replacement, because it counts the bytes that follow
    // the item header.
    const std::string body = payload.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
    const nlohmann::json itemHeader = {{"type", itemType}, {"length", body.size()}};
    std::string out = header.dump() + "\n" + itemHeader.dump() + "\n" + body + "\n";
    return QByteArray::fromStdString(out);
}

}  // namespace zelbo::sentry
