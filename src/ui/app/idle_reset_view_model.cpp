/*
 * Turns the shell's inputs into a four-phase state driven by one timer. The setters store an input
 * and call _apply(), which stops the clock or starts it. From there the timer callbacks carry the
 * run: _startWaiting() leads to _ask(), then _tick() once a second, then _expire(), which begins a
 * new wait.
 */
#include "ui/app/idle_reset_view_model.h"

#include "core/log.h"
#include "l10n/app_localizations.h"
#include "ui/cart/view_models/cart_view_model_provider.h"
#include "utils/local_config.h"

#include <QLocale>
#include <QString>

#include <algorithm>

#include <utility>

namespace zelbo {

int idleResetSecondsSetting()
{
    return getConfigValueTyped<int>(QString::fromLatin1(idleResetFlag)).value_or(0);
}

IdleResetViewModel::IdleResetViewModel(ProviderContainer& container, int seconds)
    : _container(&container), _seconds(seconds > 0 ? seconds : 0)
{
    _apply();
}

void IdleResetViewModel::setPage(Page page)
{
    if (page == _page)
        return;
    _page = page;
    _apply();
}

void IdleResetViewModel::setPaymentRunning(bool running)
{
    if (running == _paymentRunning)
        return;
    _paymentRunning = running;
    _apply();
}

void IdleResetViewModel::setMultiplier(int multiplier)
{
    // Clamped before the comparison, so going from 1 to 0 is no change and does not restart the
    // wait.
    multiplier = std::max(1, multiplier);
    if (multiplier == _multiplier)
        return;
    _multiplier = multiplier;
    // While off or suspended the multiplier is only stored; the next wait picks it up.
    if (_state.phase == IdleResetState::Phase::waiting || _state.phase == IdleResetState::Phase::asking)
        _startWaiting();
}

void IdleResetViewModel::activity()
{
    if (_state.phase == IdleResetState::Phase::waiting || _state.phase == IdleResetState::Phase::asking)
        _startWaiting();
}

bool IdleResetViewModel::_suspended() const
{
    return _page != Page::customer || _paymentRunning;
}

void IdleResetViewModel::_apply()
{
    if (_seconds == 0) {
        _timer.cancel();
        _publish({IdleResetState::Phase::off, 0});
    } else if (_suspended()) {
        _timer.cancel();
        _publish({IdleResetState::Phase::suspended, 0});
    } else if (_state.phase != IdleResetState::Phase::waiting && _state.phase != IdleResetState::Phase::asking) {
        // The wait starts in full when a hold ends; time counted before the hold is not carried
        // over.
        _startWaiting();
    }
}

void IdleResetViewModel::_startWaiting()
{
    // With 60 seconds set and a multiplier of 3, the question comes after 180 seconds.
    _timer = _container->timers().schedule(std::chrono::seconds(_seconds) * _multiplier, [this] { _ask(); });
    _publish({IdleResetState::Phase::waiting, 0});
}

void IdleResetViewModel::_ask()
{
    // A multiplier of 3 gives 20 * 3 = 60 one-second ticks.
    _publish({IdleResetState::Phase::asking, static_cast<int>(questionTime.count()) * _multiplier});
    _timer = _container->timers().schedule(std::chrono::seconds(1), [this] { _tick(); });
}

void IdleResetViewModel::_tick()
{
    // From 20 the ticks publish 19 down to 1; the twentieth expires, so asking never shows 0.
    const int left = _state.secondsLeft - 1;
    if (left <= 0) {
        _expire();
        return;
    }
    _publish({IdleResetState::Phase::asking, left});
    _timer = _container->timers().schedule(std::chrono::seconds(1), [this] { _tick(); });
}

void IdleResetViewModel::_expire()
{
    log::line(QStringLiteral("Idle reset: nobody answered, back to the welcome page with empty carts"));
    // Every language's cart that exists: a cart nobody holds any more is already gone.
    for (const QLocale& locale : AppLocalizations::supportedLocales()) {
        const auto cart = cartViewModelProvider(AppLocalizations::languageCodeOf(locale));
        if (_container->exists(cart))
            _container->read(cart)->clearCart();
    }
    // Waiting again until the shell reports the welcome page, so that a shell that cannot get
    // there still asks again rather than staying silent.
    _startWaiting();
    // Emitted after the wait starts, so a slot that reports the welcome page can suspend it; the
    // other order would leave the clock running there.
    emit sessionExpired();
}

void IdleResetViewModel::_publish(IdleResetState next)
{
    // Activity while already waiting restarts the timer but publishes an equal state, so no signal
    // goes out.
    if (next == _state)
        return;
    _state = next;
    emit stateChanged();
}

}  // namespace zelbo
