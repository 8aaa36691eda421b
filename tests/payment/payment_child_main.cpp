// A kiosk's payment in a process of its own, for the tests that kill a kiosk in the middle of a
// sale: pays R$ 38.70 by credit card (three burgers at 12.90) through the TEF service at the given
// address, with the real payment journal and order repository over the database file, then waits
// to be killed. Writes "state <kind>" to standard error at every change of the payment.
//   payment_child <database file> <TEF base URL> <TEF API key>
#include "core/provider_container.h"
#include "data/database/database_providers.h"
#include "data/services/tef/tef_client.h"
#include "data/services/tef/tef_providers.h"
#include "domain/fixtures.h"
#include "ui/cart/view_models/cart_view_model_provider.h"
#include "ui/payment/view_models/payment_view_model_provider.h"

#include <QCoreApplication>
#include <QTimer>

#include <cstdio>

int main(int argc, char** argv)
{
    using namespace zelbo;
    QCoreApplication app(argc, argv);
    if (argc != 4) {
        std::fputs("usage: payment_child <database file> <TEF base URL> <TEF API key>\n", stderr);
        return 2;
    }
    const QString path = QString::fromLocal8Bit(argv[1]);
    const QUrl tefUrl(QString::fromLocal8Bit(argv[2]));
    const QString tefKey = QString::fromLocal8Bit(argv[3]);

    ProviderContainer container;
    container.overrideWith<std::shared_ptr<db::AppDatabase>>(
        appDatabaseProvider, [path](Ref&) { return std::make_shared<db::AppDatabase>(path); });
    container.overrideWith<std::optional<db::ZelboConfigData>>(
        zelboConfigProvider, [](Ref) -> QCoro::Task<std::optional<db::ZelboConfigData>> {
            db::ZelboConfigData row;
            row.id = 1;
            row.storeId = QStringLiteral("store-1");
            row.zelboId = QStringLiteral("kiosk-1");
            row.natsUrl = QStringLiteral("nats://127.0.0.1:1");  // orders wait for a NATS that never comes
            row.storeConfiguration = QStringLiteral("{}");
            co_return row;
        });
    container.overrideWith<std::shared_ptr<TefClient>>(
        tefClientProvider, [tefUrl, tefKey](Ref) -> QCoro::Task<std::shared_ptr<TefClient>> {
            co_return std::make_shared<TefClient>(tefUrl, tefKey);
        });

    const auto cartEntry = cartViewModelProvider(QStringLiteral("pt"));
    const Subscription cartHold = container.listen(cartEntry);
    container.read(cartEntry)->addItem(test::line(QStringLiteral("line-1"), test::productPriced(12.9), 3));
    const auto paymentEntry = paymentViewModelProvider({38.7, QStringLiteral("pt")});
    const Subscription paymentHold = container.listen(paymentEntry);
    const std::shared_ptr<PaymentViewModel> payment = container.read(paymentEntry);
    QObject::connect(payment.get(), &PaymentViewModel::stateChanged, payment.get(), [raw = payment.get()] {
        std::fprintf(stderr, "state %s\n", raw->stateKind().toUtf8().constData());
        std::fflush(stderr);
    });
    QTimer::singleShot(0, [&] { payment->selectPaymentMethodById(QStringLiteral("credit_card")); });
    return app.exec();
}
