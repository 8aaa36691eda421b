#pragma once
// The welcome page's hold on outOfServiceProvider: whether the kiosk takes new orders.

#include "core/provider_scope.h"
#include "data/services/out_of_service/out_of_service_service.h"

#include <QtQml/qqmlregistration.h>

#include <memory>

namespace zelbo {

// Follows the out-of-service flag for as long as its page lives. Out of service, the welcome page
// shows its notice in place of the start button.
class OutOfServiceWatcher : public EntryWatcher {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(bool isOn READ isOn NOTIFY contentChanged)

public:
    explicit OutOfServiceWatcher(QObject* parent = nullptr);

    bool isOn() const { return _isOn; }

signals:
    void contentChanged();

protected:
    Subscription subscribe(ProviderContainer& container) override;

private:
    void _take(std::shared_ptr<OutOfServiceService> service);
    void _show(bool isOn);

    std::shared_ptr<OutOfServiceService> _service;
    QMetaObject::Connection _connection;
    bool _isOn = false;
};

}  // namespace zelbo
