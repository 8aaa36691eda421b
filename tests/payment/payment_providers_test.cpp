// The cart and payment entries: one per key, shared while observed, fresh after they were dropped.
#include "core/wait.h"
#include "data/database/database_providers.h"
#include "data/repositories/payment_journal_providers.h"
#include "data/services/tef/tef_providers.h"
#include "domain/fixtures.h"
#include "payment/payment_fixture.h"
#include "ui/cart/view_models/cart_view_model_provider.h"
#include "ui/payment/view_models/payment_view_model_provider.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

namespace zelbo {
namespace {

using test::line;
using test::productPriced;

TEST(CartEntry, OneCartPerLanguageEmptyAgainAfterTheLastObserver)
{
    ProviderContainer container;
    const auto pt = cartViewModelProvider(QStringLiteral("pt"));
    // Two subscriptions to one key stand for two screens open at the same time.
    auto list = container.listen(pt);
    auto detail = container.listen(pt);
    const auto cart = container.read(pt);
    cart->addItem(line("a", productPriced(5.0), 2));

    EXPECT_EQ(container.read(pt), cart) << "every screen of the same language reaches the same cart";
    EXPECT_EQ(cart->languageCode(), "pt");
    const auto es = cartViewModelProvider(QStringLiteral("es"));
    auto spanish = container.listen(es);
    EXPECT_NE(container.read(es), cart);
    EXPECT_TRUE(container.read(es)->isEmpty());

    list.close();
    // Lets the event loop run once, so that a removal triggered by the first close would have
    // happened before the next check.
    QTest::qWait(0);
    EXPECT_TRUE(container.exists(pt)) << "still observed by the other screen";
    detail.close();
    // The entry goes some time after the last subscription closes, not inside close(), hence the
    // wait.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !container.exists(pt); }, 1000));

    auto again = container.listen(pt);
    // The item added through the first cart is gone, which shows a new cart was built; the Spanish
    // one survives because its subscription is still open.
    EXPECT_TRUE(container.read(pt)->isEmpty());
    EXPECT_TRUE(container.exists(es));
}

class PaymentEntry : public test::PaymentFixture {};

// The key is the pair of amount and language: changing either gives another flow, and repeating
// both gives the same one while it is held.
TEST_F(PaymentEntry, OneFlowPerAmountAndLanguageOverTheCartOfThatLanguage)
{
    const auto spanishCart = cart(QStringLiteral("es"));
    spanishCart->addItem(line("a", productPriced(38.7), 1));
    const test::Flow spanish = flow(38.7, QStringLiteral("es"));
    const test::Flow portuguese = flow(38.7, QStringLiteral("pt"));
    const test::Flow other = flow(10.0, QStringLiteral("es"));

    EXPECT_EQ(flow(38.7, QStringLiteral("es")).vm, spanish.vm);
    EXPECT_NE(portuguese.vm, spanish.vm);
    EXPECT_NE(other.vm, spanish.vm);
    EXPECT_EQ(spanish->amount(), 38.7);
    EXPECT_EQ(spanish->languageCode(), "es");
    EXPECT_EQ(spanish->state(), PaymentState(PaymentIdle{}));

    spanish->selectPaymentMethod(PaymentMethod::offered().first());
    waitForEnd(spanish);
    ASSERT_EQ(recorded.size(), 1u);
    // The recorded lines still hold the item although the cart is empty by now, so the order does
    // not depend on the cart's later content.
    EXPECT_EQ(recorded[0].lines, QList<CartItem>{line("a", productPriced(38.7), 1)});
    EXPECT_TRUE(spanishCart->isEmpty());
}

// Only the inputs are replaced here: the database, the configuration and the TEF client. What
// happens after the approval runs through the real entries, up to a row in the orders table.
TEST_F(PaymentEntry, RealEffectsRecordTheOrderAndEmptyTheCart)
{
    // The real rule of the effects entry, not the fixture's fakes, over a database of the test's own.
    QTemporaryDir folder;
    // Declared after the folder and before the container, so the container goes first and the
    // folder last. The same instance is counted at the end.
    auto database = std::make_shared<db::AppDatabase>(folder.filePath("zelbo.db"));
    ProviderContainer plain;
    plain.overrideWith<std::shared_ptr<db::AppDatabase>>(appDatabaseProvider, [database](Ref&) { return database; });
    plain.overrideWith<std::optional<db::ZelboConfigData>>(zelboConfigProvider, [](Ref) -> QCoro::Task<std::optional<db::ZelboConfigData>> {
        co_return test::kioskConfig();
    });
    const QUrl url = simulator.baseUrl();
    plain.overrideWith<std::shared_ptr<TefClient>>(tefClientProvider, [url](Ref) -> QCoro::Task<std::shared_ptr<TefClient>> {
        co_return std::make_shared<TefClient>(url, QString::fromLatin1(test::TefSimulator::apiKey));
    });
    // Keeps the cart entry observed for the whole test; without it the entry could be dropped, and
    // the item with it, before the payment reads the cart.
    Subscription cartScreen = plain.listen(cartViewModelProvider(QStringLiteral("pt")));
    plain.read(cartViewModelProvider(QStringLiteral("pt")))->addItem(line("a", productPriced(10.0), 1));
    const auto provider = paymentViewModelProvider({10.0, QStringLiteral("pt")});
    Subscription screen = plain.listen(provider);
    const auto payment = plain.read(provider);

    payment->selectPaymentMethod(PaymentMethod::offered().last());
    // An error ends the wait too, so a failed payment is reported by the next line at once instead
    // of after ten seconds.
    ASSERT_TRUE(QTest::qWaitFor([&] { return payment->isSuccess() || payment->isError(); }, 10'000));
    ASSERT_TRUE(payment->isSuccess());
    const auto success = std::get<PaymentSuccess>(payment->state());
    ASSERT_TRUE(success.orderNumber.has_value());
    EXPECT_TRUE(plain.read(cartViewModelProvider(QStringLiteral("pt")))->isEmpty());
    auto countOrders = database->run([](SQLite::Database& sql) {
        return sql.execAndGet(R"(SELECT COUNT(*) FROM "orders")").getInt();
    });
    EXPECT_EQ(zelbo::waitFor(std::move(countOrders)), 1);
}

// HOME set to a folder of the test's own (and no XDG folder settings) while it lives: the
// well-known folders, the documents folder included, follow it.
class HomeFolder {
public:
    explicit HomeFolder(const QString& home)
    {
        for (const char* name : {"HOME", "XDG_DOCUMENTS_DIR", "XDG_CONFIG_HOME"}) {
            // Reads the old value before unsetting it. The flag is kept because qgetenv returns an
            // empty array both for an unset variable and for an empty one.
            _saved.push_back({name, qEnvironmentVariableIsSet(name), qgetenv(name)});
            qunsetenv(name);
        }
        qputenv("HOME", home.toLocal8Bit());
    }
    // Puts back each variable as it was, and removes those that were not set before.
    ~HomeFolder()
    {
        for (const auto& [name, set, value] : _saved) {
            if (set)
                qputenv(name, value);
            else
                qunsetenv(name);
        }
    }

private:
    std::vector<std::tuple<const char*, bool, QByteArray>> _saved;
};

TEST(PaymentJournalEntry, TheKiosksOwnDatabaseKeepsTheJournalBesideIt)
{
    // No override: the database and journal the kiosk program itself gets.
    QTemporaryDir home;
    // Has to exist before the container reads the database entry, because the path is worked out
    // from HOME. Declared before the container, it also outlives it.
    const HomeFolder scope(home.path());
    ProviderContainer container;
    const QString documents = QDir(home.path()).filePath(QStringLiteral("Documents"));
    const auto database = container.read(appDatabaseProvider);
    ASSERT_TRUE(database->path().has_value());
    EXPECT_EQ(*database->path(), QDir(documents).filePath(QStringLiteral("zelbo.db")));

    const auto journal = container.read(paymentJournalProvider);
    ASSERT_TRUE(journal) << "without a journal a sale cut short by a kill goes unreported";
    journal->open(PaymentAttempt::of(12.5, PaymentMethodType::pix, {}));
    // The file is there as soon as open() returns, in the same folder as the database, so a kill
    // right afterwards still leaves it to be found.
    EXPECT_TRUE(QFileInfo::exists(QDir(documents).filePath(QStringLiteral("zelbo-payment-attempt.json"))));
    ASSERT_TRUE(journal->leftOpen().has_value());
    EXPECT_EQ(journal->leftOpen()->amount, 12.5);
    // Closing ends the attempt: leftOpen() returned the 12.50 sale just before and must return
    // nothing now.
    journal->close();
    EXPECT_FALSE(journal->leftOpen().has_value());
}

}  // namespace
}  // namespace zelbo
