// The soak run's kiosk: the kiosk's own entry routine (services, screens, start-up order unchanged)
// plus a customer driver that plays journeys without pause once the first frame is shown. The driver
// finds the screens' items by their object names, as the screen tests do, and taps and types with
// synthesized mouse and key events, so every tap goes through the real pages, view models and
// services.
//
// Environment:
//   ZELBO_SOAK_SEED   the seed of the journeys' choices (the orchestrator gives each start its own)
//   ZELBO_SOAK_PAUSE  milliseconds a customer who walked away leaves the kiosk alone (default 3000)
//
// Each thing the driver does that the orchestrator counts is one line on standard output:
// "SOAK {json}" (journey, pay, approved, declined, walkaway, back-from-payment, stuck...).
#include "app/kiosk_main.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QJsonDocument>
#include <QJsonObject>
#include <QKeyEvent>
#include <QPointer>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>
#include <QTimer>
#include <QtQml/qqmlextensionplugin.h>

#include <cstdio>
#include <functional>
#include <random>

// A statically linked QML plugin has to be imported by the executable. Without this line the
// linker may drop it and the engine would not find the module's types at run time.
Q_IMPORT_QML_PLUGIN(ZelboPlugin)

namespace {

// Walks up the parents because opacity() gives the item's own value: a button at opacity 1 on a
// page faded to 0 is not shown. Null counts as not shown. Position is not looked at; tappable()
// does that.
bool isShown(const QQuickItem* item)
{
    for (const QQuickItem* i = item; i; i = i->parentItem()) {
        if (!i->isVisible() || i->opacity() <= 0)
            return false;
    }
    return item != nullptr;
}

// Adds a parent before its children and goes down the visual tree, not the QObject tree. find()
// depends on this order when it falls back to the first match.
void collect(QQuickItem* item, QList<QQuickItem*>& out)
{
    out.append(item);
    for (QQuickItem* child : item->childItems())
        collect(child, out);
}

// Runs on the kiosk's own GUI thread. Its waits go through QTest::qWait, which processes events,
// so the kiosk goes on working meanwhile. Pages may be destroyed during such a wait, so look items
// up again after it instead of keeping their pointers.
class Driver {
public:
    // The engine is kept by reference and must outlive the driver. The seed fixes the sequence of
    // random numbers, but which choice a number decides also depends on what the kiosk shows at
    // that time.
    Driver(QQmlApplicationEngine& engine, quint32 seed) : _engine(engine), _random(seed) {}

    // Plays journeys until the process ends (it is killed or stopped by the orchestrator).
    void run()
    {
        // value(0) gives null when nothing was loaded, so a missing window is reported and the run
        // ends here instead of failing later.
        _window = qobject_cast<QQuickWindow*>(_engine.rootObjects().value(0));
        if (!_window) {
            report({{"e", "stuck"}, {"at", "no window"}});
            return;
        }
        report({{"e", "driver"}, {"width", _window->width()}, {"height", _window->height()}});
        // Does not return once a window was found. A journey may stop on whatever page it likes,
        // since the next pass first goes back to the welcome page.
        for (;;) {
            if (!toWelcome()) {
                report({{"e", "stuck"}, {"at", currentPage()}, {"step", "back to the welcome page"}});
                // Keeps a kiosk that stays stuck from filling the output with the same line, and
                // lets its events run before the next attempt.
                QTest::qWait(2000);
                continue;
            }
            journey();
        }
    }

private:
    static void report(const QJsonObject& event)
    {
        // Compact JSON has no line breaks, and one inside a text is escaped, so an event stays on
        // one line.
        const QByteArray line = "SOAK " + QJsonDocument(event).toJson(QJsonDocument::Compact) + "\n";
        std::fwrite(line.constData(), 1, size_t(line.size()), stdout);
        // Output to a pipe is buffered in blocks; without the flush the reader would get lines
        // late and lose the last ones when the process is killed.
        std::fflush(stdout);
    }

    // Gives 0 to count - 1, so pick(3) is 0, 1 or 2. The count must be at least 1, which is why
    // callers check a list for being empty before they pick from it.
    int pick(int count) { return std::uniform_int_distribution<int>(0, count - 1)(_random); }
    bool chance(double p) { return std::bernoulli_distribution(p)(_random); }

    // Collects the whole tree anew on each call, since pages come and go. The pointers are good
    // until events are processed again.
    QList<QQuickItem*> items() const
    {
        QList<QQuickItem*> all;
        if (_window)
            collect(_window->contentItem(), all);
        return all;
    }

