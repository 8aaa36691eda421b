/*
 * Keeps the out-of-service flag in memory and mirrors it to a small JSON file. The file is read
 * once, during construction; from then on memory leads and each set() rewrites the file before
 * signalling a change. Trouble with the file ends in a log line on either path, leaving the flag
 * off after a failed read and at its new value after a failed write.
 */
#include "data/services/out_of_service/out_of_service_service.h"

#include "core/clock.h"
#include "core/log.h"
#include "platform/platform.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include <nlohmann/json.hpp>

namespace zelbo {
namespace {

std::string text(const QString& value) { return value.toStdString(); }

const char* sourceName(OutOfServiceSource source)
{
    switch (source) {
    case OutOfServiceSource::statusPage:
        return "the status page";
    case OutOfServiceSource::backOffice:
        return "the back office";
    }
    // Reached only by a value outside the enumerators; it gives every path a return.
    return "the status page";
}

}  // namespace

OutOfServiceService::OutOfServiceService(std::optional<QString> path, QObject* parent)
    : QObject(parent), _path(std::move(path))
{
    // Sets the flag without a signal, as nothing can be connected to this object yet.
    _read();
}

void OutOfServiceService::_read()
{
    if (!_path)
        return;
    QFile file(*_path);
    // A missing file is the normal state of a kiosk whose flag was never set, so it gets no
    // warning.
    if (!file.exists())
        return;
    const auto unreadable = [this](const std::string& reason) {
        log::line("⚠️  Out-of-service flag unreadable (" + text(*_path) + "): " + reason
                  + "; the kiosk starts in service");
    };
    if (!file.open(QIODevice::ReadOnly)) {
        unreadable(text(file.errorString()));
        return;
    }
    const QByteArray content = file.readAll();
    // With exceptions switched off by the last argument, empty or truncated content yields a
    // discarded value, which the is_object() check then refuses.
    const nlohmann::json parsed = nlohmann::json::parse(content.constData(), content.constData() + content.size(),
                                                        nullptr, false);
    if (!parsed.is_object()) {
        unreadable("not a JSON object");
        return;
    }
    const auto flag = parsed.find("out_of_service");
    // Nothing is converted: 1 or "true" in quotes counts as unreadable, and get<bool>() below
    // cannot throw.
    if (flag == parsed.end() || !flag->is_boolean()) {
        unreadable("\"out_of_service\" is not true or false");
        return;
    }
    _isOn = flag->get<bool>();
    if (!_isOn)
        return;
    // Who set it and when, for the operator reading the log; the flag alone decides.
    std::string since;
    const auto by = parsed.find("set_by");
    const auto at = parsed.find("set_at");
    if (by != parsed.end() && by->is_string())
        since += " by " + log::clip(by->get<std::string>());
    if (at != parsed.end() && at->is_string())
        since += " at " + log::clip(at->get<std::string>());
    log::line("⚠️  Kiosk out of service (set" + (since.empty() ? std::string(" earlier") : since)
              + "): the welcome page takes no new order");
}

void OutOfServiceService::set(bool on, OutOfServiceSource source)
{
    // Must be compared before the assignment, or no change would ever be seen.
    const bool changed = on != _isOn;
    _isOn = on;
    // Written even when the value stays the same, so that the file names the latest source and
    // time.
    _write(source);
    log::line(std::string("Out of service: ") + (on ? "on" : "off") + " (from " + sourceName(source) + ")"
              + (changed ? "" : ", as it already was"));
    if (changed)
        emit isOnChanged(on);
}

void OutOfServiceService::_write(OutOfServiceSource source) const
{
    if (!_path)
        return;
    const nlohmann::ordered_json body{
        {"out_of_service", _isOn},
        {"set_by", sourceName(source)},
        {"set_at", text(Clock::now().toUTC().toString(Qt::ISODate))},
    };
    const QByteArray content = QByteArray::fromStdString(body.dump()) + '\n';
    const QString folder = QFileInfo(*_path).absolutePath();
    QDir().mkpath(folder);
    QSaveFile file(*_path);
    // The order matters: a failed open or a short write skips commit(), and the previous file then
    // stays as it was.
    if (!file.open(QIODevice::WriteOnly) || file.write(content) != content.size() || !file.commit()) {
        log::line("❌ Out-of-service flag not saved (" + text(*_path) + "): " + text(file.errorString())
                  + "; it holds until the kiosk restarts");
        return;
    }
    // The rename reaches the disk only with its folder.
    platform::syncFolder(folder.toStdString());
}

}  // namespace zelbo
