#include "ui/status/view_models/status_card.h"

namespace zelbo {

StatusCard::StatusCard(QObject* parent) : QObject(parent) {}

QString StatusCard::statusText() const
{
    switch (_state.serviceStatus) {
    case ServiceStatus::notConfigured:
        return QStringLiteral("Not configured");
    case ServiceStatus::checking:
        return QStringLiteral("Checking");
    case ServiceStatus::ok:
        return QStringLiteral("OK");
    case ServiceStatus::error:
        return QStringLiteral("Error");
    }
    return QStringLiteral("Error");
}

QString StatusCard::details() const
{
    if (!_state.details || _state.details->isEmpty())
        return QStringLiteral("Not configured");
    return *_state.details;
}

void StatusCard::show(const ServiceState& state)
{
    if (state == _state)
        return;
    _state = state;
    emit contentChanged();
}

}  // namespace zelbo
