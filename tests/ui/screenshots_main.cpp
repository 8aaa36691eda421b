// Pictures of the real pages for the README. Runs as the kiosk does (its home, database, NATS and
// TEF from the environment the demo sets up), walks the customer's pages through the screen-test
// harness, and saves one PNG per page. scripts/screenshots.sh runs it inside the demo environment
// under Xvfb, so the pictures show real OpenGL rendering (blur included) and the demo catalogue.
//
//   zelbo-screenshots --out DIR
#include "app/startup.h"
#include "core/log.h"
#include "core/provider_container.h"
#include "data/services/out_of_service/out_of_service_providers.h"
#include "data/services/tef/tef_providers.h"
#include "domain/fixtures.h"
#include "ui/app/language.h"
#include "ui/app/idle_reset_view_model.h"
#include "ui/app/navigator.h"
#include "ui/cart/view_models/cart_view_model_provider.h"
#include "ui/payment/view_models/payment_effects.h"
#include "ui/payment/view_models/payment_rules.h"
#include "ui/payment/view_models/payment_watcher.h"
#include "ui/products/view_models/product_list_models.h"
#include "ui/shell_harness.h"
#include "utils/local_config.h"

#include <QEventLoop>
#include <QGuiApplication>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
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

// The welcome page and the menu as a customer who tapped "A+" sees them: larger text, high contrast.
bool largerTextHome(ShellHarness& shell)
{
    return home(shell) && shell.click(QStringLiteral("largerTextButton"));
}

