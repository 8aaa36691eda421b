#include "support/test_environment.h"

#include <QLocale>
#include <QStandardPaths>
#include <QtGlobal>
#include <ctime>

namespace zelbo::test {

void pinProcessEnvironment()
{
    // Brazil's clock, without daylight saving since 2019: local-time assertions hold on any machine.
    qputenv("TZ", "America/Sao_Paulo");
    tzset();
    qputenv("LC_ALL", "C.UTF-8");
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // No test talks to the machine's speech service: those that listen put a recording voice in.
    if (qEnvironmentVariableIsEmpty("ZELBO_SPEECH_ENGINE"))
        qputenv("ZELBO_SPEECH_ENGINE", "none");
    QLocale::setDefault(QLocale::c());
    QStandardPaths::setTestModeEnabled(true);
}

}  // namespace zelbo::test
