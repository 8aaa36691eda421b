// The payment page in the real shell, paying through the TEF simulator on 127.0.0.1 into a
// temporary database: its five views, back navigation held while a payment is waited for, the
// finished order's return to the welcome page, and the simulated payments behind the local flag.
#include "app/local_flags.h"
#include "data/services/tef/tef_providers.h"
#include "domain/fixtures.h"
#include "images/config_database.h"
#include "support/log_capture.h"
#include "support/wait_for.h"
#include "tef/tef_test_support.h"
#include "ui/app/language.h"
#include "ui/app/navigator.h"
#include "ui/cart/view_models/cart_view_model_provider.h"
#include "ui/payment/view_models/payment_rules.h"
#include "ui/payment/view_models/payment_effects.h"
#include "ui/payment/view_models/payment_rules.h"
#include "ui/payment/view_models/payment_watcher.h"
#include "ui/shell_harness.h"
#include "utils/local_config.h"

#include <gtest/gtest.h>

#include <QColor>
#include <QJsonArray>
#include <QJsonObject>

#include <SQLiteCpp/SQLiteCpp.h>

namespace zelbo {
namespace {

using test::ShellHarness;

// Key of the simulation flag in the local config. That config belongs to the process and not to a
// test, so a value written under this key outlives the test that wrote it.
const QString flag = QString::fromLatin1(paymentSimulationFlag);

// Each test gets its own simulator, container, database and shell, and drives the real pages by
// object name. A typical run fills a cart, opens the payment page, taps a method and waits for the
// view that the simulator's scenario leads to. Scenario, flag and TEF address must be set before
// the step that uses them.
class PaymentScreen : public testing::Test {
protected:
    // Everything the shell will read through the container is put in place here, before a test
    // calls start(): the flag off, the database attached with its configuration row, and the TEF
    // settings pointing at the simulator.
    void SetUp() override
    {
        ASSERT_TRUE(_simulator.isRunning());
        setLocalConfigValue(flag, false);
        _database.attach(_container);
        _database.store(test::ConfigDatabase::row());
        // The lambda looks at _tefUrl each time the settings are built, not once at setup. A test
        // can therefore redirect the payments by setting _tefUrl and then invalidating
        // tefSettingsProvider.
        _container.overrideWith<TefSettings>(tefSettingsProvider, [this](Ref&) {
            return TefSettings{_tefUrl.value_or(_simulator.baseUrl()), QString::fromLatin1(test::TefSimulator::apiKey)};
        });
        // The customer at the pinpad takes a moment, so the waiting views can be looked at.
        _simulator.setScenario({{"scenario", "approved"}, {"delay", 0.4}});
    }
    // The flag and the language are process-wide, so both go back to their usual values, or the
    // next test would start with simulation on or with texts in another language.
    void TearDown() override
    {
        setLocalConfigValue(flag, false);
        Language::apply(QStringLiteral("pt"));
    }

    Navigator* navigator() { return _shell.singleton<Navigator>("Navigator"); }

    // The cart of the language with two lines (2 x 12.90 and 1 x 12.90 = 38.70), held by the test
    // as the cart page below the payment page would hold it.
    std::shared_ptr<CartViewModel> fillCart(const QString& language = QStringLiteral("pt"))
    {
        // The subscription keeps the cart's entry alive while no page listens to it. In a loop,
        // the new subscription is made before the assignment replaces the old one. Nothing is
        // cleared here: lines left from an earlier round stay in the cart.
        _cartHold = _container.listen(cartViewModelProvider(language));
        auto cart = _container.read(cartViewModelProvider(language));
        cart->addItem(test::line(QStringLiteral("line-1"), test::burger(), 2, QStringLiteral("sem cebola")));
        cart->addItem(test::line(QStringLiteral("line-2"), test::productPriced(12.9), 1));
        return cart;
    }

