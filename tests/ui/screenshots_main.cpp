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
#include "ui/products/view_models/product_list_models.h"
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
           && shell.waitForPage(QStringLiteral("productListScreen"))
           && ShellHarness::waitUntil([&] {
                  QQuickItem* grid = shell.find(QStringLiteral("productGrid"));
                  return grid && grid->property("count").toInt() > 0;
              });
}

// The detail of the first product of the menu that has a picture (else the first product).
bool productDetail(ShellHarness& shell)
{
    if (!productList(shell))
        return false;
    auto* model = shell.find(QStringLiteral("productGrid"))->property("model").value<zelbo::ProductGridModel*>();
    if (!model || model->products().empty())
        return false;
    QString id = model->products().front().id();
    for (const zelbo::Product& product : model->products()) {
        if (product.imagePath() && product.canOrder()) {
            id = product.id();
            break;
        }
    }
    return shell.click(QStringLiteral("productCard_") + id) && shell.waitForPage(QStringLiteral("productDetailScreen"));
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
        {"product-list-landscape", {1920, 1080}, "pt", productList},
        {"product-list-en", {1080, 1920}, "en", productList},
        {"product-detail", {1080, 1920}, "pt", productDetail},
        {"product-detail-landscape", {1920, 1080}, "pt", productDetail},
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