    // Shown items whose object name starts with prefix, inside the window and enabled.
    QList<QQuickItem*> tappable(const QString& prefix) const
    {
        QList<QQuickItem*> found;
        const QRectF window(0, 0, _window->width(), _window->height());
        for (QQuickItem* item : items()) {
            if (!item->objectName().startsWith(prefix) || !isShown(item) || !item->isEnabled())
                continue;
            // The centre decides, because that is where tap() clicks. In a window 1080 wide, a
            // card at x 1000 with a width of 200 has its centre at 1100 and is left out, though
            // part of it can be seen.
            const QPointF centre = item->mapToScene(QPointF(item->width() / 2, item->height() / 2));
            if (window.contains(centre))
                found.append(item);
        }
        return found;
    }

    // Object names can occur more than once, so a shown item wins over a hidden one that comes
    // earlier in the tree. Without a shown one the first match is returned, so callers that need a
    // visible item test isShown() as well.
    QQuickItem* find(const QString& name) const
    {
        QQuickItem* first = nullptr;
        for (QQuickItem* item : items()) {
            if (item->objectName() != name)
                continue;
            if (isShown(item))
                return item;
            if (!first)
                first = item;
        }
        return first;
    }

    bool shown(const QString& name) const
    {
        QQuickItem* item = find(name);
        return item && isShown(item);
    }

    static bool waitUntil(const std::function<bool()>& condition, int timeoutMs)
    {
        QElapsedTimer timer;
        timer.start();
        // The condition is tested before the time, so it is tried at least once and once more
        // after the last pause. The call can outlast the limit by one pause and the time the
        // condition takes.
        for (;;) {
            if (condition())
                return true;
            if (timer.elapsed() >= timeoutMs)
                return false;
            QTest::qWait(20);
        }
    }

    QQuickItem* navigator() const { return find(QStringLiteral("navigator")); }

    // An empty string stands for no navigator or no page on it and matches none of the page names
    // the driver compares with.
    QString currentPage() const
    {
        QQuickItem* stack = navigator();
        auto* top = stack ? stack->property("currentItem").value<QQuickItem*>() : nullptr;
        return top ? top->objectName() : QString();
    }

    // True when no page transition is running and no popup is half-way. A popup that is visible
    // but not yet opened is still moving, and a tap could miss it; one that is fully open counts
    // as settled.
    bool settled() const
    {
        QQuickItem* stack = navigator();
        if (!stack || stack->property("busy").toBool())
            return false;
        // Popups are QObjects and not items, so they are searched among the QObject children and
        // not in the item tree. The class is matched by name because it belongs to Qt's private
        // headers.
        for (QObject* object : _engine.rootObjects().first()->findChildren<QObject*>()) {
            if (object->inherits("QQuickPopup") && object->property("visible").toBool()
                && !object->property("opened").toBool())
                return false;
        }
        return true;
    }

    bool waitForPage(const QString& page, int timeoutMs = 8000)
    {
        // The name alone is not enough: a stack view makes the new page current while its
        // transition still runs, and a tap at that time could hit a moving page.
        return waitUntil([&] { return currentPage() == page && settled(); }, timeoutMs);
    }

    // Clicks whatever lies at the item's centre, as a finger would. The item must come from a
    // lookup with no wait in between. The pause afterwards lasts 60 to 259 ms.
    void tap(QQuickItem* item)
    {
        const QPointF centre = item->mapToScene(QPointF(item->width() / 2, item->height() / 2));
        QTest::mouseClick(_window, Qt::LeftButton, Qt::NoModifier, centre.toPoint());
        // A customer's finger is not faster than the screen.
        QTest::qWait(60 + pick(200));
    }

    // Looks the item up again on each poll and taps the one from the last successful poll, with no
    // events in between. True means that the tap was made, not that it had an effect; callers wait
    // for the page they expect.
    bool tap(const QString& name, int timeoutMs = 8000)
    {
        QQuickItem* item = nullptr;
        const bool ready = waitUntil(
            [&] {
                item = find(name);
                return item && isShown(item) && item->isEnabled() && settled();
            },
            timeoutMs);
        if (!ready)
            return false;
        tap(item);
        return true;
    }

