#pragma once
// The service status page's state: one card per outside service and the outcome of the test print.

#include <QString>

#include <optional>

namespace zelbo {

enum class ServiceStatus { notConfigured, checking, ok, error };

// "notConfigured", "checking", "ok" or "error".
QString serviceStatusName(ServiceStatus status);

// One card. Immutable; a new value replaces the old on every change.
struct ServiceState {
    ServiceStatus serviceStatus = ServiceStatus::notConfigured;
    // Result of the last check.
    std::optional<QString> message;
    // The configured address of the service.
    std::optional<QString> details;

    bool operator==(const ServiceState&) const = default;
};

struct StatusState {
    ServiceState printer;
    ServiceState tef;
    ServiceState nats;
    ServiceState api;
    ServiceState minio;
    std::optional<QString> printerTestResult;

    bool operator==(const StatusState&) const = default;
};

}  // namespace zelbo
