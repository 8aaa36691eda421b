#pragma once
// Enter and Return press the focused button, as Space does: a customer using a keyboard or a
// switch device expects either key to work.

#include <QObject>
#include <QPointer>
#include <QQuickWindow>
#include <QtQml/qqmlregistration.h>

namespace zelbo {

// `EnterPressesButtons { window: app }` in the shell: watches the window's key presses and, when a
// button has the focus, turns Enter and Return into a press of it. Text fields keep their keys.
class EnterPressesButtons : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QQuickWindow* window READ window WRITE setWindow NOTIFY windowChanged)

public:
    explicit EnterPressesButtons(QObject* parent = nullptr);

    QQuickWindow* window() const { return _window; }
    void setWindow(QQuickWindow* window);

signals:
    void windowChanged();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QPointer<QQuickWindow> _window;
};

}  // namespace zelbo