    // The keys go to the window, which hands them to the focused item, so a text field must be
    // tapped first.
    void type(const QString& text)
    {
        for (const QChar c : text) {
            // ASCII letters and digits have the upper-case character as their key code: 'a' (0x61)
            // becomes 0x41, Qt::Key_A. Others, such as 'ç', get Key_unknown. The character itself
            // travels as the event's text, so its case is kept.
            const int code = c.isLetterOrNumber() && c.unicode() < 0x80 ? c.toUpper().unicode()
                             : c == QLatin1Char(' ')                      ? int(Qt::Key_Space)
                                                                          : int(Qt::Key_unknown);
            QKeyEvent press(QEvent::KeyPress, code, Qt::NoModifier, QString(c));
            QKeyEvent release(QEvent::KeyRelease, code, Qt::NoModifier, QString(c));
            QCoreApplication::sendEvent(_window, &press);
            QCoreApplication::sendEvent(_window, &release);
            QTest::qWait(30);
        }
    }

    void key(Qt::Key k) { QTest::keyClick(_window, k); }

    // Closes pages (back arrow or Escape) until the welcome page is on top; a finished sale's
    // button ends it the way a customer does.
    bool toWelcome()
    {
        for (int attempt = 0; attempt < 40; ++attempt) {
            if (!waitUntil([&] { return settled(); }, 10000))
                return false;
            const QString page = currentPage();
            if (page == QLatin1String("welcomePage"))
                return true;
            // Comes before the general way back, so a finished sale is ended by its own button and
            // not by Escape.
            if (shown(QStringLiteral("finishOrderButton"))) {
                tap(QStringLiteral("finishOrderButton"), 2000);
                continue;
            }
            if (page == QLatin1String("paymentScreen") && shown(QStringLiteral("paymentCardView"))) {
                // A payment still at the pinpad holds the page: wait for its end.
                waitUntil([&] { return !shown(QStringLiteral("paymentCardView")) && !shown(QStringLiteral("paymentPixView")); },
                          240000);
                continue;
            }
            if (chance(0.5) && shown(QStringLiteral("topBarBack")))
                tap(QStringLiteral("topBarBack"), 2000);
            else
                key(Qt::Key_Escape);
            // key() returns without a pause, so this gives the closing a moment to begin;
            // otherwise settled() could still answer for the old state.
            QTest::qWait(100);
        }
        return currentPage() == QLatin1String("welcomePage");
    }

    void stuck(const char* step)
    {
        report({{"e", "stuck"}, {"at", currentPage()}, {"step", step}});
    }

    // One customer, from the welcome page to a paid order, a declined payment or walking away.
    void journey()
    {
        ++_journeys;
        static const char* languages[] = {"pt", "en", "es"};
        QString language = QStringLiteral("pt");
        // Three customers in ten tap a language, and one in three of those taps PT again, so about
        // 20 percent change to another language.
        if (chance(0.3)) {
            language = QString::fromLatin1(languages[pick(3)]);
            tap(QStringLiteral("languageButton_") + language, 3000);
        }
        report({{"e", "journey"}, {"n", _journeys}, {"language", language}});
        if (!tap(QStringLiteral("startOrderButton")) || !waitForPage(QStringLiteral("productListScreen"))) {
            stuck("start");
            return;
        }
        // The cards may arrive after the page. A menu that stays without any is reported as its
        // own event and not as stuck.
        if (!waitUntil([&] { return !tappable(QStringLiteral("productCard_")).isEmpty(); }, 10000)) {
            report({{"e", "empty-menu"}});
            return;
        }
        // One to three products are wanted. The limit of eight tries keeps products that cannot be
        // added from holding the journey for ever.
        const int wanted = 1 + pick(3);
        for (int added = 0, tries = 0; added < wanted && tries < 8; ++tries) {
            browse();
            // Rolled before and after the product, so a round has a chance of about 4 percent (1 -
            // 0.98 * 0.98) to end the journey. The page stays open, and toWelcome() closes it
            // later.
            if (walkAway(0.02))
                return;
            if (openProductAndAdd())
                ++added;
            if (walkAway(0.02))
                return;
        }
        if (!tap(QStringLiteral("cartFab"), 3000) || !waitForPage(QStringLiteral("cartScreen"))) {
            report({{"e", "no-cart"}});
            return;
        }
        editCart();
        // The edits may have removed the last line, and then there is nothing to check out.
        if (shown(QStringLiteral("emptyCartView")))
            return;
        if (walkAway(0.03))
            return;
        // Each round begins on the cart page. A further one follows when the customer came back
        // from the payment page and stayed, or cancelled after a decline and did not leave.
        for (int round = 0; round < 3; ++round) {
            if (!tap(QStringLiteral("checkoutButton")) || !waitForPage(QStringLiteral("paymentScreen"))) {
                stuck("checkout");
                return;
            }
            if (walkAway(0.03))
                return;
            if (chance(0.1)) {
                report({{"e", "back-from-payment"}});
                if (chance(0.5))
                    tap(QStringLiteral("topBarBack"), 3000);
                else
                    key(Qt::Key_Escape);
                if (!waitForPage(QStringLiteral("cartScreen"))) {
                    stuck("back from payment");
                    return;
                }
                if (chance(0.3))
                    return;  // changed their mind
                continue;
            }
            // True ends the journey, whether the payment was approved or the driver got stuck in
            // it; false leaves the error view open for the choices below.
            if (pay())
                return;
            // Declined: try again once in a while, or leave.
            if (chance(0.4) && tap(QStringLiteral("tryAgainButton"), 3000)) {
                // The method can be chosen again once the selection view is back. A second decline
                // falls through to the cancel button.
                if (waitUntil([&] { return shown(QStringLiteral("paymentSelectionView")); }, 5000) && pay())
                    return;
            }
            if (!tap(QStringLiteral("paymentCancelButton"), 3000) || !waitForPage(QStringLiteral("cartScreen")))
                return;
            if (chance(0.5))
                return;
        }
    }

