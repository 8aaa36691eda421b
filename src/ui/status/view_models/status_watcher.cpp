/*
 * Mirrors the status view model for the page. A view model delivered by the subscription goes to
 * _take, which connects its stateChanged to _refresh; _refresh copies the cards and the
 * interrupted sales into the watcher's own members and emits contentChanged. The other getters
 * read the view model's state when asked, so the same signal makes the page read them again.
 * Commands are passed on to the view model and do nothing while there is none.
 */
#include "ui/status/view_models/status_watcher.h"

namespace zelbo {

StatusWatcher::StatusWatcher(QObject* parent) : EntryWatcher(parent) {}

Subscription StatusWatcher::subscribe(ProviderContainer& container)
{
    return listenAndTake(container, statusViewModelProvider,
                         [this](std::shared_ptr<StatusViewModel> viewModel) { _take(std::move(viewModel)); });
}

void StatusWatcher::_take(std::shared_ptr<StatusViewModel> viewModel)
{
    if (viewModel == _viewModel)
        return;
    // Cut before the pointer is replaced: another holder may keep the old view model alive, and
    // its changes would still run _refresh.
    QObject::disconnect(_stateConnection);
    _viewModel = std::move(viewModel);
    if (_viewModel)
        _stateConnection = connect(_viewModel.get(), &StatusViewModel::stateChanged, this, &StatusWatcher::_refresh);
    _refresh();
}

void StatusWatcher::_refresh()
{
    // Without a view model a default state fills the cards, so nothing of the previous one stays
    // on show.
    const StatusState state = _viewModel ? _viewModel->state() : StatusState{};
    _printer.show(state.printer());
    _tef.show(state.tef());
    _nats.show(state.nats());
    _api.show(state.api());
    _minio.show(state.minio());
    _interruptedSales = QStringList(state.interruptedSales().begin(), state.interruptedSales().end());
    emit contentChanged();
}

QString StatusWatcher::printerTestResult() const
{
    return _viewModel ? _viewModel->state().printerTestResult().value_or(QString()) : QString();
}

bool StatusWatcher::isPrinting() const
{
    return printerTestResult() == QLatin1String(StatusViewModel::printingText);
}

bool StatusWatcher::printerTestFailed() const
{
    // The match is on lower-case "failed"; a text with "Failed" does not count.
    return !isPrinting() && printerTestResult().contains(QLatin1String("failed"), Qt::CaseSensitive);
}

bool StatusWatcher::canTestPrinter() const
{
    return _viewModel && _viewModel->state().printer().serviceStatus != ServiceStatus::notConfigured;
}

bool StatusWatcher::outOfService() const
{
    return _viewModel && _viewModel->state().outOfService();
}

QString StatusWatcher::reprintResult() const
{
    return _viewModel ? _viewModel->state().reprintResult().value_or(QString()) : QString();
}

bool StatusWatcher::isReprinting() const
{
    return reprintResult() == QLatin1String(StatusViewModel::reprintingText);
}

bool StatusWatcher::reprintFailed() const
{
    return reprintResult().startsWith(QLatin1String("Reprint failed"));
}

void StatusWatcher::setOutOfService(bool on)
{
    if (_viewModel)
        _viewModel->setOutOfService(on);
}

void StatusWatcher::reprintLastReceipt()
{
    // Dropping the returned task does not stop the coroutine, which QCoro lets run on; its outcome
    // arrives through stateChanged.
    if (_viewModel)
        [[maybe_unused]] auto running = _viewModel->reprintLastReceipt();
}

void StatusWatcher::clearInterruptedSales()
{
    if (_viewModel)
        _viewModel->clearInterruptedSales();
}

void StatusWatcher::checkAll()
{
    if (_viewModel)
        [[maybe_unused]] auto running = _viewModel->checkAll();
}

void StatusWatcher::testPrinter()
{
    if (_viewModel)
        [[maybe_unused]] auto running = _viewModel->testPrinter();
}

}  // namespace zelbo
