/*
 * Runs the real payment and cart view models in a container whose configuration, TEF client, order
 * recording, printing and error reporting are replaced. The replacements capture the fixture and
 * read its public fields when they run, so a test arranges those fields before it starts the
 * payment. Opening a flow or a cart installs them once, ahead of the first provider read, and
 * keeps a subscription for the rest of the test. What the payment asks for ends up in the
 * fixture's lists and counters, where the tests check it. Progress needs a running event loop,
 * which waiting for the end supplies.
 */
#include "payment/payment_fixture.h"

#include "data/database/database_providers.h"
#include "data/services/tef/tef_providers.h"
#include "domain/fixtures.h"
#include "ui/cart/view_models/cart_view_model_provider.h"
#include "ui/payment/view_models/payment_view_model_provider.h"

#include <QCoro/QCoroSignal>
#include <QJsonArray>
#include <QJsonObject>
#include <QTest>

namespace zelbo {

// GoogleTest finds this overload through the namespace of the state types, so it has to stay in
// zelbo and not in zelbo::test.
void PrintTo(const PaymentState& state, std::ostream* out)
{
    // std::visit needs an overload for every alternative, so a new payment state without one here
    // stops the build.
    struct Printer {
        std::ostream* out;
        void operator()(const PaymentIdle&) const { *out << "PaymentIdle"; }
        void operator()(const PaymentProcessing& s) const
        {
            *out << "PaymentProcessing(" << paymentMethodTypeText(s.selectedMethod).toStdString() << ", " << s.amount
                 << ", \"" << s.statusMessage.toStdString() << "\")";
        }
        void operator()(const PaymentSuccess& s) const
        {
            *out << "PaymentSuccess(" << s.amount << ", "
                 << (s.orderNumber ? '"' + s.orderNumber->toStdString() + '"' : std::string("none")) << ")";
        }
        void operator()(const PaymentError& s) const
        {
            *out << "PaymentError(\"" << s.errorMessage.toStdString() << "\")";
        }
    };
    std::visit(Printer{out}, state);
}

namespace test {

db::ZelboConfigData kioskConfig()
{
    db::ZelboConfigData row;
    row.id = 1;
    row.storeId = QStringLiteral("store-1");
    row.zelboId = QStringLiteral("kiosk-1");
    row.storeConfiguration = QStringLiteral(R"({"storeName":"Lanchonete Central","primaryColor":"#D32F2F"})");
    row.printerPort = QStringLiteral("/dev/null");
    return row;
}

void PaymentFixture::SetUp()
{
    // A fatal failure in SetUp skips the test body, so a simulator that did not start is reported
    // as such and not as a payment that went wrong.
    ASSERT_TRUE(simulator.isRunning());
}

void PaymentFixture::_installOverrides()
{
    // Both flow() and cart() come through here, in either order; only the first call registers the
    // overrides.
    if (_installed)
        return;
    _installed = true;

    container.overrideWith<std::optional<db::ZelboConfigData>>(zelboConfigProvider, [this](Ref) -> QCoro::Task<std::optional<db::ZelboConfigData>> {
        co_return config;
    });
    // A null client stands for a kiosk without TEF. Address and limits are read when the client is
    // built, so changing them afterwards does not affect a client already made.
    container.overrideWith<std::shared_ptr<TefClient>>(tefClientProvider, [this](Ref) -> QCoro::Task<std::shared_ptr<TefClient>> {
        if (!tefConfigured)
            co_return std::shared_ptr<TefClient>{};
        co_return std::make_shared<TefClient>(tefUrl.value_or(simulator.baseUrl()),
            QString::fromLatin1(TefSimulator::apiKey), connectLimit, replyLimit);
    });
    container.overrideWith<PaymentEffects>(paymentEffectsProvider, [this](Ref&) {
        PaymentEffects effects;
        effects.createOrderFromCart = [this](QList<CartItem> lines, PaymentMethodType method, QString storeId,
                                          QString zelboId, TefTransacaoData tef) -> QCoro::Task<OrderModel> {
            // Noted before the real repository or the failure gets its turn, so the list counts
            // attempts, including those that end in an exception.
            recorded.push_back({lines, method, storeId, zelboId, tef});
            if (orderRepository) {
                auto recording = orderRepository->createOrderFromCart(lines, method, storeId, zelboId, tef);
                co_return co_await recording;
            }
            if (recordingFailure)
                throw ZelboException(*recordingFailure);
            // The fixed suffix makes the order number predictable: kiosk "kiosk-1" gives
            // "kiosk-1-7hQx_2Kp-a".
            co_return OrderModel::fromCart(lines, method, storeId, zelboId, tef.toJsonText(),
                QStringLiteral("order-1"), zelboId + QStringLiteral("-7hQx_2Kp-a"), localMoment());
        };
        // The lookup is counted before the printer check, and an empty function is the answer when
        // there is no printer.
        effects.receiptPrinter = [this]() -> QCoro::Task<PrintOrderReceipt> {
            ++printerLookups;
            if (!printerConfigured)
                co_return PrintOrderReceipt{};
            // The caller must keep this function alive until printing ends: the coroutine reaches
            // the fixture through the lambda's capture, which is not copied into the coroutine
            // frame.
            co_return [this](OrderModel order, std::optional<QString> storeName,
                           TefTransacaoData tef) -> QCoro::Task<void> {
                printsStarted.push_back({order.orderNumber(), storeName, tef});
                // A started receipt is already listed here but not yet counted as finished, so a
                // test can look at the payment in between. The timer has to fire after this wait
                // begins, or the signal is missed.
                if (printGate) {
                    auto opened = qCoro(printGate, &QTimer::timeout);
                    co_await opened;
                }
                if (printingFailure)
                    throw ZelboException(*printingFailure);
                ++printsFinished;
            };
        };
        effects.reportError = [this](const QString& message, const QVariantMap& extra) {
            reported.emplace_back(message, extra);
            if (reporter)
                reporter->captureMessage(message, QStringLiteral("error"), extra);
        };
        return effects;
    });
}

Flow PaymentFixture::flow(double amount, const QString& language)
{
    _installOverrides();
    const auto provider = paymentViewModelProvider({amount, language});
    _subscriptions.push_back(container.listen(provider));
    Flow flow{container.read(provider), std::make_shared<std::vector<PaymentState>>()};
    // Only states published from now on are collected, so the initial one is not in the list. The
    // lambda holds the view model by raw pointer because a shared one, stored in its own
    // connection, would keep it alive forever.
    QObject::connect(flow.vm.get(), &PaymentViewModel::stateChanged, flow.vm.get(),
        [vm = flow.vm.get(), states = flow.states] { states->push_back(vm->state()); });
    return flow;
}

std::shared_ptr<CartViewModel> PaymentFixture::cart(const QString& language)
{
    _installOverrides();
    const auto provider = cartViewModelProvider(language);
    _subscriptions.push_back(container.listen(provider));
    return container.read(provider);
}

void PaymentFixture::waitForEnd(const Flow& flow)
{
    // Gives up after 20 seconds. The assertion leaves only this helper, so the calling test still
    // runs its own checks after a timeout.
    const bool ended = QTest::qWaitFor([&] { return flow->isSuccess() || flow->isError(); }, 20'000);
    ASSERT_TRUE(ended) << "the payment is still " << flow->stateKind().toStdString();
}

std::vector<QString> PaymentFixture::paymentBodies()
{
    std::vector<QString> bodies;
    for (const QJsonValue request : simulator.requests()) {
        const QJsonObject object = request.toObject();
        // Requests to other paths are skipped, so the size of the result is the number of charges
        // asked for, in the order the simulator lists them.
        if (object[QStringLiteral("path")].toString() == QLatin1String("/pagamento"))
            bodies.push_back(object[QStringLiteral("body")].toString());
    }
    return bodies;
}

}  // namespace test
}  // namespace zelbo
