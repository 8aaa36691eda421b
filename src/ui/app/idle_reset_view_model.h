#pragma once
// The idle reset: a kiosk left in the middle of an order goes back to the welcome page, in
// Portuguese and with empty carts, for the next customer.

#include "core/provider_container.h"
#include "core/shared_qobject.h"
#include "core/timer_scheduler.h"

#include <QObject>

#include <chrono>
#include <memory>

namespace zelbo {

// Key of the local flag with the wait in seconds (0 or unset: no idle reset).
inline constexpr const char* idleResetFlag = "idle-reset-seconds";

// The wait from the local flag store: 0 when the flag is unset (or not a number of seconds).
int idleResetSecondsSetting();

// Where the idle reset stands.
struct IdleResetState {
    enum class Phase {
        off,        // no wait set: nothing ever happens
        suspended,  // the welcome page, an operator page, or a payment running: no clock runs
        waiting,    // the clock runs towards the question
        asking,     // "Ainda está aí?" shows with its countdown
    };
    Phase phase = Phase::off;
    // Whole seconds left on the question's countdown (asking only; 0 otherwise).
    int secondsLeft = 0;

    friend bool operator==(const IdleResetState&, const IdleResetState&) = default;
};

// The rules of the idle reset, on the container's timers. After `seconds` without activity on a
// customer page (every page but the welcome page and the operator pages) it asks "Ainda está aí?"
// for 20 seconds; any activity, or the question's "Continuar", closes it and starts the wait again.
// At zero every language's cart is emptied and sessionExpired() tells the shell to return to the
// welcome page the way a finished order does. Nothing runs while a payment runs. Both times are
// multiplied by the multiplier (3 for customers who need more time). Lives on the event loop's thread.
class IdleResetViewModel : public QObject {
    Q_OBJECT

public:
    static constexpr std::chrono::seconds questionTime{20};

    // What the screen shows, as far as the idle reset cares.
    enum class Page { welcome, customer, operatorPage };

    // `seconds` 0 (or less) turns the idle reset off. Starts on the welcome page.
    IdleResetViewModel(ProviderContainer& container, int seconds);

    const IdleResetState& state() const { return _state; }
    int seconds() const { return _seconds; }

    void setPage(Page page);
    void setPaymentRunning(bool running);
    // 1 normally; 3 while audio guidance or larger text is on. Values below 1 count as 1. A change
    // starts the current wait again with the new time.
    void setMultiplier(int multiplier);

    // A touch, a mouse press or a key press anywhere: closes the question and starts the wait again.
    void activity();
    // The question's "Continuar" button: the same as any activity.
    void continueSession() { activity(); }

signals:
    void stateChanged();
    // The countdown reached zero: the carts are empty; the shell returns to the welcome page.
    void sessionExpired();

private:
    bool _suspended() const;
    // Applies the inputs: stops, or starts the wait if none was running.
    void _apply();
    void _startWaiting();
    void _ask();
    void _tick();
    void _expire();
    void _publish(IdleResetState next);

    ProviderContainer* _container;
    int _seconds;
    Page _page = Page::welcome;
    bool _paymentRunning = false;
    int _multiplier = 1;
    IdleResetState _state;
    TimerScheduler::Token _timer;
};

// The shell's idle reset, with the wait from the local flag store (read when it is made).
inline const Provider<std::shared_ptr<IdleResetViewModel>> idleResetViewModelProvider{
    "idleResetViewModelProvider",
    [](Ref& ref) { return makeSharedQObject<IdleResetViewModel>(ref.container(), idleResetSecondsSetting()); },
    Lifetime::AutoDispose};

}  // namespace zelbo
