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

StatusState StatusState::copyWith(Changes changes) const
{
    Fields next = _f;
    if (changes.printer)
        next.printer = std::move(*changes.printer);
    if (changes.tef)
        next.tef = std::move(*changes.tef);
    if (changes.nats)
        next.nats = std::move(*changes.nats);
    if (changes.api)
        next.api = std::move(*changes.api);
    if (changes.minio)
        next.minio = std::move(*changes.minio);
    if (changes.printerTestResult)
        next.printerTestResult = std::move(*changes.printerTestResult);
    if (changes.interruptedSales)
        next.interruptedSales = std::move(*changes.interruptedSales);
    if (changes.outOfService)
        next.outOfService = *changes.outOfService;
    if (changes.reprintResult)
        next.reprintResult = std::move(*changes.reprintResult);
    return StatusState(std::move(next));
}

bool operator==(const StatusState& a, const StatusState& b)
{
    return a._f.printer == b._f.printer && a._f.tef == b._f.tef && a._f.nats == b._f.nats && a._f.api == b._f.api &&
           a._f.minio == b._f.minio && a._f.printerTestResult == b._f.printerTestResult &&
           a._f.interruptedSales == b._f.interruptedSales && a._f.outOfService == b._f.outOfService &&
           a._f.reprintResult == b._f.reprintResult;
}

}  // namespace zelbo