    // Opens the payment page as the cart's checkout button does.
    bool openPayment(double amount, const QString& language = QStringLiteral("pt"))
    {
        // The amount is handed over as given and is not taken from the cart, so a test can open
        // the page for 38.7 or for 10 whatever the cart holds.
        navigator()->openPayment(amount, language);
        return _shell.waitForPage(QStringLiteral("paymentScreen"));
    }

    // Looks once, without waiting, and gives false both for an item that does not exist and for
    // one that is hidden. An expectation of false therefore does not tell the two apart.
    bool shown(const char* objectName)
    {
        QQuickItem* item = _shell.find(QString::fromLatin1(objectName));
        return item && test::isShown(item);
    }
    bool waitShown(const char* objectName)
    {
        // Polls shown() until it holds or the harness's time limit passes; the result is false in
        // the latter case, so callers assert it.
        return ShellHarness::waitUntil([&] { return shown(objectName); });
    }
    bool backEnabled()
    {
        // A missing back arrow counts as disabled, as a tap could not reach it either.
        QQuickItem* back = _shell.find(QStringLiteral("topBarBack"));
        return back && back->isEnabled();
    }

    // Order numbers in the database, oldest first.
    std::vector<QString> storedOrderNumbers()
    {
        auto database = _container.read(appDatabaseProvider);
        // The query is handed to the database and waitFor blocks until its result is there. The
        // numbers are copied into plain strings inside the lambda, so nothing returned depends on
        // the statement or the connection.
        return test::waitFor(database->run([](SQLite::Database& db) {
            std::vector<QString> numbers;
            // Orders created at the same timestamp are told apart by rowid, which keeps the
            // sequence stable when two are stored in quick succession.
            SQLite::Statement query(db, R"(SELECT "order_number" FROM "orders" ORDER BY "created_at", rowid)");
            while (query.executeStep())
                numbers.push_back(QString::fromStdString(query.getColumn(0).getString()));
            return numbers;
        }));
    }
    int paymentRequests()
    {
        int count = 0;
        // Adds 1 for a request whose path is exactly /pagamento and 0 for others, so other calls
        // to the simulator do not disturb the count.
        for (const QJsonValue request : _simulator.requests())
            count += request.toObject()[QStringLiteral("path")].toString() == QLatin1String("/pagamento");
        return count;
    }
    // Live entries of the customer's visit (the payment flow, the carts).
    QStringList visitEntries()
    {
        QStringList out;
        // Matching by the start of the name catches the entries of every language and amount,
        // since the providers are keyed by such arguments.
        for (const std::string& name : _container.entryNames()) {
            const QString entry = QString::fromStdString(name);
            if (entry.startsWith(QLatin1String("paymentViewModelProvider"))
                || entry.startsWith(QLatin1String("cartViewModelProvider")))
                out.append(entry);
        }
        return out;
    }