    bool walkAway(double p)
    {
        if (!chance(p))
            return false;
        report({{"e", "walkaway"}, {"at", currentPage()}});
        // Read on each walk-away. If the variable is set but is not a number, Qt gives 0 and there
        // is no pause.
        const int pause = qEnvironmentVariableIsSet("ZELBO_SOAK_PAUSE") ? qEnvironmentVariableIntValue("ZELBO_SOAK_PAUSE")
                                                                        : 3000;
        QTest::qWait(pause);
        return true;
    }

    // A category, all categories, or a search.
    void browse()
    {
        // Out of ten: 0 to 4 a category, 5 and 6 the full list, 7 and 8 a search, and 9 leaves the
        // list as it is.
        const int how = pick(10);
        if (how < 5) {
            const QList<QQuickItem*> categories = tappable(QStringLiteral("category_"));
            if (!categories.isEmpty())
                tap(categories[pick(int(categories.size()))]);
        } else if (how < 7) {
            tap(QStringLiteral("categoryAll"), 1000);
        } else if (how < 9) {
            const QList<QQuickItem*> names = tappable(QStringLiteral("productCardName"));
            if (tap(QStringLiteral("searchField"), 1000)) {
                QString text = names.isEmpty() ? QStringLiteral("x") : names[pick(int(names.size()))]->property("text").toString();
                // Keeps two to four characters, so "Batata" may become "Ba", "Bat" or "Bata".
                text = text.left(2 + pick(3));
                type(text);
                report({{"e", "search"}, {"text", text}});
                QTest::qWait(300);
                if (tappable(QStringLiteral("productCard_")).isEmpty())
                    tap(QStringLiteral("clearSearchButton"), 1000);
            }
        }
        // An empty category or a search that is still in place would leave nothing to choose, so
        // the full list is restored before openProductAndAdd() looks for cards.
        if (tappable(QStringLiteral("productCard_")).isEmpty())
            tap(QStringLiteral("categoryAll"), 1000);
        QTest::qWait(150);
    }

    // True when the add button was tapped and the product list is back. Other endings return
    // false, and journey() then spends another try without counting a product.
    bool openProductAndAdd()
    {
        const QList<QQuickItem*> cards = tappable(QStringLiteral("productCard_"));
        if (cards.isEmpty())
            return false;
        tap(cards[pick(int(cards.size()))]);
        if (!waitForPage(QStringLiteral("productDetailScreen"), 3000))
            return false;  // unavailable, or gone with a catalogue change
        // Zero to three increases, then sometimes one decrease. With no increase before it, the
        // decrease is tapped at the quantity the page opened with.
        for (int i = pick(4); i > 0; --i)
            tap(QStringLiteral("increaseQuantityButton"), 1000);
        if (chance(0.2))
            tap(QStringLiteral("decreaseQuantityButton"), 1000);
        if (chance(0.3) && tap(QStringLiteral("observationsField"), 1000)) {
            static const char* notes[] = {"sem cebola", "bem passado", "sem gelo", "pouco sal", "Extra queijo 2x"};
            type(QString::fromLatin1(notes[pick(5)]));
        }
        if (chance(0.1)) {
            key(Qt::Key_Escape);  // looked, did not take it
            waitForPage(QStringLiteral("productListScreen"));
            return false;
        }
        if (!tap(QStringLiteral("addToCartButton"), 3000))
            return false;
        return waitForPage(QStringLiteral("productListScreen"));
    }