bool largerTextProductList(ShellHarness& shell)
{
    return largerTextHome(shell) && shell.click(QStringLiteral("startOrderButton"))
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

// The operator pages, opened as their shortcuts open them.
bool configPage(ShellHarness& shell)
{
    if (!home(shell))
        return false;
    shell.key(Qt::Key_K, Qt::ControlModifier | Qt::AltModifier);
    return shell.waitForPage(QStringLiteral("configScreen")) && shell.waitForItem(QStringLiteral("storeIdFieldInput"));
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

// The payment pages: a cart of the tool's own and the demo's TEF simulator, told what to answer.
zelbo::ProviderContainer* payingContainer = nullptr;
zelbo::Subscription cartHold;

bool shown(ShellHarness& shell, const char* objectName)
{
    QQuickItem* item = shell.find(QString::fromLatin1(objectName));
    return item && zelbo::test::isShown(item);
}

// Tells the demo's TEF simulator how to answer the next payments.
bool tefScenario(const QJsonObject& scenario)
{
    QUrl url = payingContainer->read(zelbo::tefSettingsProvider).baseUrl;
    url.setPath(QStringLiteral("/_scenario"));
    QNetworkAccessManager network;
    QNetworkRequest request(url);
    request.setHeader(QNetworkRequest::ContentTypeHeader, QStringLiteral("application/json"));
    QNetworkReply* reply = network.post(request, QJsonDocument(scenario).toJson(QJsonDocument::Compact));
    QEventLoop loop;
    QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    loop.exec();
    reply->deleteLater();
    return reply->error() == QNetworkReply::NoError;
}

// A payment still waited for on the page ends before the next picture starts another one.
void endRunningPayment(ShellHarness& shell)
{
    ShellHarness::waitUntil(
        [&] { return !shown(shell, "paymentCardView") && !shown(shell, "paymentPixView"); }, 15000);
}

// The cart page with two lines of the demo menu (pictures included), as the customer fills it.
bool cartPage(ShellHarness& shell)
{
    endRunningPayment(shell);
    if (!productList(shell))
        return false;
    auto* model = shell.find(QStringLiteral("productGrid"))->property("model").value<zelbo::ProductGridModel*>();
    if (!model || model->products().size() < 2)
        return false;
    const auto provider = zelbo::cartViewModelProvider(QStringLiteral("pt"));
    cartHold = payingContainer->listen(provider);
    auto cart = payingContainer->read(provider);
    cart->clearCart();
    cart->addItem(zelbo::test::line(QStringLiteral("line-1"), model->products()[0], 2, QStringLiteral("sem cebola")));
    cart->addItem(zelbo::test::line(QStringLiteral("line-2"), model->products()[1], 1));
    shell.singleton<zelbo::Navigator>("Navigator")->openCart();
    return shell.waitForPage(QStringLiteral("cartScreen"));
}

// The payment page over a cart of two lines (38.70), at the method choice.
bool paymentSelection(ShellHarness& shell)
{
    endRunningPayment(shell);
    if (!home(shell))
        return false;
    const auto provider = zelbo::cartViewModelProvider(QStringLiteral("pt"));
    cartHold = payingContainer->listen(provider);
    auto cart = payingContainer->read(provider);
    cart->clearCart();
    cart->addItem(zelbo::test::line(QStringLiteral("line-1"), zelbo::test::burger(), 2, QStringLiteral("sem cebola")));
    cart->addItem(zelbo::test::line(QStringLiteral("line-2"), zelbo::test::productPriced(12.9), 1));
    shell.singleton<zelbo::Navigator>("Navigator")->openPayment(cart->totalPrice(), QStringLiteral("pt"));
    return shell.waitForPage(QStringLiteral("paymentScreen"))
           && shell.waitForItem(QStringLiteral("paymentMethod_credit_card")) != nullptr;
}

// Taps a method with the simulator set to `scenario` and waits until `view` shows.
bool pay(ShellHarness& shell, const char* method, const QJsonObject& scenario, const char* view)
{
    return paymentSelection(shell) && tefScenario(scenario)
           && shell.click(QStringLiteral("paymentMethod_") + QLatin1String(method))
           && ShellHarness::waitUntil([&] { return shown(shell, view); }, 15000);
}

bool cardWaiting(ShellHarness& shell)
{
    return pay(shell, "credit_card", {{"scenario", "approved"}, {"delay", 4}}, "paymentCardView");
}
bool pixWaiting(ShellHarness& shell)
{
    return pay(shell, "pix", {{"scenario", "approved"}, {"delay", 4}}, "paymentPixView");
}
bool paymentSuccess(ShellHarness& shell)
{
    return pay(shell, "credit_card", {{"scenario", "approved"}, {"delay", 0}}, "orderNumberLabel");
}
bool paymentError(ShellHarness& shell)
{
    return pay(shell, "debit_card", {{"scenario", "refused"}, {"message", "SALDO INSUFICIENTE"}, {"delay", 0}},
               "paymentErrorView");
}
// The simulation buttons, as a kiosk started with --show-payment-simulation shows them.
bool paymentSimulation(ShellHarness& shell)
{
    const QString flag = QString::fromLatin1(zelbo::paymentSimulationFlag);
    zelbo::setLocalConfigValue(flag, true);
    const bool opened = paymentSelection(shell);
    zelbo::setLocalConfigValue(flag, false);  // the page keeps the mode it opened with
    return opened && shell.click(QStringLiteral("paymentMethod_credit_card"))
           && ShellHarness::waitUntil([&] { return shown(shell, "simulateSuccessButton"); });
}

// The welcome page of a kiosk taken out of service (the flag is put back at once after the picture).
bool outOfService(ShellHarness& shell)
{
    payingContainer->read(zelbo::outOfServiceProvider)->set(true, zelbo::OutOfServiceSource::statusPage);
    return home(shell) && ShellHarness::waitUntil([&] { return shown(shell, "outOfServiceMessage"); });
}

// The idle reset's question over the menu: a wait of two seconds, for this picture only.
bool idleQuestion(ShellHarness& shell)
{
    zelbo::setLocalConfigValue(QString::fromLatin1(zelbo::idleResetFlag), 2);
    payingContainer->invalidate(zelbo::idleResetViewModelProvider);
    return productList(shell) && ShellHarness::waitUntil([&] { return shown(shell, "idleContinueButton"); }, 10000);
}

// What a picture changed for itself goes back as it was.
void undo(const char* name)
{
    const QString shot = QString::fromLatin1(name);
    if (shot.startsWith(QLatin1String("welcome-out-of-service")))
        payingContainer->read(zelbo::outOfServiceProvider)->set(false, zelbo::OutOfServiceSource::statusPage);
    if (shot.startsWith(QLatin1String("idle-question"))) {
        zelbo::setLocalConfigValue(QString::fromLatin1(zelbo::idleResetFlag), 0);
        payingContainer->invalidate(zelbo::idleResetViewModelProvider);
    }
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
    payingContainer = &container;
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
        // The menu before any payment, so that its floating cart button stays hidden.
        {"welcome", {1080, 1920}, "pt", home},
        {"welcome-en", {1080, 1920}, "en", home},
        {"welcome-es", {1080, 1920}, "es", home},
        {"welcome-landscape", {1920, 1080}, "pt", home},
        {"welcome-landscape-en", {1920, 1080}, "en", home},
        {"welcome-landscape-es", {1920, 1080}, "es", home},
        {"product-list", {1080, 1920}, "pt", productList},
        {"config", {1080, 1920}, "pt", configPage},
        {"status", {1080, 1920}, "pt", statusPage},
        {"product-list-landscape", {1920, 1080}, "pt", productList},
        {"product-list-landscape-en", {1920, 1080}, "en", productList},
        {"product-list-landscape-es", {1920, 1080}, "es", productList},
        {"product-list-en", {1080, 1920}, "en", productList},
        {"product-detail", {1080, 1920}, "pt", productDetail},
        {"product-detail-landscape", {1920, 1080}, "pt", productDetail},
        {"product-list-es", {1080, 1920}, "es", productList},
        {"product-detail-es", {1080, 1920}, "es", productDetail},
        {"welcome-larger-text", {1080, 1920}, "pt", largerTextHome},
        {"welcome-larger-text-landscape", {1920, 1080}, "pt", largerTextHome},
        {"product-list-larger-text", {1080, 1920}, "pt", largerTextProductList},
        {"product-list-larger-text-landscape", {1920, 1080}, "pt", largerTextProductList},
        {"product-list-larger-text-es", {1080, 1920}, "es", largerTextProductList},
        {"product-list-larger-text-en-landscape", {1920, 1080}, "en", largerTextProductList},
        {"payment-selection", {1080, 1920}, "pt", paymentSelection},
        {"payment-card-waiting", {1080, 1920}, "pt", cardWaiting},
        {"payment-pix-waiting", {1080, 1920}, "pt", pixWaiting},
        {"payment-success", {1080, 1920}, "pt", paymentSuccess},
        {"payment-error", {1080, 1920}, "pt", paymentError},
        {"payment-simulation", {1080, 1920}, "pt", paymentSimulation},
        {"cart", {1080, 1920}, "pt", cartPage},
        {"welcome-out-of-service", {1080, 1920}, "pt", outOfService},
        {"welcome-out-of-service-es", {1080, 1920}, "es", outOfService},
        {"welcome-out-of-service-landscape", {1920, 1080}, "en", outOfService},
        {"idle-question", {1080, 1920}, "pt", idleQuestion},
        {"idle-question-landscape", {1920, 1080}, "en", idleQuestion},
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
            undo(shot.name);
            continue;
        }
        const QString path = out + QLatin1Char('/') + QString::fromLatin1(shot.name) + QStringLiteral(".png");
        shell.grab(path);
        zelbo::log::line("Screenshot saved: " + path);
        undo(shot.name);
    }
    endRunningPayment(shell);
    home(shell);
    cartHold = zelbo::Subscription();
    return failed == 0 ? 0 : 1;
}