    // The order of these members matters, because they are destroyed in reverse: the shell goes
    // first, then the cart subscription, and the container they both use after them. The simulator
    // goes last, so its address stays valid for as long as the container can ask for it.
    test::TefSimulator _simulator;
    // Unset means the simulator's own address. A change takes effect once tefSettingsProvider has
    // been invalidated.
    std::optional<QUrl> _tefUrl;
    ProviderContainer _container;
    test::ConfigDatabase _database;
    // Stands in for the cart page's hold on the cart; closing it leaves the pages as the remaining
    // holders.
    Subscription _cartHold;
    ShellHarness _shell{_container};
};

// One shell serves all three languages: each round opens the page from the welcome page and leaves
// it with Escape, so the next round starts from the same place.
TEST_F(PaymentScreen, SelectionShowsTotalPromptAndTheThreeMethodsInEveryLanguage)
{
    ASSERT_TRUE(_shell.start());
    const struct {
        const char* code;
        const char* title;
        const char* prompt;
        const char* credit;
        const char* debit;
    } languages[] = {
        {"pt", "Forma de Pagamento", "Selecione a forma de pagamento", "Cartão de Crédito", "Cartão de Débito"},
        {"es", "Método de Pago", "Selecciona el método de pago", "Tarjeta de Crédito", "Tarjeta de Débito"},
        {"en", "Payment Method", "Select payment method", "Credit Card", "Debit Card"},
    };
    for (const auto& language : languages) {
        SCOPED_TRACE(language.code);
        // The interface language and the language given to the payment page are set separately,
        // and both must change for a round to be consistent.
        Language::apply(QString::fromLatin1(language.code));
        ASSERT_TRUE(openPayment(38.7, QString::fromLatin1(language.code)));
        ASSERT_TRUE(waitShown("paymentSelectionView"));
        const QStringList texts = _shell.visibleTexts();
        // The total reads "R$ 38.70" in all three languages: two decimals and a point, even in
        // Portuguese and Spanish.
        for (const char* text : {language.title, "Total", "R$ 38.70", language.prompt, language.credit,
                                 language.debit, "PIX"})
            EXPECT_TRUE(texts.contains(QString::fromUtf8(text))) << text;
        // The cards in the flow's order, top to bottom, each a button named by its method.
        const char* order[] = {"paymentMethod_credit_card", "paymentMethod_debit_card", "paymentMethod_pix"};
        // Starts below any position on the page, so a first card at y = 0 would still pass; from
        // then on each card's top must lie strictly lower than the one before.
        qreal previous = -1;
        for (const char* card : order) {
            QQuickItem* item = _shell.find(QString::fromLatin1(card));
            ASSERT_TRUE(item) << card;
            const qreal y = item->mapToScene(QPointF()).y();
            EXPECT_GT(y, previous) << card;
            previous = y;
        }
        const auto nodes = _shell.accessibleNodes();
        // A matching name is not enough: the node must also have the button role, or a mere text
        // label with the same words would satisfy the check.
        for (const char* name : {language.credit, language.debit, "PIX"}) {
            EXPECT_TRUE(std::any_of(nodes.begin(), nodes.end(), [&](const test::AccessibleNode& node) {
                return node.role == QAccessible::Button && node.name == QString::fromUtf8(name);
            })) << name;
        }
        // Back works at the selection.
        EXPECT_TRUE(backEnabled());
        _shell.key(Qt::Key_Escape);
        ASSERT_TRUE(_shell.waitForPage(QStringLiteral("welcomePage")));
    }
}

// The checks of the waiting view have to finish within the 0.4 delay chosen in SetUp, before the
// approval replaces the view. Each round then completes the order, so the next one starts at the
// welcome page.
TEST_F(PaymentScreen, WaitingViewShowsTheMethodInstructionAndStatus)
{
    ASSERT_TRUE(_shell.start());
    const struct {
        const char* card;
        const char* view;
        const char* title;
        QString status;
        QColor iconColour;  // invalid: the theme's primary colour
    } cases[] = {
        {"paymentMethod_credit_card", "paymentCardView", "Cartão de Crédito", payment_texts::cardWaiting, {}},
        {"paymentMethod_debit_card", "paymentCardView", "Cartão de Débito", payment_texts::cardWaiting, {}},
        {"paymentMethod_pix", "paymentPixView", "PIX", payment_texts::pixWaiting, QColor(0x32, 0xBC, 0xAD)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.card);
        // Filled again in every round, because an approved payment empties the cart.
        fillCart();
        ASSERT_TRUE(openPayment(38.7));
        ASSERT_TRUE(_shell.click(QString::fromLatin1(c.card)));
        ASSERT_TRUE(waitShown(c.view));
        EXPECT_FALSE(shown("paymentSelectionView"));
        // The status is waited for, while the texts after it are read once from a single snapshot.
        EXPECT_TRUE(_shell.waitForText(c.status));
        const QStringList texts = _shell.visibleTexts();
        EXPECT_TRUE(texts.contains(QString::fromUtf8(c.title)));
        EXPECT_TRUE(texts.contains(QStringLiteral("Siga as instruções na maquininha de cartão")));
        EXPECT_TRUE(shown("paymentProgress"));
        // The card methods leave the colour invalid and skip this check; for PIX the icon must
        // have exactly the colour given in the table.
        if (c.iconColour.isValid()) {
            EXPECT_EQ(_shell.find(QStringLiteral("paymentWaitingIcon"))->property("color").value<QColor>(), c.iconColour);
        }
        // No simulation buttons on a kiosk without the flag.
        EXPECT_TRUE(_shell.findAll(QStringLiteral("simulateSuccessButton")).isEmpty());
        ASSERT_TRUE(waitShown("paymentSuccessView"));
        ASSERT_TRUE(_shell.click(QStringLiteral("finishOrderButton")));
        ASSERT_TRUE(_shell.waitForPage(QStringLiteral("welcomePage")));
    }
}

TEST_F(PaymentScreen, BackIsHeldWhileWaitingAndTheApprovalShowsTheOrderNumber)
{
    ASSERT_TRUE(_shell.start());
    // Longer than the 0.4 from SetUp, so that three attempts to leave and the settling after them
    // all happen while the payment is still pending.
    _simulator.setScenario({{"scenario", "approved"}, {"delay", 1.0}});
    auto cart = fillCart();
    ASSERT_TRUE(openPayment(cart->totalPrice()));
    // Depth 2 is the welcome page with the payment page on top; the same value after the attempts
    // shows that nothing was popped.
    ASSERT_EQ(_shell.depth(), 2);
    ASSERT_TRUE(_shell.click(QStringLiteral("paymentMethod_credit_card")));
    ASSERT_TRUE(waitShown("paymentCardView"));
    // Neither the arrow nor Escape nor the Back key leaves a payment the pinpad is running.
    EXPECT_FALSE(backEnabled());
    _shell.key(Qt::Key_Escape);
    _shell.key(Qt::Key_Back);
    // Goes past the keyboard and the arrow, so the hold must be in the navigation itself and not
    // just in a disabled button.
    navigator()->back();
    // Lets a page change that was wrongly started run to its end; without it the depth could be
    // read too early and hide the failure.
    EXPECT_TRUE(_shell.settle());
    EXPECT_EQ(_shell.depth(), 2);
    EXPECT_EQ(_shell.currentPage(), QStringLiteral("paymentScreen"));

    ASSERT_TRUE(waitShown("paymentSuccessView"));
    const std::vector<QString> orders = storedOrderNumbers();
    // Exactly one order must exist before front() is used, and its number must be the one on the
    // screen with "#" in front.
    ASSERT_EQ(orders.size(), 1u);
    const QStringList texts = _shell.visibleTexts();
    EXPECT_TRUE(texts.contains(QStringLiteral("Pagamento aprovado!")));
    EXPECT_TRUE(texts.contains(QStringLiteral("#") + orders.front()));
    EXPECT_TRUE(texts.contains(QStringLiteral("Obrigado pelo seu pedido!")));
    EXPECT_TRUE(texts.contains(QStringLiteral("Finalizar Pedido")));
    EXPECT_FALSE(shown("simulatedPaymentNotice"));
    EXPECT_TRUE(cart->isEmpty());
    EXPECT_TRUE(backEnabled());
}

TEST_F(PaymentScreen, FinishReturnsToWelcomeInPortugueseAndReleasesTheVisit)
{
    ASSERT_TRUE(_shell.start());
    ASSERT_TRUE(_shell.click(QStringLiteral("languageButton_en")));
    fillCart(QStringLiteral("en"));
    ASSERT_TRUE(openPayment(38.7, QStringLiteral("en")));
    _cartHold.close();  // from here only the pages hold the visit
    ASSERT_TRUE(_shell.click(QStringLiteral("paymentMethod_pix")));
    ASSERT_TRUE(waitShown("paymentSuccessView"));
    EXPECT_TRUE(_shell.visibleTexts().contains(QStringLiteral("Payment approved!")));
    // Shows that the visit does have live entries at this point; without this, the later wait for
    // an empty list could pass without proving anything.
    EXPECT_FALSE(visitEntries().isEmpty());

    ASSERT_TRUE(_shell.click(QStringLiteral("finishOrderButton")));
    ASSERT_TRUE(_shell.waitForPage(QStringLiteral("welcomePage")));
    EXPECT_EQ(_shell.depth(), 1);
    EXPECT_TRUE(_shell.waitForText(QStringLiteral("Bem-vindo")));
    EXPECT_EQ(Language::current(), QStringLiteral("pt"));
    // The entries may go a little after the page has closed, so their release is waited for;
    // whatever remains is printed on failure.
    EXPECT_TRUE(ShellHarness::waitUntil([&] { return visitEntries().isEmpty(); }))
        << visitEntries().join(QStringLiteral(", ")).toStdString();
    // The next customer starts with an empty cart.
    EXPECT_TRUE(_container.read(cartViewModelProvider(QStringLiteral("pt")))->isEmpty());
    // Reading a cart that has no live entry builds a new one, so both reads come after the check
    // that the old entries are gone.
    EXPECT_TRUE(_container.read(cartViewModelProvider(QStringLiteral("en")))->isEmpty());
}

// Each case fails twice, once to try again and once to cancel, with the same scenario in force. No
// case may store an order or change the cart.
TEST_F(PaymentScreen, EveryFailureShowsTheDeclinedHeadingAndTheFlowsOwnText)
{
    ASSERT_TRUE(_shell.start());
    const struct {
        const char* name;
        QJsonObject scenario;
        std::optional<QUrl> tefUrl;
        QString message;
    } cases[] = {
        {"refused", {{"scenario", "refused"}, {"message", "SALDO INSUFICIENTE"}}, {}, QStringLiteral("SALDO INSUFICIENTE")},
        {"service says no", {{"scenario", "failed"}, {"message", "Cartao removido"}}, {}, QStringLiteral("Cartao removido")},
        {"busy", {{"scenario", "busy"}}, {}, payment_texts::busy},
        {"unreachable", {{"scenario", "approved"}},
         QUrl(QStringLiteral("http://127.0.0.1:%1").arg(test::closedPort())), payment_texts::unreachable},
        {"invalid reply", {{"scenario", "no-tef"}}, {}, payment_texts::invalidReply},
    };
    // The heading in the customer's language, the reason as the flow gives it (Portuguese).
    Language::apply(QStringLiteral("en"));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The table is const, so the delay is added to a copy. With 0 the failure comes without a
        // simulated wait at the pinpad.
        QJsonObject scenario = c.scenario;
        scenario[QStringLiteral("delay")] = 0;
        _simulator.setScenario(scenario);
        // Set before the invalidation, which makes the settings be built again from it. A case
        // without an address also undoes the previous one: "invalid reply" goes back to the
        // simulator after "unreachable" pointed at a closed port.
        _tefUrl = c.tefUrl;
        _container.invalidate(tefSettingsProvider);
        auto cart = fillCart(QStringLiteral("en"));
        // Three units, 2 of the first line and 1 of the second, to be compared after the
        // cancellation.
        const qint64 units = cart->totalItems();
        ASSERT_TRUE(openPayment(38.7, QStringLiteral("en")));
        ASSERT_TRUE(_shell.click(QStringLiteral("paymentMethod_debit_card")));
        ASSERT_TRUE(waitShown("paymentErrorView"));
        const QStringList texts = _shell.visibleTexts();
        EXPECT_TRUE(texts.contains(QStringLiteral("Payment declined")));
        EXPECT_TRUE(texts.contains(c.message)) << texts.join(QStringLiteral(" | ")).toStdString();
        EXPECT_TRUE(texts.contains(QStringLiteral("Cancel")));
        EXPECT_TRUE(texts.contains(QStringLiteral("Try Again")));
        EXPECT_TRUE(backEnabled());

        // Try again: the methods with the same total.
        ASSERT_TRUE(_shell.click(QStringLiteral("tryAgainButton")));
        ASSERT_TRUE(waitShown("paymentSelectionView"));
        EXPECT_TRUE(_shell.visibleTexts().contains(QStringLiteral("R$ 38.70")));

        // Fail again, then Cancel: back below the payment page with the cart as it was.
        ASSERT_TRUE(_shell.click(QStringLiteral("paymentMethod_credit_card")));
        ASSERT_TRUE(waitShown("paymentErrorView"));
        ASSERT_TRUE(_shell.click(QStringLiteral("paymentCancelButton")));
        ASSERT_TRUE(_shell.waitForPage(QStringLiteral("welcomePage")));
        EXPECT_EQ(cart->totalItems(), units);
        EXPECT_DOUBLE_EQ(cart->totalPrice(), 38.7);
        // The failed payments left the lines in place. Without clearing them, the next fillCart
        // would add to a cart that is not empty, and its total could no longer be relied on to be
        // 38.7.
        cart->clearCart();
    }
    EXPECT_TRUE(storedOrderNumbers().empty());
}

TEST_F(PaymentScreen, ReopenedAtOnceStartsAtTheMethodChoice)
{
    // Cancel and check out again before the closed page is gone: the flow of the same amount and
    // language must not come back with the old page's error or approval.
    ASSERT_TRUE(_shell.start());
    const struct {
        const char* name;
        QJsonObject scenario;
        const char* endView;
        std::function<void(Navigator*)> leave;
    } cases[] = {
        {"error, cancel", {{"scenario", "refused"}, {"delay", 0}}, "paymentErrorView", [](Navigator* n) { n->back(); }},
        {"approved, finish", {{"scenario", "approved"}, {"delay", 0}}, "paymentSuccessView",
         [](Navigator* n) { n->finishOrder(); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        _simulator.setScenario(c.scenario);
        fillCart();
        ASSERT_TRUE(openPayment(38.7));
        ASSERT_TRUE(_shell.click(QStringLiteral("paymentMethod_credit_card")));
        ASSERT_TRUE(waitShown(c.endView));
        // Leaving and reopening follow each other with no wait between them. Settling here would
        // give the old page time to disappear, and the test would no longer cover the overlap it
        // is about.
        c.leave(navigator());
        navigator()->openPayment(38.7, QStringLiteral("pt"));
        ASSERT_TRUE(_shell.waitForPage(QStringLiteral("paymentScreen")));
        EXPECT_TRUE(waitShown("paymentSelectionView"));
        // Checked once the method choice is showing, so the old result must not be drawn along
        // with it.
        EXPECT_FALSE(shown(c.endView));
        _shell.key(Qt::Key_Escape);
        ASSERT_TRUE(_shell.waitForPage(QStringLiteral("welcomePage")));
    }
}

TEST_F(PaymentScreen, ApprovalWithoutARecordedOrderShowsNoNumber)
{
    ASSERT_TRUE(_shell.start());
    _simulator.setScenario({{"scenario", "approved"}, {"delay", 0}});
    // An empty cart: the payment is approved but there is nothing to record.
    ASSERT_TRUE(openPayment(10));
    ASSERT_TRUE(_shell.click(QStringLiteral("paymentMethod_credit_card")));
    ASSERT_TRUE(waitShown("paymentSuccessView"));
    EXPECT_TRUE(_shell.visibleTexts().contains(QStringLiteral("Pagamento aprovado!")));
    // Neither the number nor the notice appears: the first needs a recorded order, the second a
    // simulated payment, and this was a real payment with nothing to record.
    EXPECT_FALSE(shown("orderNumberLabel"));
    EXPECT_FALSE(shown("simulatedPaymentNotice"));
    EXPECT_TRUE(storedOrderNumbers().empty());
}

// The flag must hold a bool that is true; values that merely look true, such as the text "true" or
// the number 1, leave the buttons out.
TEST_F(PaymentScreen, SimulationButtonsOnlyWhenTheFlagIsExactlyTrue)
{
    ASSERT_TRUE(_shell.start());
    _simulator.setScenario({{"scenario", "approved"}, {"delay", 0.3}});
    const struct {
        const char* name;
        std::optional<std::any> value;
        bool buttons;
    } cases[] = {
        {"empty value", std::nullopt, false},
        {"false", std::any(false), false},
        {"text true", std::any(std::string("true")), false},
        {"number 1", std::any(1), false},
        {"true", std::any(true), true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The "empty value" case has no value in the table and stores an empty std::any: the key
        // is set but holds nothing. The flag is written before the page opens.
        setLocalConfigValue(flag, c.value.value_or(std::any()));
        fillCart();
        ASSERT_TRUE(openPayment(38.7));
        ASSERT_TRUE(_shell.click(QStringLiteral("paymentMethod_credit_card")));
        ASSERT_TRUE(waitShown("paymentCardView"));
        EXPECT_EQ(shown("simulateSuccessButton"), c.buttons);
        EXPECT_EQ(shown("simulateErrorButton"), c.buttons);
        // With the buttons, the tap ends the wait. Without them, the simulator's approval does so
        // after the 0.3 delay, so all cases meet again at the success view.
        if (c.buttons) {
            EXPECT_TRUE(_shell.visibleTexts().contains(QStringLiteral("Simular Sucesso")));
            ASSERT_TRUE(_shell.click(QStringLiteral("simulateSuccessButton")));
        }
        ASSERT_TRUE(waitShown("paymentSuccessView"));
        ASSERT_TRUE(_shell.click(QStringLiteral("finishOrderButton")));
        ASSERT_TRUE(_shell.waitForPage(QStringLiteral("welcomePage")));
    }
}

TEST_F(PaymentScreen, SimulatedPaymentNeverReachesTheTefServiceTheOrdersOrTheCart)
{
    ASSERT_TRUE(_shell.start());
    // Must precede openPayment, as the page is to be opened with simulation already on.
    setLocalConfigValue(flag, true);
    auto cart = fillCart();
    ASSERT_TRUE(openPayment(38.7));

    // Error first: refused with its own text, then try again.
    ASSERT_TRUE(_shell.click(QStringLiteral("paymentMethod_pix")));
    ASSERT_TRUE(waitShown("paymentPixView"));
    EXPECT_TRUE(_shell.visibleTexts().contains(payment_texts::pixWaiting));
    EXPECT_FALSE(backEnabled());  // it looks and behaves like a real wait
    ASSERT_TRUE(_shell.click(QStringLiteral("simulateErrorButton")));
    ASSERT_TRUE(waitShown("paymentErrorView"));
    EXPECT_TRUE(_shell.visibleTexts().contains(QStringLiteral("Pagamento recusado")));
    EXPECT_TRUE(_shell.visibleTexts().contains(payment_texts::simulatedRefusal));
    ASSERT_TRUE(_shell.click(QStringLiteral("tryAgainButton")));
    ASSERT_TRUE(waitShown("paymentSelectionView"));

    // Then success: no order number, the notice that nothing was recorded.
    ASSERT_TRUE(_shell.click(QStringLiteral("paymentMethod_credit_card")));
    ASSERT_TRUE(waitShown("paymentCardView"));
    ASSERT_TRUE(_shell.click(QStringLiteral("simulateSuccessButton")));
    ASSERT_TRUE(waitShown("paymentSuccessView"));
    EXPECT_FALSE(shown("orderNumberLabel"));
    EXPECT_TRUE(shown("simulatedPaymentNotice"));
    EXPECT_TRUE(_shell.visibleTexts().contains(QStringLiteral("Pagamento simulado: nada foi cobrado, registrado ou impresso")));

    // Covers both simulated payments above, the refused and the successful one: neither sent a
    // payment request.
    EXPECT_EQ(paymentRequests(), 0);
    EXPECT_TRUE(storedOrderNumbers().empty());
    // Unlike after a real approval, the cart keeps its 2 + 1 units and its total of 38.7.
    EXPECT_EQ(cart->totalItems(), 3);
    EXPECT_DOUBLE_EQ(cart->totalPrice(), 38.7);
}

TEST_F(PaymentScreen, SimulationButtonsNeverEndARealPayment)
{
    // Driven from C++: the watcher of a page opened without the flag ignores the buttons' calls.
    ASSERT_TRUE(_shell.start());
    // Created before the buttons' calls so that the message they log is captured.
    test::LogCapture log;
    _simulator.setScenario({{"scenario", "approved"}, {"delay", 0.5}});
    fillCart();
    ASSERT_TRUE(openPayment(38.7));
    // The watcher is not a visual item, so it is looked up by object name among the page's
    // children. The cast gives null if the name belongs to another type, which the assertion below
    // catches.
    auto* watcher = qobject_cast<PaymentWatcher*>(_shell.find(QStringLiteral("paymentScreen"))
                                                      ->findChild<QObject*>(QStringLiteral("paymentWatcher")));
    ASSERT_TRUE(watcher);
    ASSERT_TRUE(_shell.click(QStringLiteral("paymentMethod_credit_card")));
    ASSERT_TRUE(waitShown("paymentCardView"));
    // Both calls fall within the 0.5 delay, while a real payment is pending; that is the moment
    // when they could do harm.
    watcher->simulateSuccess();
    watcher->simulateError();
    EXPECT_TRUE(watcher->isProcessing());
    EXPECT_FALSE(watcher->simulated());
    ASSERT_TRUE(waitShown("paymentSuccessView"));
    // The real payment runs to its normal end despite the calls, with a number on the watcher and
    // one stored order.
    EXPECT_TRUE(watcher->hasOrderNumber());
    EXPECT_EQ(storedOrderNumbers().size(), 1u);
    EXPECT_TRUE(log.contains("⚠️  Simulated success ignored: no simulated payment is waiting"));
}

// Needs no shell or container: it applies arguments and environment to the local config and reads
// the flag back. For example, the option together with "0" in the environment gives true, while
// "yes please" alone changes nothing.
TEST(LocalFlags, PaymentSimulationFromTheCommandLineOrTheEnvironment)
{
    const struct {
        const char* name;
        QStringList args;
        const char* environment;  // nullptr: unset
        std::optional<bool> flag;  // nullopt: left unset
    } cases[] = {
        {"nothing", {}, nullptr, std::nullopt},
        {"option", {QStringLiteral("--show-payment-simulation")}, nullptr, true},
        {"env 1", {}, "1", true},
        {"env true", {}, "TRUE", true},
        {"env 0", {}, "0", false},
        {"env false", {}, "false", false},
        {"env garbage", {}, "yes please", std::nullopt},
        {"option wins", {QStringLiteral("--show-payment-simulation")}, "0", true},
        {"other options", {QStringLiteral("--api-key=abc")}, nullptr, std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A marker of another type than bool. If it is still there afterwards, the flag was left
        // alone, which a starting value of false could not tell from a written false.
        setLocalConfigValue(flag, std::string("untouched"));
        QProcessEnvironment environment;
        if (c.environment)
            environment.insert(QStringLiteral("ZELBO_SHOW_PAYMENT_SIMULATION"), QString::fromLatin1(c.environment));
        applyLocalFlags(c.args, environment);
        const std::optional<std::any> stored = getConfigValue(flag);
        ASSERT_TRUE(stored);
        if (c.flag) {
            // The type is asserted first because any_cast throws when the stored type differs.
            ASSERT_EQ(stored->type(), typeid(bool));
            EXPECT_EQ(std::any_cast<bool>(*stored), *c.flag);
        } else {
            EXPECT_EQ(stored->type(), typeid(std::string));
        }
        // Comparing an unset optional with true gives false, so the cases that leave the marker
        // text in place also expect simulation to be off.
        EXPECT_EQ(paymentSimulationEnabled(), c.flag == true);
    }
    // This test has no fixture to clean up after it, so it turns the flag off itself for the tests
    // that follow in the same process.
    setLocalConfigValue(flag, false);
}

}  // namespace
}  // namespace zelbo
