#pragma once
// What the crash-reporting client needs to start, and where the installation settings come from.

#include <QString>
#include <QStringList>

#include <chrono>

namespace zelbo {

// Start options of the crash-reporting client; the defaults suit a kiosk in service.
struct CrashReporterOptions {
    QString dsn;                  // empty: start without crash reporting
    double tracesSampleRate = 1.0;
    QString release;              // empty: "zelbo-kiosk@" + the build version
    QString environment = QStringLiteral("production");
    QString queueDirectory;       // empty: "crash-reports" under the application's local data folder
    int maxQueuedEnvelopes = 50;
    qint64 maxQueueBytes = 8 * 1024 * 1024;
    qint64 maxEnvelopeBytes = 1024 * 1024;
    std::chrono::milliseconds retryInterval{std::chrono::seconds(30)};
    std::chrono::milliseconds maxRetryInterval{std::chrono::minutes(10)};
    bool installCrashHandler = true;
    QStringList secrets;          // values scrubbed from every event (API keys, store secrets)
};

// Name of the environment variable and command-line option that carry the DSN.
inline constexpr const char* kSentryDsnEnvironmentVariable = "ZELBO_SENTRY_DSN";
inline constexpr const char* kSentryDsnArgumentPrefix = "--sentry-dsn=";

// The DSN from the installation settings: the first non-empty "--sentry-dsn=" argument, else ZELBO_SENTRY_DSN.
QString sentryDsnFromSettings(const QStringList& args);

// The values of secret-looking options ("--api-key=...", "--minio-secret=..."): never to be reported.
QStringList secretArgumentValues(const QStringList& args);

// Options for a kiosk in service: the DSN from the settings, the command line's secrets, the rest at its default.
CrashReporterOptions crashReporterOptionsFromSettings(const QStringList& args);

}  // namespace zelbo
