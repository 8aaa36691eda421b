#pragma once
// How the shell's window opens: a 540 x 960 window for development, full screen on a kiosk.

#include <QObject>
#include <QtQml/qqmlregistration.h>

namespace zelbo {

// Window settings read once from the environment: ZELBO_FULLSCREEN=1 opens the shell full screen.
class KioskWindow : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(bool fullScreen READ fullScreen CONSTANT)

public:
    explicit KioskWindow(QObject* parent = nullptr);

    bool fullScreen() const { return _fullScreen; }

private:
    bool _fullScreen;
};

}  // namespace zelbo
