/*
 * Decides full screen at construction; only the exact value 1 enables it.
 */
#include "ui/app/kiosk_window.h"

#include <QtGlobal>

namespace zelbo {

KioskWindow::KioskWindow(QObject* parent)
    : QObject(parent), _fullScreen(qEnvironmentVariable("ZELBO_FULLSCREEN") == QLatin1String("1"))
{
}

}  // namespace zelbo
