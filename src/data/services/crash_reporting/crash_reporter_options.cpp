/*
 * Picks the crash-reporting settings out of the command line, with the environment as the second
 * source for the DSN, and puts them into an options object whose other fields keep their defaults.
 */
#include "data/services/crash_reporting/crash_reporter_options.h"

#include <QRegularExpression>
#include <QtGlobal>

namespace zelbo {

QString sentryDsnFromSettings(const QStringList& args)
{
    // A non-empty argument wins over the environment. An empty one ends the search, and the
    // environment decides.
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

QStringList secretArgumentValues(const QStringList& args)
{
    // "--minio-secret=abc" gives "abc", in any letter case; "--api-key=" gives nothing, since a
    // value needs at least one character.
    static const QRegularExpression secretOption(
        QStringLiteral("^--[-\\w.]*(?:key|secret|token|password)[-\\w.]*=(.+)$"),
        QRegularExpression::CaseInsensitiveOption);
    QStringList values;
    for (const QString& arg : args) {
        const auto match = secretOption.match(arg);
        if (match.hasMatch())
            values << match.captured(1);
    }
    return values;
}

CrashReporterOptions crashReporterOptionsFromSettings(const QStringList& args)
{
    CrashReporterOptions options;
    options.dsn = sentryDsnFromSettings(args);
    options.secrets = secretArgumentValues(args);
    return options;
}

}  // namespace zelbo
