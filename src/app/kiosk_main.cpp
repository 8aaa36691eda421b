// The kiosk's entry routine: brings the services up in a fixed order, then shows the shell.
#include "app/kiosk_main.h"

#include "app/local_flags.h"
#include "app/startup.h"
#include "core/log.h"
#include "core/log_file.h"
#include "core/provider_container.h"
#include "core/provider_scope.h"
#include "core/wait.h"
#include "data/repositories/order_syncer_providers.h"
#include "data/repositories/payment_journal_providers.h"
#include "data/services/crash_reporting/crash_reporter.h"
#include "data/services/crash_reporting/crash_reporting_application.h"
#include "data/services/crash_reporting/crash_reporting_qml.h"
#include "data/services/crash_reporting/secret_scrubber.h"
#include "data/services/health/health_providers.h"
#include "data/services/health/kiosk_activity.h"
#include "data/services/tef/tef_providers.h"
#include "ui/app/customer_aids.h"
#include "ui/app/language.h"
#include "ui/app/navigator.h"
#include "ui/core/widgets/image_cache_network_factory.h"

#include <QElapsedTimer>
#include <QGuiApplication>
#include <QQmlApplicationEngine>
#include <QQuickStyle>
#include <QQuickWindow>

#include <cstdio>
#include <cstdlib>
#include <vector>

