#include "ui/shortcuts/keyboard_shortcut_handler.h"

#include "core/provider_scope.h"

#include <QCoreApplication>
#include <QKeyEvent>
#include <QQmlEngine>

namespace zelbo {

KeyboardShortcutHandler::KeyboardShortcutHandler(QObject* parent) : QObject(parent)
{
    // On the application: a key press reaches the filter on its way to the window, before the window
    // hands it to the focused control or to a dialog.
    if (QCoreApplication* application = QCoreApplication::instance())
        application->installEventFilter(this);
}

KeyboardShortcutHandler::~KeyboardShortcutHandler()
{
    if (QCoreApplication* application = QCoreApplication::instance())
        application->removeEventFilter(this);
}

void KeyboardShortcutHandler::componentComplete()
{
    if (ProviderContainer* container = ProviderScope::containerFor(this)) {
        _pinGate = container->read(operatorPinGateProvider);
        QQmlEngine::setObjectOwnership(_pinGate.get(), QQmlEngine::CppOwnership);
        emit pinGateChanged();
    }
}

void KeyboardShortcutHandler::setEnabled(bool enabled)
{
    if (enabled == _enabled)
        return;
    _enabled = enabled;
    emit enabledChanged();
}

KeyboardShortcutHandler::Intent KeyboardShortcutHandler::intentOf(const QKeyEvent& event)
{
    if (event.type() != QEvent::KeyPress)
        return Intent::none;
    const Qt::KeyboardModifiers modifiers = event.modifiers();
    if (!(modifiers & Qt::ControlModifier) || !(modifiers & Qt::AltModifier))
        return Intent::none;
    if (modifiers & (Qt::ShiftModifier | Qt::MetaModifier))
        return Intent::none;
    switch (event.key()) {
    case Qt::Key_K:
        return Intent::openConfig;
    case Qt::Key_M:
        return Intent::openStatus;
    default:
        return Intent::none;
    }
}

bool KeyboardShortcutHandler::eventFilter(QObject* watched, QEvent* event)
{
    // The window gets each press once; the items it forwards the press to are skipped, or a press
    // passed up from a control to its parents would count again.
    if (!_enabled || event->type() != QEvent::KeyPress || !watched->isWindowType())
        return false;
    switch (intentOf(*static_cast<QKeyEvent*>(event))) {
    case Intent::none:
        return false;
    case Intent::openConfig:
        emit openConfigRequested();
        return true;
    case Intent::openStatus:
        emit openStatusRequested();
        return true;
    }
    return false;
}

}  // namespace zelbo
