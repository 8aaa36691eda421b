#include "ui/shortcuts/keyboard_shortcut_handler.h"

#include "core/provider_scope.h"
#include "ui/app/navigator.h"

#include <QCoreApplication>
#include <QKeyEvent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>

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
        _open(static_cast<QWindow*>(watched), QString::fromLatin1(Navigator::configRoute));
        return true;
    case Intent::openStatus:
        emit openStatusRequested();
        _open(static_cast<QWindow*>(watched), QString::fromLatin1(Navigator::statusRoute));
        return true;
    }
    return false;
}

void KeyboardShortcutHandler::_open(QWindow* window, const QString& route)
{
    // Through the shell's navigator; without one (no shell yet) nothing opens.
    QQmlEngine* engine = qmlEngine(this);
    Navigator* navigator = engine ? Navigator::of(*engine) : nullptr;
    if (!navigator)
        return;

    // Open modal dialogs of the window step aside for the operator page.
    ParkedDialogs parked{navigator->depth(), {}};
    if (auto* quickWindow = qobject_cast<QQuickWindow*>(window)) {
        const QList<QObject*> objects = quickWindow->contentItem()->findChildren<QObject*>();
        for (QObject* object : objects) {
            if (object->inherits("QQuickPopup") && object->property("opened").toBool()
                && object->property("modal").toBool()) {
                parked.dialogs.append(object);
                object->setProperty("visible", false);
            }
        }
    }
    if (!parked.dialogs.isEmpty()) {
        _parked.append(parked);
        if (!_depthConnection) {
            // Queued: the PIN page closes itself and opens its page in one go, the stack never
            // really returning below the operator page.
            _depthConnection = connect(
                navigator, &Navigator::depthChanged, this, [this, navigator] { _restoreDialogs(navigator->depth()); },
                Qt::QueuedConnection);
        }
    }
    if (_pinGate && _pinGate->required())
        navigator->openOperatorPin(route, _pinGate.get());
    else if (route == QLatin1String(Navigator::configRoute))
        navigator->openConfig();
    else
        navigator->openStatus();
}

void KeyboardShortcutHandler::_restoreDialogs(int depth)
{
    while (!_parked.isEmpty() && depth <= _parked.last().depth) {
        const ParkedDialogs parked = _parked.takeLast();
        for (const QPointer<QObject>& dialog : parked.dialogs) {
            if (dialog)
                QMetaObject::invokeMethod(dialog, "open");
        }
    }
}

}  // namespace zelbo
