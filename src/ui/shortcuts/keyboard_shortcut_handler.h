#pragma once
// The operator shortcuts: Ctrl+Alt+K asks for the configuration page, Ctrl+Alt+M for the status page,
// from every page of the kiosk, over dialogs and while a text field has the focus.

#include "ui/shortcuts/operator_pin_gate.h"

#include <QObject>
#include <QQmlParserStatus>
#include <QtQml/qqmlregistration.h>

#include <memory>

class QKeyEvent;

namespace zelbo {

// Watches every key press that reaches a window of the application, before any control sees it, so
// that no focused control and no dialog can swallow the two combinations. Ctrl and Alt must be held,
// Shift and Meta must not be; Num Lock and the keypad flag do not matter. Every press counts,
// auto-repeats included: holding the keys asks for one page per repeat. A recognised press goes no
// further. The shell pushes the pages (through the PIN page when `pinGate.required`).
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
    bool _enabled = true;
    std::shared_ptr<OperatorPinGate> _pinGate;
};

}  // namespace zelbo
