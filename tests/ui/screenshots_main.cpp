// Pictures of the real pages for the README. Runs as the kiosk does (its home, database, NATS and
// TEF from the environment the demo sets up), walks the customer's pages through the screen-test
// harness, and saves one PNG per page. scripts/screenshots.sh runs it inside the demo environment
// under Xvfb, so the pictures show real OpenGL rendering (blur included) and the demo catalogue.
//
//   zelbo-screenshots --out DIR
#include "app/startup.h"
#include "core/log.h"
#include "core/provider_container.h"
#include "ui/app/language.h"
#include "ui/app/navigator.h"
#include "ui/shell_harness.h"

#include <QGuiApplication>
#include <QQuickStyle>

#include <cstdio>
#include <functional>

namespace {

using zelbo::test::ShellHarness;

struct Shot {
    const char* name;
    QSize size;
    const char* language;
    // Brings the shell to the page; false when it could not.
    std::function<bool(ShellHarness&)> open;
};

bool home(ShellHarness& shell)
{
    shell.singleton<zelbo::Navigator>("Navigator")->finishOrder();
    if (!shell.waitForPage(QStringLiteral("welcomePage")))
        return false;
    // The shop's pictures again at the new window size.
    ShellHarness::waitUntil(
        [&] {
            QQuickItem* splash = shell.find(QStringLiteral("splashBackground"));
            QQuickItem* logo = shell.find(QStringLiteral("brandingLogo"));
            return splash && splash->property("shown").toString() == QLatin1String("picture") && logo
                   && logo->isVisible();
        },
        10000);
    return true;
}

bool productList(ShellHarness& shell)
{
    return home(shell) && shell.click(QStringLiteral("startOrderButton"))
           && shell.waitForPage(QStringLiteral("productListScreen"));
}

// The operator pages, opened as their shortcuts open them.
bool configPage(ShellHarness& shell)
{
    if (!home(shell))
        return false;
    shell.key(Qt::Key_K, Qt::ControlModifier | Qt::AltModifier);
    return shell.waitForPage(QStringLiteral("configScreen")) && shell.waitForItem(QStringLiteral("saveButton"));
}

bool statusPage(ShellHarness& shell)
{
    if (!home(shell))
        return false;
    shell.key(Qt::Key_M, Qt::ControlModifier | Qt::AltModifier);
    if (!shell.waitForPage(QStringLiteral("statusScreen")))
        return false;
    // Every check has come back (the API's may take its full five seconds).
    return ShellHarness::waitUntil(
        [&] {
            for (const char* card : {"printerCard", "tefCard", "natsCard", "apiCard", "minioCard"}) {
                QQuickItem* item = shell.find(QString::fromLatin1(card));
                if (!item || item->property("status").toString() == QLatin1String("checking"))
                    return false;
            }
            return true;
        },
        8000);
}

}  // namespace

int main(int argc, char* argv[])
{
    QGuiApplication app(argc, argv);
    QQuickStyle::setStyle(QStringLiteral("Material"));
    const QStringList args = app.arguments();
    const int outIndex = args.indexOf(QStringLiteral("--out"));
    if (outIndex < 0 || outIndex + 1 >= args.size()) {
        std::fprintf(stderr, "usage: zelbo-screenshots --out DIR\n");
        return 2;
    }
    const QString out = args.at(outIndex + 1);

    zelbo::ProviderContainer container;
    auto nats = zelbo::initializeNatsAtStart(container);
    auto tef = zelbo::initializeTefAtStart(container);

    ShellHarness shell(container);
    if (!shell.start(QSize(1080, 1920))) {
        std::fprintf(stderr, "the shell did not start\n");
        return 1;
    }
    // The shop's splash picture from the object store, before the first picture.
    ShellHarness::waitUntil(
        [&] {
            QQuickItem* splash = shell.find(QStringLiteral("splashBackground"));
            return splash && splash->property("shown").toString() == QLatin1String("picture");
        },
        15000);

    const QList<Shot> shots = {
        {"welcome", {1080, 1920}, "pt", home},
        {"welcome-en", {1080, 1920}, "en", home},
        {"welcome-es", {1080, 1920}, "es", home},
        {"welcome-landscape", {1920, 1080}, "pt", home},
        {"product-list", {1080, 1920}, "pt", productList},
        {"config", {1080, 1920}, "pt", configPage},
        {"status", {1080, 1920}, "pt", statusPage},
    };
    int failed = 0;
    for (const Shot& shot : shots) {
        shell.resize(shot.size.width(), shot.size.height());
        const bool opened = shot.open(shell);
        zelbo::Language::apply(QString::fromLatin1(shot.language));
        // Let pictures load and animations end before the picture is taken.
        ShellHarness::waitUntil([] { return false; }, 1500);
        if (!opened) {
            zelbo::log::line(std::string("Screenshot not taken (page did not open): ") + shot.name);
            ++failed;
            continue;
        }
        const QString path = out + QLatin1Char('/') + QString::fromLatin1(shot.name) + QStringLiteral(".png");
        shell.grab(path);
        zelbo::log::line("Screenshot saved: " + path);
    }
    return failed == 0 ? 0 : 1;
}
