/*
 * Keeps a copy of the service's flag for the page: _take reads it once when a service arrives, and
 * from then on isOnChanged hands each new value to _show.
 */
#include "ui/welcome/view_models/out_of_service_watcher.h"

#include "data/services/out_of_service/out_of_service_providers.h"

namespace zelbo {

OutOfServiceWatcher::OutOfServiceWatcher(QObject* parent) : EntryWatcher(parent) {}

Subscription OutOfServiceWatcher::subscribe(ProviderContainer& container)
{
    return listenAndTake(container, outOfServiceProvider,
                         [this](std::shared_ptr<OutOfServiceService> service) { _take(std::move(service)); });
}

void OutOfServiceWatcher::_take(std::shared_ptr<OutOfServiceService> service)
{
    if (service == _service)
        return;
    QObject::disconnect(_connection);
    _service = std::move(service);
    if (_service)
        _connection = connect(_service.get(), &OutOfServiceService::isOnChanged, this, &OutOfServiceWatcher::_show);
    // The signal tells of later changes, so the present value is read here; no service counts as
    // off.
    _show(_service && _service->isOn());
}

void OutOfServiceWatcher::_show(bool isOn)
{
    if (isOn == _isOn)
        return;
    _isOn = isOn;
    emit contentChanged();
}

}  // namespace zelbo
