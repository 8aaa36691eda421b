#include "data/services/crash_reporting/crash_reporter_options.h"

#include <QtGlobal>

namespace zelbo {

QString sentryDsnFromSettings(const QStringList& args)
{
    const QLatin1String prefix(kSentryDsnArgumentPrefix);
    for (const QString& arg : args) {
        if (arg.startsWith(prefix)) {
            const QString value = arg.mid(prefix.size()).trimmed();
            if (!value.isEmpty())
                return value;
            break;  // "--sentry-dsn=" alone counts as not given, like "--api-key="
        }
    }
    return qEnvironmentVariable(kSentryDsnEnvironmentVariable).trimmed();
}

CrashReporterOptions crashReporterOptionsFromSettings(const QStringList& args)
{
    CrashReporterOptions options;
    options.dsn = sentryDsnFromSettings(args);
    return options;
}

}  // namespace zelbo
