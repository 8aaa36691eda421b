// Every page of the shell, at the three window shapes the kiosk meets and in the three languages,
// with a cart holding lines: no control covered at its edges, no text cut or drawn over another,
// nothing in the accessible tree that is not drawn, and a role and a name for every drawn control.
// The customer pages again with larger text ("A+" on the welcome page: text 1.5 times larger, high
// contrast) at the kiosk's two shapes. One test per page walks the sizes and languages inside one
// shell, so the whole set stays short.
#include "data/services/tef/tef_providers.h"
#include "domain/fixtures.h"
#include "tef/tef_test_support.h"
#include "ui/app/language.h"
#include "ui/app/navigator.h"
#include "ui/menu_fixture.h"
#include "ui/page_checks.h"
#include "ui/shortcuts/operator_pin_gate.h"

#include <QCoreApplication>
#include <QJsonObject>
#include <QProcessEnvironment>

#include <span>

namespace zelbo {
namespace {

using test::ShellHarness;

constexpr auto ctrlAlt = Qt::ControlModifier | Qt::AltModifier;
const QSize sizes[] = {{1080, 1920}, {1920, 1080}, {540, 960}};
const QSize largerTextSizes[] = {{1080, 1920}, {1920, 1080}};

// How the customer wants the pages: as they are, or with larger text.
enum class Look { usual, largerText };
const char* const languages[] = {"pt", "es", "en"};

class PageChecks : public test::MenuScreenTest {
protected:
    void SetUp() override
    {
        MenuScreenTest::SetUp();
        ASSERT_TRUE(_simulator.isRunning());
        _database.store(test::ConfigDatabase::row());
        _container.overrideWith<TefSettings>(tefSettingsProvider, [this](Ref&) {
            return TefSettings{_simulator.baseUrl(), QString::fromLatin1(test::TefSimulator::apiKey)};
        });
        for (const char* language : languages)
            fillCart(language);
    }
    void TearDown() override { Language::apply(QStringLiteral("pt")); }

    // Two lines, one with observations, in the cart of `language` (held for the whole test).
    void fillCart(const char* language)
    {
        const auto provider = cartViewModelProvider(QString::fromLatin1(language));
        _carts.push_back(_container.listen(provider));
        auto cart = _container.read(provider);
        cart->clearCart();
        cart->addItem(test::line(QStringLiteral("line-1"), test::burger(), 2, QStringLiteral("sem cebola")));
        cart->addItem(test::line(QStringLiteral("line-2"), test::productPriced(12.9), 1));
    }

    Navigator* navigator() { return _shell.singleton<Navigator>("Navigator"); }

    bool start() { return _shell.window() || _shell.start(sizes[0]); }

    // Back to the welcome page in `language` (and the look), as a customer picks them there.
    bool welcome(const char* language)
    {
        navigator()->finishOrder();
        return _shell.waitForPage(QStringLiteral("welcomePage"))
               && _shell.click(QStringLiteral("languageButton_") + QLatin1String(language))
               && (_look == Look::usual || _shell.click(QStringLiteral("largerTextButton")));
    }

    // The page as it is now, at every size; `still` must hold until the last check has run.
    void checkAtEverySize(const QString& page, const char* language,
                          const std::function<bool()>& still = [] { return true; })
    {
        const std::span<const QSize> shapes = _look == Look::usual ? std::span<const QSize>(sizes)
                                                                   : std::span<const QSize>(largerTextSizes);
        const char* look = _look == Look::usual ? "" : " with larger text";
        for (const QSize& size : shapes) {
            _shell.resize(size.width(), size.height());
            ASSERT_TRUE(_shell.settle());
            QCoreApplication::processEvents();
            const QStringList faults = test::pageFaults(_shell.window());
            EXPECT_TRUE(faults.isEmpty()) << page.toStdString() << look << " " << language << " " << size.width() << "x"
                                          << size.height() << ":\n  " << faults.join(QStringLiteral("\n  ")).toStdString();
        }
        ASSERT_TRUE(still()) << page.toStdString() << " " << language << ": the view changed before its checks ended";
    }

