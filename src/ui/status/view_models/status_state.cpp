#include "ui/status/view_models/status_state.h"

namespace zelbo {

QString serviceStatusName(ServiceStatus status)
{
    switch (status) {
    case ServiceStatus::notConfigured:
        return QStringLiteral("notConfigured");
    case ServiceStatus::checking:
        return QStringLiteral("checking");
    case ServiceStatus::ok:
        return QStringLiteral("ok");
    case ServiceStatus::error:
        return QStringLiteral("error");
    }
    return QStringLiteral("error");
}

}  // namespace zelbo
