/*
 * Filters one window's key presses and turns Return or Enter on a focused, enabled button into its
 * clicked signal. Other keys and other items are left alone.
 */
#include "ui/app/enter_presses_buttons.h"

#include "ui/app/window_key_watch.h"

#include <QKeyEvent>
#include <QQuickItem>

namespace zelbo {

EnterPressesButtons::EnterPressesButtons(QObject* parent) : QObject(parent) {}

void EnterPressesButtons::setWindow(QQuickWindow* window)
{
    if (watchWindowEvents(this, _window, window))
        Q_EMIT windowChanged();
}

bool EnterPressesButtons::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() != QEvent::KeyPress || watched != _window)
        return false;
    auto* key = static_cast<QKeyEvent*>(event);
    if (key->key() != Qt::Key_Return && key->key() != Qt::Key_Enter)
        return false;
    // A held key repeats its press; skipping the repeats gives one click per press. The keypad's
    // Enter carries the keypad modifier, which is therefore allowed.
    if ((key->modifiers() & ~Qt::KeypadModifier) != Qt::NoModifier || key->isAutoRepeat())
        return false;
    QQuickItem* focused = _window->activeFocusItem();
    if (!focused || !focused->isEnabled() || !focused->inherits("QQuickAbstractButton"))
        return false;
    // The button's own clicked signal: the same as a tap or Space, nothing more.
    QMetaObject::invokeMethod(focused, "clicked");
    // Consumed, so the button does not handle the same press again.
    return true;
}

}  // namespace zelbo
