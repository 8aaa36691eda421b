#pragma once
// What the screens tell the rest of the kiosk about what it is doing, for its health reports.

#include "core/provider_container.h"
#include "core/shared_qobject.h"

#include <QDateTime>
#include <QObject>
#include <QString>

#include <memory>

namespace zelbo {

// The kind of page shown and the customer aids in use, set by the shell; `changed` after each real
// change. Lives on the event loop's thread.
class KioskActivity : public QObject {
    Q_OBJECT

public:
    explicit KioskActivity(QObject* parent = nullptr);

    // When this run of the program began (the moment the container made this object).
    const QDateTime& startedAt() const { return _startedAt; }

    const QString& page() const { return _page; }
    void setPage(const QString& page);
    bool audioGuidance() const { return _audioGuidance; }
    void setAudioGuidance(bool on);

signals:
    void changed();

private:
    QDateTime _startedAt;
    QString _page;
    bool _audioGuidance = false;
};

// The one activity record of the process.
inline const Provider<std::shared_ptr<KioskActivity>> kioskActivityProvider{
    "kioskActivityProvider", [](Ref&) { return makeSharedQObject<KioskActivity>(); }};

}  // namespace zelbo
