/*
 * Bridges QML properties and the shared idle reset view model. The setters keep each input here
 * and forward it when a view model is present; _take() replays the kept inputs into a view model
 * that arrives later. Its state changes come back as contentChanged, and its expiry leads through
 * _startOver() to the Navigator.
 */
#include "ui/app/idle_reset_watcher.h"

#include "ui/app/navigator.h"

#include <QQmlEngine>

#include <utility>

namespace zelbo {

// The callback reads _viewModel, so _activity is declared last in the class: it is built after
// that pointer and destroyed before it.
IdleResetWatcher::IdleResetWatcher(QObject* parent)
    : EntryWatcher(parent), _activity([this] {
          if (_viewModel)
              _viewModel->activity();
      })
{
}

// Disconnects by hand because ~QObject would do so only after the members are gone, while the
// shared view model may still emit.
IdleResetWatcher::~IdleResetWatcher()
{
    QObject::disconnect(_stateConnection);
    QObject::disconnect(_expiredConnection);
}

IdleResetViewModel::Page IdleResetWatcher::pageKindOf(const QString& objectName)
{
    // Before the first page is there, as on the welcome page.
    if (objectName.isEmpty() || objectName == QLatin1String("welcomePage"))
        return IdleResetViewModel::Page::welcome;
    // An operator setting up or checking the kiosk is not a customer who walked away.
    if (objectName == QLatin1String("configScreen") || objectName == QLatin1String("statusScreen")
        || objectName == QLatin1String("operatorPinPage"))
        return IdleResetViewModel::Page::operatorPage;
    // A name not listed above counts as a customer page, so a new operator page has to be added
    // here or the clock runs on it.
    return IdleResetViewModel::Page::customer;
}

void IdleResetWatcher::setPage(const QString& page)
{
    if (page == _page)
        return;
    _page = page;
    emit pageChanged();
    // Moving between two customer pages gives the same kind twice, which the view model ignores,
    // so the move alone does not restart the wait.
    if (_viewModel)
        _viewModel->setPage(pageKindOf(_page));
}

void IdleResetWatcher::setPaymentRunning(bool running)
{
    if (running == _paymentRunning)
        return;
    _paymentRunning = running;
    emit paymentRunningChanged();
    if (_viewModel)
        _viewModel->setPaymentRunning(_paymentRunning);
}

void IdleResetWatcher::setMultiplier(int multiplier)
{
    if (multiplier == _multiplier)
        return;
    // Kept as given: a 0 stays 0 in the property, while the view model counts it as 1.
    _multiplier = multiplier;
    emit multiplierChanged();
    if (_viewModel)
        _viewModel->setMultiplier(_multiplier);
}

bool IdleResetWatcher::asking() const
{
    return _viewModel && _viewModel->state().phase == IdleResetState::Phase::asking;
}

QString IdleResetWatcher::countdownText() const
{
    // asking() is false without a view model, so the pointer is read only when it is set.
    return asking() ? QString::number(_viewModel->state().secondsLeft) : QString();
}

void IdleResetWatcher::continueSession()
{
    if (_viewModel)
        _viewModel->continueSession();
}

Subscription IdleResetWatcher::subscribe(ProviderContainer& container)
{
    return listenAndTake(container, idleResetViewModelProvider,
                         [this](std::shared_ptr<IdleResetViewModel> viewModel) { _take(std::move(viewModel)); });
}

void IdleResetWatcher::_take(std::shared_ptr<IdleResetViewModel> viewModel)
{
    if (viewModel == _viewModel)
        return;
    QObject::disconnect(_stateConnection);
    QObject::disconnect(_expiredConnection);
    _viewModel = std::move(viewModel);
    if (_viewModel) {
        // The inputs go in before the signals are connected, so the changes they cause are covered
        // by the single contentChanged at the end.
        _viewModel->setPage(pageKindOf(_page));
        _viewModel->setPaymentRunning(_paymentRunning);
        _viewModel->setMultiplier(_multiplier);
        _stateConnection = connect(_viewModel.get(), &IdleResetViewModel::stateChanged, this,
                                   &IdleResetWatcher::contentChanged);
        _expiredConnection = connect(_viewModel.get(), &IdleResetViewModel::sessionExpired, this,
                                     &IdleResetWatcher::_startOver);
    }
    // Also sent when the view model became null, since asking and countdownText then fall back to
    // false and empty.
    emit contentChanged();
}

void IdleResetWatcher::_startOver()
{
    // The same way back as the success view's finish button: pages closed, Portuguese again.
    QQmlEngine* engine = qmlEngine(this);
    if (Navigator* navigator = engine ? Navigator::of(*engine) : nullptr)
        navigator->startOver();
}

}  // namespace zelbo
