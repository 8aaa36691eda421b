#pragma once
// The service status page's state: one card per outside service, the outcome of the test print, the
// sales the kiosk stopped in the middle of, whether the kiosk is out of service, and the outcome of
// the last receipt printed again.

#include <QString>

#include <optional>
#include <utility>
#include <vector>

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

// One immutable state of the status page; the default one has every card "not configured".
class StatusState {
public:
    struct Fields {
        ServiceState printer{};
        ServiceState tef{};
        ServiceState nats{};
        ServiceState api{};
        ServiceState minio{};
        std::optional<QString> printerTestResult{};
        // Sales the kiosk stopped in the middle of (found at start-up) and not yet checked by an
        // operator on the TEF terminal, newest first, one line each.
        std::vector<QString> interruptedSales{};
        // The kiosk takes no new order (OutOfServiceService).
        bool outOfService = false;
        // The outcome of "Reprint last receipt" (ReprintOutcome::text), or the reprinting text while
        // it runs.
        std::optional<QString> reprintResult{};
    };

    // The fields copyWith replaces. A field left out (nullopt) keeps its value; for the test and
    // reprint results a given empty value (`std::optional<QString>()`) clears it.
    struct Changes {
        std::optional<ServiceState> printer{};
        std::optional<ServiceState> tef{};
        std::optional<ServiceState> nats{};
        std::optional<ServiceState> api{};
        std::optional<ServiceState> minio{};
        std::optional<std::optional<QString>> printerTestResult{};
        std::optional<std::vector<QString>> interruptedSales{};
        std::optional<bool> outOfService{};
        std::optional<std::optional<QString>> reprintResult{};
    };

    StatusState() = default;
    explicit StatusState(Fields fields) : _f(std::move(fields)) {}

    const ServiceState& printer() const { return _f.printer; }
    const ServiceState& tef() const { return _f.tef; }
    const ServiceState& nats() const { return _f.nats; }
    const ServiceState& api() const { return _f.api; }
    const ServiceState& minio() const { return _f.minio; }
    const std::optional<QString>& printerTestResult() const { return _f.printerTestResult; }
    const std::vector<QString>& interruptedSales() const { return _f.interruptedSales; }
    bool outOfService() const { return _f.outOfService; }
    const std::optional<QString>& reprintResult() const { return _f.reprintResult; }

    // A new state with the given fields replaced.
    StatusState copyWith(Changes changes) const;

    friend bool operator==(const StatusState& a, const StatusState& b);

private:
    Fields _f;
};

}  // namespace zelbo