    void editCart()
    {
        // Zero to three edits: half of them add one, three in ten take one off and two in ten
        // remove the line. The buttons are looked up for each edit because the one before may have
        // removed a line.
        for (int edits = pick(4); edits > 0; --edits) {
            const int how = pick(10);
            const QString kind = how < 5 ? QStringLiteral("cartLineIncrement_")
                                 : how < 8 ? QStringLiteral("cartLineDecrement_")
                                           : QStringLiteral("cartLineRemove_");
            const QList<QQuickItem*> buttons = tappable(kind);
            if (!buttons.isEmpty())
                tap(buttons[pick(int(buttons.size()))]);
        }
        if (chance(0.03) && tap(QStringLiteral("clearCartButton"), 1000)) {
            tap(QStringLiteral("clearCartConfirm"), 3000);
            report({{"e", "cleared-cart"}});
        }
        // Lets dialogs and transitions finish before journey() checks whether the cart is empty.
        waitUntil([&] { return settled(); }, 3000);
    }

    // Pays by a random method; true when approved (the sale is finished), false when declined.
    bool pay()
    {
        static const char* methods[] = {"credit_card", "debit_card", "pix"};
        const QString method = QString::fromLatin1(methods[pick(3)]);
        // Read before the method is tapped, while the selection view is still open. If it is
        // missing, the event carries an empty amount.
        const QQuickItem* amount = find(QStringLiteral("paymentTotalAmount"));
        report({{"e", "pay"}, {"method", method}, {"amount", amount ? amount->property("text").toString() : QString()}});
        if (!tap(QStringLiteral("paymentMethod_") + method)) {
            stuck("payment method");
            // Also true without an approval: it stops journey() from treating this as a decline
            // and looking for the retry button. The same holds for the timeout below.
            return true;
        }
        // The kiosk's own reply timeout is 180 s; a reply never given ends in the error view.
        if (!waitUntil([&] { return shown(QStringLiteral("paymentSuccessView")) || shown(QStringLiteral("paymentErrorView")); },
                       240000)) {
            stuck("payment");
            return true;
        }
        if (shown(QStringLiteral("paymentSuccessView"))) {
            // The button may come later than the view, so it is waited for before the order number
            // is read; a number that is not shown is reported as empty.
            waitUntil([&] { return shown(QStringLiteral("finishOrderButton")); }, 5000);
            const QQuickItem* number = find(QStringLiteral("orderNumberLabel"));
            report({{"e", "approved"}, {"method", method},
                  {"order", number && isShown(number) ? number->property("text").toString() : QString()}});
            QTest::qWait(300 + pick(1000));
            tap(QStringLiteral("finishOrderButton"), 3000);
            // The result is not needed, because run() makes sure of the welcome page before the
            // next journey.
            waitForPage(QStringLiteral("welcomePage"));
            return true;
        }
        const QQuickItem* message = find(QStringLiteral("paymentErrorMessage"));
        report({{"e", "declined"}, {"method", method}, {"message", message ? message->property("text").toString() : QString()}});
        return false;
    }

    QQmlApplicationEngine& _engine;
    // Turns null by itself when the window is destroyed, which items() checks before it walks the
    // tree.
    QPointer<QQuickWindow> _window;
    std::mt19937 _random;
    int _journeys = 0;
};

}  // namespace

int main(int argc, char* argv[])
{
    // Gives 0 when the variable is not set, so starts without a seed share the same random
    // sequence.
    const quint32 seed = quint32(qEnvironmentVariableIntValue("ZELBO_SOAK_SEED"));
    // Declared outside the hook, so the driver lives until runKiosk() returns; the lambdas below
    // hold it by reference.
    std::unique_ptr<Driver> driver;
    zelbo::KioskHooks hooks;
    hooks.shellLoaded = [&driver, seed](QQmlApplicationEngine& engine) {
        driver = std::make_unique<Driver>(engine, seed);
        auto* window = qobject_cast<QQuickWindow*>(engine.rootObjects().value(0));
        // run() does not return, so it is started from the event loop by a timer and not from
        // inside the hook, which has to finish for the start-up to go on.
        auto start = [&driver] { QTimer::singleShot(500, [&driver] { driver->run(); }); };
        // frameSwapped comes with every frame and may be sent from the render thread. Single-shot
        // keeps later frames from starting the driver again, and the queued connection brings the
        // call to the window's thread. Without a window the driver starts anyway, and run()
        // reports that.
        if (window)
            QObject::connect(window, &QQuickWindow::frameSwapped, window, start,
                             static_cast<Qt::ConnectionType>(Qt::QueuedConnection | Qt::SingleShotConnection));
        else
            start();
    };
    return zelbo::runKiosk(argc, argv, hooks);
}
