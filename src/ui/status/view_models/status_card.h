#pragma once
// One service card of the status page, as the page shows it.

#include "ui/status/view_models/status_state.h"

#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

namespace zelbo {

// Owned by StatusWatcher, one per service, for as long as the page lives; updated in place from the
// card's ServiceState.
class StatusCard : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("One per service, owned by StatusWatcher")
    // "notConfigured", "checking", "ok" or "error".
    Q_PROPERTY(QString status READ status NOTIFY contentChanged)
    // What the status icon reads: "Not configured", "Checking", "OK" or "Error".
    Q_PROPERTY(QString statusText READ statusText NOTIFY contentChanged)
    // The last check's outcome ("" when none).
    Q_PROPERTY(QString message READ message NOTIFY contentChanged)
    Q_PROPERTY(bool hasMessage READ hasMessage NOTIFY contentChanged)
    // The service's configured address, or "Not configured" when there is none (or it is empty).
    Q_PROPERTY(QString details READ details NOTIFY contentChanged)

public:
    explicit StatusCard(QObject* parent = nullptr);

    QString status() const { return serviceStatusName(_state.serviceStatus); }
    QString statusText() const;
    QString message() const { return _state.message.value_or(QString()); }
    bool hasMessage() const { return _state.message.has_value(); }
    QString details() const;

    // Shows `state`; tells the page only when it differs from what is shown.
    void show(const ServiceState& state);

signals:
    void contentChanged();

private:
    ServiceState _state;
};

}  // namespace zelbo
