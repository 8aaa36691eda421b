#include "ui/app/enter_presses_buttons.h"

#include <QKeyEvent>
#include <QQuickItem>

namespace zelbo {

EnterPressesButtons::EnterPressesButtons(QObject* parent) : QObject(parent) {}

void EnterPressesButtons::setWindow(QQuickWindow* window)
{
    if (window == _window)
        return;
    if (_window)
        _window->removeEventFilter(this);
    _window = window;
    if (_window)
        _window->installEventFilter(this);
    Q_EMIT windowChanged();
}

bool EnterPressesButtons::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() != QEvent::KeyPress || watched != _window)
        return false;
    auto* key = static_cast<QKeyEvent*>(event);
    if (key->key() != Qt::Key_Return && key->key() != Qt::Key_Enter)
        return false;
    if ((key->modifiers() & ~Qt::KeypadModifier) != Qt::NoModifier || key->isAutoRepeat())
        return false;
    QQuickItem* focused = _window->activeFocusItem();
    if (!focused || !focused->isEnabled() || !focused->inherits("QQuickAbstractButton"))
        return false;
    // The button's own clicked signal: the same as a tap or Space, nothing more.
    QMetaObject::invokeMethod(focused, "clicked");
    return true;
}

}  // namespace zelbo
