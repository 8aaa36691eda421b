#include "ui/status/view_models/status_view_model.h"

#include "core/clock.h"
#include "core/log.h"
#include "data/database/database_providers.h"
#include "data/repositories/payment_journal_providers.h"
#include "data/repositories/receipt_reprint.h"
#include "data/services/branding/branding_source.h"
#include "data/services/http/http_status.h"
#include "data/services/minio/minio_providers.h"
#include "data/services/nats/nats_providers.h"
#include "data/services/out_of_service/out_of_service_providers.h"
#include "data/services/tef/tef_providers.h"

#include <QPointer>

#include <optional>

namespace zelbo {
namespace {

// The TEF card's address line: host and port of the address this kiosk really sends payments to
// (a fixed "localhost:8080" would mislead once the address is a setting).
QString tefDetails(const QUrl& url)
{
    return url.port() >= 0 ? QStringLiteral("%1:%2").arg(url.host()).arg(url.port()) : url.host();
}

ServiceState okState(ServiceState card, QString message)
{
    card.serviceStatus = ServiceStatus::ok;
    card.message = std::move(message);
    return card;
}

ServiceState errorState(ServiceState card, QString message)
{
    card.serviceStatus = ServiceStatus::error;
    card.message = std::move(message);
    return card;
}

}  // namespace

StatusViewModel::StatusViewModel(ProviderContainer& container, std::shared_ptr<PrinterWorker> printerWorker,
                                 Options options, QObject* parent)
    : QObject(parent)
    , _container(&container)
    , _printerWorker(std::move(printerWorker))
    , _options(std::move(options))
    , _outOfService(container.read(outOfServiceProvider))
{
    if (_outOfService) {
        _state = _state.copyWith({.outOfService = _outOfService->isOn()});
        // The back office may change it while the page is open.
        connect(_outOfService.get(), &OutOfServiceService::isOnChanged, this,
                [this](bool on) { _publish(_state.copyWith({.outOfService = on})); });
    }
}

void StatusViewModel::setOutOfService(bool on)
{
    if (_outOfService)
        _outOfService->set(on, OutOfServiceSource::statusPage);
}

QCoro::Task<> StatusViewModel::reprintLastReceipt()
{
    if (_state.reprintResult() == QLatin1String(reprintingText))
        co_return;
    QPointer<StatusViewModel> self(this);
    _publish(_state.copyWith({.reprintResult = QString::fromLatin1(reprintingText)}));
    std::optional<ReprintOutcome> outcome;
    std::shared_ptr<ReceiptPrinterService> printer;
    std::optional<QString> storeName;
    try {
        // The printer the sales print on, and the store name their receipts carry.
        auto obtaining = _container->future(receiptPrinterProvider);
        printer = co_await obtaining;
        auto reading = _container->future(zelboConfigProvider);
        const auto config = co_await reading;
        if (config)
            storeName = storeNameFromConfiguration(config->storeConfiguration);
    } catch (...) {
        outcome = ReprintOutcome{ReprintOutcome::Kind::failed, {},
                                 QString::fromStdString(log::describe(std::current_exception()))};
    }
    if (!self)
        co_return;
    if (!outcome) {
        auto reprinting = zelbo::reprintLastReceipt(_container->read(appDatabaseProvider), std::move(printer),
                                                    std::move(storeName));
        outcome = co_await reprinting;
    }
    if (self)
        _publish(_state.copyWith({.reprintResult = outcome->text()}));
}

QString StatusViewModel::_formatError(const std::exception_ptr& error)
{
    try {
        if (error)
            std::rethrow_exception(error);
    } catch (const HttpError& failure) {
        return failure.message();
    } catch (...) {
    }
    QString text = QString::fromStdString(log::describe(error));
    if (text.size() <= maxErrorLength)
        return text;
    int cut = maxErrorLength;
    // Never split a character outside the basic plane in two.
    if (text.at(cut - 1).isHighSurrogate())
        --cut;
    return text.left(cut) + QStringLiteral("...");
}

std::vector<QString> StatusViewModel::_readInterruptedSales() const
{
    std::vector<QString> lines;
    try {
        if (const auto journal = _container->read(paymentJournalProvider)) {
            for (const PaymentAttempt& sale : journal->interruptedSales())
                lines.push_back(sale.summary());
        }
    } catch (const std::exception& error) {
        log::line("❌ Interrupted sales not read: " + log::describe(error));
    }
    return lines;
}

void StatusViewModel::clearInterruptedSales()
{
    try {
        if (const auto journal = _container->read(paymentJournalProvider))
            journal->clearInterruptedSales();
    } catch (const std::exception& error) {
        log::line("❌ Interrupted sales not cleared: " + log::describe(error));
    }
    _publish(_state.copyWith({.interruptedSales = std::vector<QString>()}));
}

QCoro::Task<> StatusViewModel::checkAll()
{
    QPointer<StatusViewModel> self(this);
    _publish(_state.copyWith({.interruptedSales = _readInterruptedSales()}));
    std::optional<db::ZelboConfigData> config;
    try {
        auto reading = _container->future(zelboConfigProvider);
        config = co_await reading;
    } catch (...) {
        // The stored row could not be read: every card says why.
        const QString reason = _formatError(std::current_exception());
        if (!self)
            co_return;
        const ServiceState failed{ServiceStatus::error, reason, std::nullopt};
        _publish(StatusState({.printer = failed,
                              .tef = failed,
                              .nats = failed,
                              .api = failed,
                              .minio = failed,
                              .printerTestResult = std::nullopt,
                              .interruptedSales = _state.interruptedSales(),
                              .outOfService = _state.outOfService(),
                              .reprintResult = _state.reprintResult()}));
        co_return;
    }
    if (!self)
        co_return;
    if (!config) {
        _publish(StatusState({.interruptedSales = _state.interruptedSales(),
                              .outOfService = _state.outOfService(),
                              .reprintResult = _state.reprintResult()}));
        co_return;
    }

    const auto checkingOrNot = [](const std::optional<QString>& setting) {
        return setting ? ServiceStatus::checking : ServiceStatus::notConfigured;
    };
    _publish(StatusState({
        .printer = {checkingOrNot(config->printerPort), std::nullopt, config->printerPort},
        .tef = {ServiceStatus::checking, std::nullopt, tefDetails(_container->read(tefSettingsProvider).baseUrl)},
        // The addresses may carry credentials ("nats://user:password@host"): shown masked, as logged.
        .nats = {ServiceStatus::checking, std::nullopt, log::maskedUrl(config->natsUrl)},
        .api = {ServiceStatus::checking, std::nullopt, log::maskedUrl(config->apiBaseUrl)},
        .minio = {checkingOrNot(config->minioEndpoint), std::nullopt, config->minioEndpoint},
        .printerTestResult = std::nullopt,
        .interruptedSales = _state.interruptedSales(),
        // Not checks: the flag and the last reprint's outcome stay.
        .outOfService = _state.outOfService(),
        .reprintResult = _state.reprintResult(),
    }));

    // All five start before any is awaited, so they run side by side.
    auto printer = _checkPrinter();
    auto tef = _checkTef();
    auto nats = _checkNats();
    auto api = _checkApi(config->apiBaseUrl);
    auto minio = _checkMinio(config->minioBucket.value_or(QString()));
    co_await printer;
    co_await tef;
    co_await nats;
    co_await api;
    co_await minio;
}

QCoro::Task<> StatusViewModel::_checkPrinter()
{
    if (_state.printer().serviceStatus != ServiceStatus::notConfigured)
        _setCard(&StatusState::Changes::printer, okState(_state.printer(), QStringLiteral("Configured")));
    co_return;
}

QCoro::Task<> StatusViewModel::_checkTef()
{
    QPointer<StatusViewModel> self(this);
    std::optional<QString> failure;
    std::optional<QString> success;
    try {
        auto obtaining = _container->future(tefClientProvider);
        std::shared_ptr<TefClient> client = co_await obtaining;
        if (!client) {
            failure = QStringLiteral("Client not available");
        } else {
            auto askingHealth = client->health();
            const TefHealthResponse health = co_await askingHealth;
            if (!health.isOk()) {
                failure = QStringLiteral("Health: ") + health.status;
            } else {
                auto askingStatus = client->status();
                const TefStatusResponse status = co_await askingStatus;
                success = QStringLiteral("Status: ") + status.status;
            }
        }
    } catch (...) {
        failure = _formatError(std::current_exception());
    }
    if (!self)
        co_return;
    if (success)
        _setCard(&StatusState::Changes::tef, okState(_state.tef(), *success));
    else
        _setCard(&StatusState::Changes::tef, errorState(_state.tef(), failure.value_or(QString())));
}

QCoro::Task<> StatusViewModel::_checkNats()
{
    QPointer<StatusViewModel> self(this);
    ServiceStatus outcome = ServiceStatus::error;
    QString message;
    try {
        auto obtaining = _container->future(natsServiceProvider);
        std::shared_ptr<NatsService> service = co_await obtaining;
        if (!service) {
            message = QStringLiteral("Service not available");
        } else if (service->isConnected()) {
            outcome = ServiceStatus::ok;
            // A cluster's servers: which one the kiosk is on.
            message = service->natsUrl().contains(u',') && !service->connectedServer().isEmpty()
                          ? QStringLiteral("Connected to ") + service->connectedServer()
                          : QStringLiteral("Connected");
        } else {
            message = QStringLiteral("Disconnected");
        }
    } catch (...) {
        message = _formatError(std::current_exception());
    }
    if (!self)
        co_return;
    ServiceState card = _state.nats();
    card.serviceStatus = outcome;
    card.message = message;
    _setCard(&StatusState::Changes::nats, card);
}

QCoro::Task<> StatusViewModel::_checkApi(QString apiBaseUrl)
{
    QPointer<StatusViewModel> self(this);
    std::optional<int> status;
    QString failure;
    try {
        auto fetching = fetchHttpStatus(apiBaseUrl, _options.apiTimeout, _options.apiTimeout);
        status = co_await fetching;
    } catch (...) {
        failure = _formatError(std::current_exception());
    }
    if (!self)
        co_return;
    if (!status) {
        _setCard(&StatusState::Changes::api, errorState(_state.api(), failure));
    } else if (*status >= 200 && *status <= 299) {
        _setCard(&StatusState::Changes::api, okState(_state.api(), QStringLiteral("Reachable")));
    } else {
        // Any answer means the API is there.
        _setCard(&StatusState::Changes::api, okState(_state.api(), QStringLiteral("Reachable (HTTP %1)").arg(*status)));
    }
}

QCoro::Task<> StatusViewModel::_checkMinio(QString bucket)
{
    if (_state.minio().serviceStatus == ServiceStatus::notConfigured)
        co_return;
    QPointer<StatusViewModel> self(this);
    std::shared_ptr<MinioService> service;
    std::optional<QString> failure;
    try {
        auto obtaining = _container->future(minioServiceProvider);
        service = co_await obtaining;
        if (!service)
            failure = QStringLiteral("Service not available");
    } catch (...) {
        failure = _formatError(std::current_exception());
    }
    if (!self)
        co_return;
    if (failure) {
        _setCard(&StatusState::Changes::minio, errorState(_state.minio(), *failure));
        co_return;
    }
    // The existence test never fails; it answers whether the store's health object can be read.
    auto testing = service->objectExists();
    const bool answered = co_await testing;
    if (!self)
        co_return;
    if (answered)
        _setCard(&StatusState::Changes::minio, okState(_state.minio(), QStringLiteral("Bucket: ") + bucket));
    else
        _setCard(&StatusState::Changes::minio,
                 errorState(_state.minio(), QStringLiteral("Bucket: ") + bucket + QStringLiteral(" (health check failed)")));
}

QCoro::Task<> StatusViewModel::testPrinter()
{
    if (_state.printerTestResult() == QLatin1String(printingText))
        co_return;
    QPointer<StatusViewModel> self(this);
    const auto setResult = [this](QString result) { _publish(_state.copyWith({.printerTestResult = std::move(result)})); };
    setResult(QString::fromLatin1(printingText));

    std::optional<db::ZelboConfigData> config;
    try {
        auto reading = _container->future(zelboConfigProvider);
        config = co_await reading;
    } catch (...) {
        if (self)
            setResult(QStringLiteral("Print failed: ") + QString::fromStdString(log::describe(std::current_exception())));
        co_return;
    }
    if (!self)
        co_return;
    if (!config || !config->printerPort) {
        setResult(QStringLiteral("Printer not configured"));
        co_return;
    }

    // The port as stored, even an empty one: the operator sees what that port does.
    ReceiptPrinterService printer(std::make_shared<BematechPrinterCommand>(_options.printerPause),
                                  *config->printerPort, _printerWorker);
    QString result = QStringLiteral("Test print sent successfully");
    try {
        auto printing = printer.printTestPage(Clock::now().toString(QStringLiteral("dd/MM/yyyy HH:mm:ss")));
        co_await printing;
    } catch (...) {
        result = QStringLiteral("Print failed: ") + QString::fromStdString(log::describe(std::current_exception()));
    }
    if (self)
        setResult(std::move(result));
}

void StatusViewModel::_setCard(std::optional<ServiceState> StatusState::Changes::*card, ServiceState value)
{
    StatusState::Changes changes;
    changes.*card = std::move(value);
    _publish(_state.copyWith(std::move(changes)));
}

void StatusViewModel::_publish(StatusState next)
{
    if (next == _state)
        return;
    _state = std::move(next);
    emit stateChanged();
}

}  // namespace zelbo
