#pragma once
// Whether the kiosk is out of service: the one owner of the flag, kept in a small file beside the
// database so that it survives a restart, with a signal for the screens that follow it.

#include <QObject>
#include <QString>

#include <optional>

namespace zelbo {

// Who changed the flag, as the log line names it.
enum class OutOfServiceSource { statusPage, backOffice };

// Holds the flag and keeps its file. Out of service, the welcome page offers no way into a new order;
// a customer already past it finishes. Every write reaches the disk before set() returns (a temporary
// file, synced, renamed over the old one). A file that cannot be read or written is logged, never
// thrown: a flag not saved still holds until the kiosk restarts. UI thread only.
class OutOfServiceService : public QObject {
    Q_OBJECT

public:
    // The file's name, in the database's folder.
    static constexpr const char* fileName = "zelbo-out-of-service.json";

    // Reads the flag from the file at `path` (off when there is none, or with a log line when it
    // cannot be read). Without a path the flag lives in memory only (a database without a file).
    explicit OutOfServiceService(std::optional<QString> path, QObject* parent = nullptr);

    bool isOn() const { return _isOn; }
    const std::optional<QString>& path() const { return _path; }

    // Sets the flag, saves it and logs "Out of service: on (from the back office)" (or off, or from
    // the status page). isOnChanged follows when the value changed.
    void set(bool on, OutOfServiceSource source);

signals:
    void isOnChanged(bool isOn);

private:
    void _read();
    void _write(OutOfServiceSource source) const;

    std::optional<QString> _path;
    bool _isOn = false;
};

}  // namespace zelbo
