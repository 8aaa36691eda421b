#pragma once
// The operator shortcuts: Ctrl+Alt+K asks for the configuration page, Ctrl+Alt+M for the status page,
// from every page of the kiosk, over dialogs and while a text field has the focus.

#include "ui/shortcuts/operator_pin_gate.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <QQmlParserStatus>
#include <QtQml/qqmlregistration.h>

#include <memory>

class QKeyEvent;
class QWindow;

namespace zelbo {

// Watches every key press that reaches a window of the application, before any control sees it, so
// that no focused control and no dialog can swallow the two combinations. Ctrl and Alt must be held,
// Shift and Meta must not be; Num Lock and the keypad flag do not matter. Every press counts,
// auto-repeats included: holding the keys asks for one page per repeat. A recognised press goes no
// further: the page is pushed on the shell's stack through Navigator, behind the PIN page when the
// installation sets an operator PIN. Declared once, in the shell, above its navigator.
//
// Dialogs float above every page, so a dialog open when the keys are pressed is put away while the
// operator page is shown (it would cover the page and hold its input), and shown again, as it was,
// once the stack is back to the page under it.
class KeyboardShortcutHandler : public QObject, public QQmlParserStatus {
    Q_OBJECT
    Q_INTERFACES(QQmlParserStatus)
    QML_ELEMENT
    Q_PROPERTY(bool enabled READ enabled WRITE setEnabled NOTIFY enabledChanged)
    // The process's PIN gate (null outside an engine that carries the service container).
    Q_PROPERTY(zelbo::OperatorPinGate* pinGate READ pinGate NOTIFY pinGateChanged)

public:
    enum class Intent { none, openConfig, openStatus };

    explicit KeyboardShortcutHandler(QObject* parent = nullptr);
    ~KeyboardShortcutHandler() override;

    // What a key press asks for.
    static Intent intentOf(const QKeyEvent& event);

    bool enabled() const { return _enabled; }
    void setEnabled(bool enabled);
    OperatorPinGate* pinGate() const { return _pinGate.get(); }

    void classBegin() override {}
    void componentComplete() override;

signals:
    void enabledChanged();
    void pinGateChanged();
    void openConfigRequested();
    void openStatusRequested();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // Pushes the page of `route` ("config" or "status"), behind the PIN page when a PIN is set.
    void _open(QWindow* window, const QString& route);
    // Shows the dialogs put away for pages that have been closed since.
    void _restoreDialogs(int depth);

    // The dialogs put away when an operator page opened over a stack of `depth` pages.
    struct ParkedDialogs {
        int depth = 0;
        QList<QPointer<QObject>> dialogs;
    };

    bool _enabled = true;
    QList<ParkedDialogs> _parked;
    QMetaObject::Connection _depthConnection;
    std::shared_ptr<OperatorPinGate> _pinGate;
};

}  // namespace zelbo