namespace zelbo {
namespace {

constexpr const char* kQuitAfterFirstFrame = "--quit-after-first-frame";

// Hands the pending-order sync and the health reports their NATS service once the first frame is
// shown; the subscriptions live in the entry routine's frame for the whole run.
QCoro::Task<void> wireOrderSyncAfterFirstFrame(zelbo::FirstFrameGate& gate, zelbo::ProviderContainer& container,
                                               zelbo::Subscription& orderSync, zelbo::Subscription& health)
{
    co_await gate;
    orderSync = container.listen(zelbo::orderSyncWiringProvider);
    health = container.listen(zelbo::healthReporterProvider);
}

// The health reports name the kind of page the shell shows and whether audio guidance is on.
void reportPagesToActivity(QQmlApplicationEngine& engine, zelbo::ProviderContainer& container)
{
    std::shared_ptr<zelbo::KioskActivity> activity = container.read(zelbo::kioskActivityProvider);
    if (zelbo::Navigator* navigator = zelbo::Navigator::of(engine))
        QObject::connect(navigator, &zelbo::Navigator::currentPageChanged, activity.get(),
                         [navigator, activity = activity.get()] { activity->setPage(navigator->currentPage()); });
    if (zelbo::CustomerAids* aids = zelbo::CustomerAids::of(engine))
        QObject::connect(aids, &zelbo::CustomerAids::audioGuidanceChanged, activity.get(),
                         [aids, activity = activity.get()] { activity->setAudioGuidance(aids->audioGuidance()); });
}

// Start-up work that the first screen does not need waits on `gate`, which opens once the window has
// shown its first frame (at once when there is no window to wait for).
void startAfterFirstFrame(const QQmlApplicationEngine& engine, zelbo::FirstFrameGate& gate)
{
    auto* window = qobject_cast<QQuickWindow*>(engine.rootObjects().value(0));
    if (!window) {
        gate.open();
        return;
    }
    QObject::connect(window, &QQuickWindow::frameSwapped, window, [&gate]() { gate.open(); },
                     static_cast<Qt::ConnectionType>(Qt::QueuedConnection | Qt::SingleShotConnection));
}

// The start-up measurement leaves once the work its first frame started has ended: a run that
// quits in the middle of it would leave those tasks suspended for good.
QCoro::Task<void> quitOnceStarted(const std::vector<const QCoro::Task<void>*> started)
{
    for (const QCoro::Task<void>* task : started)
        co_await *task;
    QCoreApplication::quit();
}

}  // namespace

void applySceneGraphDefaults()
{
    for (const char* name : {"QSG_ATLAS_WIDTH", "QSG_ATLAS_HEIGHT"}) {
        if (!qEnvironmentVariableIsSet(name))
            qputenv(name, "1024");
    }
}

int runKiosk(int argc, char* argv[], const KioskHooks& hooks)
{
    QElapsedTimer sinceLaunch;
    sinceLaunch.start();
    zelbo::registerPlatformServices();
    // Every console line also goes to a rotated log file under the data folder, secrets filtered
    // as in crash reports, so an operator can read yesterday's lines.
    const zelbo::log::LogFile logFile({.path = zelbo::log::LogFile::defaultPath(),
        .scrub = [scrubber = zelbo::CrashReporter::processSecretScrubber()](std::string text) {
            return scrubber->scrub(std::move(text));
        }});

    // 1. The UI binding, in the form crash reporting instruments (errors reaching the event loop).
    applySceneGraphDefaults();
    zelbo::CrashReportingGuiApplication app(argc, argv);
    QQuickStyle::setStyle(QStringLiteral("Material"));
    const QStringList args = app.arguments().mid(1);
    zelbo::applyLocalFlags(args, QProcessEnvironment::systemEnvironment());

    // 2. The one service container of the process.
    zelbo::ProviderContainer container;

    // 3. The command-line API key, before any service reads the configuration row.
    try {
        zelbo::waitFor(zelbo::applyApiKeyFromArgs(args, container));
    } catch (const std::exception& error) {
        zelbo::log::line(zelbo::log::describe(error));
        return 1;
    }

    // 4. The NATS connection, without being awaited (its start line now, the connection after the
    //    first frame). Orders stored while NATS was away follow every service the entry builds (they
    //    go out after each successful connection and, while connected, on a backoff).
    zelbo::FirstFrameGate afterFirstFrame;
    auto natsStart = zelbo::initializeNatsAtStart(container, &afterFirstFrame);
    zelbo::Subscription orderSync;
    zelbo::Subscription healthReports;
    auto orderSyncStart = wireOrderSyncAfterFirstFrame(afterFirstFrame, container, orderSync, healthReports);

    // 5. The TEF initialisation, the same way.
    auto tefStart = zelbo::initializeTefAtStart(container, &afterFirstFrame);

    // 6. Crash reporting (every transaction recorded), then the screen tree inside its root wrapper,
    //    with the container exposed to every page.
    zelbo::CrashReporter::init(zelbo::crashReporterOptionsFromSettings(args));
    zelbo::CrashReporter::instance().addSecret(container.read(zelbo::tefSettingsProvider).apiKey);
    auto configSecrets = zelbo::shareConfigWithCrashReporting(container);
    // A sale the previous run stopped in the middle of (between the card's approval and its order)
    // is reported now: log, crash-report event, and a line on the status page.
    auto interruptedSale = zelbo::reportInterruptedPayment(container.read(zelbo::paymentJournalProvider),
                                                           container.read(zelbo::appDatabaseProvider));
    zelbo::registerCrashReportingQml();
    // The engine does not own its factory: declared first, it outlives the engine.
    zelbo::ImageCacheNetworkFactory networkFactory;
    QQmlApplicationEngine engine;
    engine.addImportPath(QStringLiteral("qrc:/qt/qml"));
    zelbo::ProviderScope::attach(engine, container);
    engine.setNetworkAccessManagerFactory(&networkFactory);
    // Portuguese texts before the first page is made: every text, and every accessible name bound
    // to one, starts in the language on screen.
    zelbo::Language::apply(QString::fromLatin1(zelbo::Language::defaultCode));
    engine.load(QUrl(QStringLiteral("qrc:/qt/qml/Zelbo/ui/app/ZelboApp.qml")));
    if (engine.rootObjects().isEmpty())
        return 1;
    zelbo::instrumentRootWindow(engine);
    reportPagesToActivity(engine, container);
    startAfterFirstFrame(engine, afterFirstFrame);
    if (hooks.shellLoaded)
        hooks.shellLoaded(engine);

    QCoro::Task<void> leaving;
    if (args.contains(QLatin1String(kQuitAfterFirstFrame))) {
        // Start-up measurements: report launch to first frame and leave.
        auto* window = qobject_cast<QQuickWindow*>(engine.rootObjects().first());
        if (window) {
            QObject::connect(
                window, &QQuickWindow::frameSwapped, &app,
                [&, started = std::vector<const QCoro::Task<void>*>{&natsStart, &orderSyncStart, &tefStart,
                                                                    &configSecrets, &interruptedSale}]() {
                    zelbo::log::line("First frame after " + std::to_string(sinceLaunch.elapsed()) + " ms");
                    // The start-up bench times launch to first frame, not tear-down: it asks to leave at once.
                    if (qEnvironmentVariableIntValue("ZELBO_FAST_EXIT") == 1) {
                        std::fflush(stdout);
                        std::_Exit(0);
                    }
                    leaving = quitOnceStarted(started);
                },
                static_cast<Qt::ConnectionType>(Qt::QueuedConnection | Qt::SingleShotConnection));
        }
    }
    return app.exec();
}

}  // namespace zelbo
