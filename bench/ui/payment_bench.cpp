// The payment page in the real shell, with real peers on 127.0.0.1 (TEF simulator answering at
// once, nats-server with a token, the database in a temporary file with its production settings):
//   1. tap on a method card -> first frame of the waiting view (goal: one frame interval, 16.7 ms);
//   2. TEF approval received -> first frame of the success view with the order number, the order
//      durable and published included (goal: at most 50 ms);
//   3. resident memory after the 20th and after the last of N journeys (goal: within 10 %).
// Offscreen unless QT_QPA_PLATFORM says otherwise.
//
//   payment_bench [journeys=200] [taps=100]
#include "bench_support.h"
#include "core/provider_container.h"
#include "data/services/nats/nats_providers.h"
#include "data/services/tef/tef_providers.h"
#include "domain/fixtures.h"
#include "images/config_database.h"
#include "support/nats_server.h"
#include "tef/tef_test_support.h"
#include "ui/app/navigator.h"
#include "ui/cart/view_models/cart_view_model_provider.h"
#include "ui/payment/view_models/payment_rules.h"
#include "ui/payment/view_models/payment_watcher.h"
#include "ui/shell_harness.h"
#include "core/wait.h"

#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QGuiApplication>
#include <QQuickStyle>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

using namespace zelbo;
using test::ShellHarness;

// Takes the samples by value, so sorting them leaves the caller's vector in its order of
// measurement. An empty set is reported without reaching `ms.back()` or the index arithmetic.
void report(const char* what, std::vector<double> ms, const char* goal)
{
    if (ms.empty()) {
        std::printf("%s: no samples\n", what);
        return;
    }
    std::sort(ms.begin(), ms.end());
    // The sample at index q * n, rounded down and held to the last one, with no interpolation: of
    // 4 samples the median is index 2, the third smallest, and p95 is int(3.8) = 3, the largest.
    auto at = [&](double q) { return ms[std::min(ms.size() - 1, std::size_t(q * ms.size()))]; };
    std::printf("%s, %zu samples (%s)\n  median %.2f ms, p95 %.2f ms, max %.2f ms (goal: %s)\n", what, ms.size(),
                qPrintable(QGuiApplication::platformName()), at(0.5), at(0.95), ms.back(), goal);
}

// Runs the event loop (without the harness's polling sleeps) until `done` holds or 10 s pass.
bool runUntil(QQuickWindow* window, const std::function<bool()>& done)
{
    QEventLoop loop;
    QTimer limit;
    limit.setSingleShot(true);
    QObject::connect(&limit, &QTimer::timeout, &loop, &QEventLoop::quit);
    // The condition is asked again at frame swaps alone, so a state change that draws nothing is
    // noticed at the next swap or when the limit runs out.
    QObject::connect(window, &QQuickWindow::frameSwapped, &loop, [&] {
        if (done())
            loop.quit();
    });
    limit.start(10000);
    // Tested once before the loop starts: if the condition already holds there may be no further
    // swap to end the wait, and a quit() sent before exec() would be lost.
    if (!done())
        loop.exec();
    // Asked afresh, because the loop ends the same way on success and on the time limit.
    return done();
}

}  // namespace