    bool shown(const char* objectName)
    {
        QQuickItem* item = _shell.find(QString::fromLatin1(objectName));
        return item && test::isShown(item);
    }

    // Opens the payment page of `language` over its cart's total, at the method choice.
    bool openPayment(const char* language)
    {
        navigator()->openPayment(38.7, QString::fromLatin1(language));
        return _shell.waitForPage(QStringLiteral("paymentScreen"))
               && _shell.waitForItem(QStringLiteral("paymentMethod_credit_card"));
    }

    test::TefSimulator _simulator;
    std::vector<Subscription> _carts;
    Look _look = Look::usual;
};

// The customer pages, in the usual look and with larger text.
class CustomerPageChecks : public PageChecks, public testing::WithParamInterface<Look> {
protected:
    void SetUp() override
    {
        PageChecks::SetUp();
        _look = GetParam();
    }
};

INSTANTIATE_TEST_SUITE_P(Looks, CustomerPageChecks, testing::Values(Look::usual, Look::largerText),
                         [](const testing::TestParamInfo<Look>& info) {
                             return info.param == Look::usual ? "Usual" : "LargerText";
                         });

TEST_P(CustomerPageChecks, Welcome)
{
    ASSERT_TRUE(start());
    for (const char* language : languages) {
        ASSERT_TRUE(welcome(language));
        checkAtEverySize(QStringLiteral("welcome"), language);
    }
}

TEST_P(CustomerPageChecks, MenuAsLoadedAfterASearchAndInACategory)
{
    ASSERT_TRUE(start());
    for (const char* language : languages) {
        ASSERT_TRUE(welcome(language));
        ASSERT_TRUE(openMenu(sizes[0], language));
        checkAtEverySize(QStringLiteral("menu"), language);
        ASSERT_TRUE(_shell.click(QStringLiteral("searchField")));
        _shell.type(QStringLiteral("suco"));
        ASSERT_TRUE(waitForGrid({"suco"}));
        checkAtEverySize(QStringLiteral("menu after a search"), language);
        ASSERT_TRUE(_shell.click(QStringLiteral("clearSearchButton")));
        ASSERT_TRUE(_shell.click(QStringLiteral("category_sobremesas")));
        ASSERT_TRUE(waitForGrid({"noite", "pudim"}));
        checkAtEverySize(QStringLiteral("menu in a category"), language);
    }
}

TEST_P(CustomerPageChecks, ProductDetail)
{
    ASSERT_TRUE(start());
    for (const char* language : languages) {
        ASSERT_TRUE(welcome(language));
        ASSERT_TRUE(openMenu(sizes[0], language));
        ASSERT_TRUE(openDetail(QStringLiteral("combo")));
        checkAtEverySize(QStringLiteral("detail"), language);
    }
}

TEST_P(CustomerPageChecks, CartAndItsConfirmation)
{
    ASSERT_TRUE(start());
    for (const char* language : languages) {
        ASSERT_TRUE(welcome(language));
        navigator()->openCart();
        ASSERT_TRUE(_shell.waitForPage(QStringLiteral("cartScreen")));
        checkAtEverySize(QStringLiteral("cart"), language);
        ASSERT_TRUE(_shell.click(QStringLiteral("clearCartButton")));
        ASSERT_TRUE(_shell.waitForItem(QStringLiteral("clearCartCancel")));
        checkAtEverySize(QStringLiteral("cart's confirmation"), language);
        ASSERT_TRUE(_shell.click(QStringLiteral("clearCartCancel")));
        ASSERT_TRUE(_shell.settle());
    }
}

TEST_P(CustomerPageChecks, EveryPaymentView)
{
    ASSERT_TRUE(start());
    for (const char* language : languages) {
        ASSERT_TRUE(welcome(language));
        ASSERT_TRUE(openPayment(language));
        checkAtEverySize(QStringLiteral("payment selection"), language);

        // The waiting views last while the pinpad takes its time; then the approval.
        const struct {
            const char* method;
            const char* view;
        } waits[] = {{"credit_card", "paymentCardView"}, {"pix", "paymentPixView"}};
        for (const auto& wait : waits) {
            ASSERT_TRUE(welcome(language));
            ASSERT_TRUE(openPayment(language));
            _simulator.setScenario({{"scenario", "approved"}, {"delay", 4}});
            // Tapped in portrait, where every method is in sight whatever the look.
            _shell.resize(sizes[0].width(), sizes[0].height());
            ASSERT_TRUE(_shell.settle());
            ASSERT_TRUE(_shell.click(QStringLiteral("paymentMethod_") + QLatin1String(wait.method)));
            ASSERT_TRUE(ShellHarness::waitUntil([&] { return shown(wait.view); }));
            checkAtEverySize(QString::fromLatin1(wait.view), language, [&] { return shown(wait.view); });
            ASSERT_TRUE(ShellHarness::waitUntil([&] { return shown("paymentSuccessView"); }, 10000));
        }
        checkAtEverySize(QStringLiteral("payment success"), language);

        ASSERT_TRUE(welcome(language));
        ASSERT_TRUE(openPayment(language));
        _simulator.setScenario({{"scenario", "refused"}, {"message", "SALDO INSUFICIENTE"}, {"delay", 0}});
        _shell.resize(sizes[0].width(), sizes[0].height());
        ASSERT_TRUE(_shell.settle());
        ASSERT_TRUE(_shell.click(QStringLiteral("paymentMethod_debit_card")));
        ASSERT_TRUE(ShellHarness::waitUntil([&] { return shown("paymentErrorView"); }));
        checkAtEverySize(QStringLiteral("payment error"), language);
    }
}

TEST_F(PageChecks, OperatorPages)
{
    ASSERT_TRUE(start());
    for (const char* language : languages) {
        ASSERT_TRUE(welcome(language));
        _shell.key(Qt::Key_K, ctrlAlt);
        ASSERT_TRUE(_shell.waitForPage(QStringLiteral("configScreen")));
        ASSERT_TRUE(_shell.waitForItem(QStringLiteral("storeIdFieldInput")));
        checkAtEverySize(QStringLiteral("configuration"), language);

        ASSERT_TRUE(welcome(language));
        _shell.key(Qt::Key_M, ctrlAlt);
        ASSERT_TRUE(_shell.waitForPage(QStringLiteral("statusScreen")));
        // Every check has come back (all peers are refused at once).
        ASSERT_TRUE(ShellHarness::waitUntil([&] {
            for (const char* card : {"printerCard", "tefCard", "natsCard", "apiCard", "minioCard"}) {
                QQuickItem* item = _shell.find(QString::fromLatin1(card));
                if (!item || item->property("status").toString() == QLatin1String("checking"))
                    return false;
            }
            return true;
        }, 10000));
        checkAtEverySize(QStringLiteral("status"), language);
    }
}

TEST_F(PageChecks, OperatorPinPrompt)
{
    QProcessEnvironment environment;
    environment.insert(QStringLiteral("ZELBO_OPERATOR_PIN"), QStringLiteral("2468"));
    const OperatorPinSetting setting = operatorPinSettingFrom({}, environment);
    _container.overrideWith<std::shared_ptr<OperatorPinGate>>(
        operatorPinGateProvider, [setting](Ref&) { return makeSharedQObject<OperatorPinGate>(setting); });
    ASSERT_TRUE(start());
    for (const char* language : languages) {
        ASSERT_TRUE(welcome(language));
        _shell.key(Qt::Key_M, ctrlAlt);
        ASSERT_TRUE(_shell.waitForPage(QStringLiteral("operatorPinPage")));
        checkAtEverySize(QStringLiteral("PIN prompt"), language);
    }
}

}  // namespace
}  // namespace zelbo