// Tap rounds and journeys run in one shell and one process. Each tap round ends by asking for the
// method cards again and each journey ends on the welcome page, which is where the next one
// begins; a step that fails ends the run with 1, since the following rounds would start from the
// wrong page.
int main(int argc, char* argv[])
{
    // Has to come before the application object, which picks its platform plugin while it is
    // constructed.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    QQuickStyle::setStyle(QStringLiteral("Material"));
    // Text that is not a number reads as 0 and is raised to the minimum. At least 25 journeys
    // ensures that the memory reading after journey 20 is taken and that others follow it.
    const int journeys = argc > 1 ? std::max(25, std::atoi(argv[1])) : 200;
    const int taps = argc > 2 ? std::max(10, std::atoi(argv[2])) : 100;

    // The simulator and the NATS server are declared before the container and the shell, so they
    // are destroyed after them and outlast their clients.
    test::TefSimulator simulator;
    test::NatsServer nats(QStringLiteral("bench-token"));
    nats.start();
    ProviderContainer container;
    test::ConfigDatabase database;
    database.attach(container);
    db::ZelboConfigCompanion row = test::ConfigDatabase::row();
    // Address and token are those of the server started above, and the row is stored before the
    // NATS provider is first listened to.
    row.natsUrl = nats.url();
    row.apiKey = QStringLiteral("bench-token");
    database.store(row);
    container.overrideWith<TefSettings>(tefSettingsProvider, [&simulator](Ref&) {
        return TefSettings{simulator.baseUrl(), QString::fromLatin1(test::TefSimulator::apiKey)};
    });
    // Held until main returns, so the service keeps a listener between pages too.
    Subscription natsHold = container.listen(natsServiceProvider);
    if (!zelbo::waitFor(container.future(initializeNatsProvider))) {
        std::fprintf(stderr, "NATS did not connect\n");
        return 1;
    }

    ShellHarness shell(container);
    if (!shell.start(QSize(1080, 1920))) {
        std::fprintf(stderr, "the shell did not start\n");
        return 1;
    }
    QQuickWindow* window = shell.window();
    auto* navigator = shell.singleton<Navigator>("Navigator");
    // Looks the item up on each call, as views come and go; an item that does not exist counts as
    // not shown.
    const auto shown = [&](const char* name) {
        QQuickItem* item = shell.find(QString::fromLatin1(name));
        return item && test::isShown(item);
    };
    const auto watcher = [&]() {
        QQuickItem* page = shell.find(QStringLiteral("paymentScreen"));
        return page ? page->findChild<PaymentWatcher*>(QStringLiteral("paymentWatcher")) : nullptr;
    };
    const auto openPayment = [&](bool withLines) {
        const auto provider = cartViewModelProvider(QStringLiteral("pt"));
        // Lives until the function returns, so the cart has a listener while it is filled, priced
        // and handed over to the page.
        Subscription hold = container.listen(provider);
        auto cart = container.read(provider);
        if (withLines) {
            cart->addItem(test::line(QStringLiteral("line-1"), test::burger(), 2, QStringLiteral("sem cebola")));
            cart->addItem(test::line(QStringLiteral("line-2"), test::productPriced(12.9), 1));
        }
        // The total is read after the lines are added. Without lines a fixed amount stands in,
        // which is enough for the refused payments of the tap rounds.
        navigator->openPayment(withLines ? cart->totalPrice() : 38.7, QStringLiteral("pt"));
        return shell.waitForPage(QStringLiteral("paymentScreen")) && shell.waitForItem(QStringLiteral("paymentMethod_credit_card"));
    };

    // 1. Tap -> waiting view, over refusals (try again brings the cards back without navigation).
    simulator.setScenario({{"scenario", "refused"}, {"delay", 0.02}});
    std::vector<double> tapMs;
    if (!openPayment(false)) {
        std::fprintf(stderr, "the payment page did not open\n");
        return 1;
    }
    // Ten extra rounds make up for those dropped below: 100 taps run 110 rounds and give 100
    // samples.
    for (int i = 0; i < taps + 10; ++i) {
        QQuickItem* card = shell.waitForItem(QStringLiteral("paymentMethod_credit_card"));
        if (!card || !shell.settle()) {
            std::fprintf(stderr, "tap %d: no method card\n", i);
            return 1;
        }
        QElapsedTimer timer;
        bool framed = false;
        double elapsed = 0;
        // Connected before runUntil adds its own handler, so `framed` is already set when that one
        // asks on the same swap. The flag also keeps later swaps from overwriting the first
        // frame's time.
        QMetaObject::Connection frame = QObject::connect(window, &QQuickWindow::frameSwapped, [&] {
            if (!framed && shown("paymentCardView")) {
                framed = true;
                elapsed = timer.nsecsElapsed() / 1e6;
            }
        });
        // Started just before the click, so handling the input counts towards the figure.
        timer.start();
        shell.click(card);
        runUntil(window, [&] { return framed; });
        // The handler refers to locals of this round while the window lives on, so it must go
        // before the round ends.
        QObject::disconnect(frame);
        if (!framed) {
            std::fprintf(stderr, "no waiting view after a tap\n");
            return 1;
        }
        if (i >= 10)  // the first rounds warm caches (glyphs, components)
            tapMs.push_back(elapsed);
        if (!ShellHarness::waitUntil([&] { return shown("paymentErrorView"); }) || !shell.click(QStringLiteral("tryAgainButton"))) {
            std::fprintf(stderr, "tap %d: no error view to try again from\n", i);
            return 1;
        }
    }
    shell.key(Qt::Key_Escape);
    shell.waitForPage(QStringLiteral("welcomePage"));

    // 2 and 3. Whole payments: approval -> success frame, memory per journey.
    simulator.setScenario({{"scenario", "approved"}, {"delay", 0}});
    std::vector<double> approvalMs;
    long rssAt20 = 0;
    for (int i = 1; i <= journeys; ++i) {
        if (!openPayment(true)) {
            std::fprintf(stderr, "journey %d: the payment page did not open\n", i);
            return 1;
        }
        PaymentWatcher* flow = watcher();
        QElapsedTimer sinceApproval;
        bool approved = false;
        bool framed = false;
        double elapsed = 0;
        QObject::connect(flow, &PaymentWatcher::contentChanged, flow, [&, flow] {
            // The flow says "Criando pedido..." as soon as the approved reply is read.
            if (!approved && flow->statusMessage() == payment_texts::creatingOrder) {
                approved = true;
                sinceApproval.start();
            }
        });
        QMetaObject::Connection frame = QObject::connect(window, &QQuickWindow::frameSwapped, [&] {
            // `approved` is required first because the timer only starts with the approval; until
            // then it has no valid time to give.
            if (approved && !framed && shown("orderNumberLabel")) {
                framed = true;
                elapsed = sinceApproval.nsecsElapsed() / 1e6;
            }
        });
        if (!shell.click(QStringLiteral("paymentMethod_credit_card"))) {
            std::fprintf(stderr, "journey %d: no method card to tap\n", i);
            return 1;
        }
        runUntil(window, [&] { return framed; });
        QObject::disconnect(frame);
        if (!framed) {
            std::fprintf(stderr, "journey %d: no success view with an order number\n", i);
            return 1;
        }
        // The first five journeys are left out as warm-up: 200 journeys give 195 samples.
        if (i > 5)
            approvalMs.push_back(elapsed);
        if (!shell.click(QStringLiteral("finishOrderButton")) || !shell.waitForPage(QStringLiteral("welcomePage"))) {
            std::fprintf(stderr, "journey %d: the finish button did not return to the welcome page\n", i);
            return 1;
        }
        // Read once the welcome page is back, the same state as for the final reading, so the two
        // can be compared.
        if (i == 20)
            rssAt20 = zelbo::bench::residentKiB();
    }
    const long rssAtEnd = zelbo::bench::residentKiB();

    report("tap on a method card to the waiting view's first frame", tapMs, "one frame interval, 16.7 ms");
    report("TEF approval received to the success view's first frame (order stored and published)", approvalMs,
           "50 ms");
    // Growth relative to journey 20: from 200000 to 210000 KiB prints +5.0 %. The lower bound of 1
    // avoids a division by zero if the first reading is 0.
    std::printf("resident memory after journey 20: %ld KiB, after journey %d: %ld KiB (%+.1f %%; goal: within 10 %%)\n",
                rssAt20, journeys, rssAtEnd, 100.0 * (rssAtEnd - rssAt20) / std::max(1L, rssAt20));
    // The goals are only printed: a run that misses them still returns 0.
    return 0;
}
