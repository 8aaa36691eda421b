#pragma once
// A payment flow wired to the TEF simulator on 127.0.0.1, a fixed kiosk configuration, and fake
// order and receipt services that remember what they were asked to do.

#include "core/provider_container.h"
#include "data/repositories/order_repository.h"
#include "data/services/crash_reporting/crash_reporter.h"
#include "data/database/tables/zelbo_config_table.h"
#include "data/services/tef/tef_client.h"
#include "support/log_capture.h"
#include "tef/tef_test_support.h"
#include "ui/cart/view_models/cart_view_model.h"
#include "ui/payment/view_models/payment_view_model.h"

#include <gtest/gtest.h>

#include <QTimer>
#include <QUrl>

#include <chrono>
#include <memory>
#include <optional>
#include <ostream>
#include <vector>

namespace zelbo {

// Shows a state in test failures.
void PrintTo(const PaymentState& state, std::ostream* out);

namespace test {

// What the fake order repository was asked to record.
struct RecordedOrder {
    QList<CartItem> lines;
    PaymentMethodType method;
    QString storeId;
    QString zelboId;
    TefTransacaoData tef;
};

// What the fake receipt printer was asked to print.
struct PrintedReceipt {
    QString orderNumber;
    std::optional<QString> storeName;
    TefTransacaoData tef;
};

// A view model and every state it published, in order.
struct Flow {
    std::shared_ptr<PaymentViewModel> vm;
    std::shared_ptr<std::vector<PaymentState>> states;
    PaymentViewModel* operator->() const { return vm.get(); }
};

// The kiosk row the payment reads: store "store-1", kiosk "kiosk-1", store name "Lanchonete Central".
db::ZelboConfigData kioskConfig();

// Fields are public so that tables of cases can arrange them.
class PaymentFixture : public testing::Test {
public:
    void SetUp() override;

    // The flow of the entry (amount, language), observed until the test ends. The first call
    // installs the container overrides from the fields below.
    Flow flow(double amount, const QString& language = QStringLiteral("pt"));
    // The cart of the language, observed until the test ends (the cart screen below the payment).
    std::shared_ptr<CartViewModel> cart(const QString& language = QStringLiteral("pt"));
    // Runs the event loop until the flow shows success or an error.
    void waitForEnd(const Flow& flow);
    // The bodies of the "/pagamento" requests the simulator received.
    std::vector<QString> paymentBodies();

    TefSimulator simulator;
    LogCapture log;
    ProviderContainer container;

    // The TEF client: at `tefUrl` (the simulator unless set), none when `tefConfigured` is false.
    bool tefConfigured = true;
    std::optional<QUrl> tefUrl;
    std::chrono::milliseconds connectLimit = TefClient::defaultConnectTimeout;
    std::chrono::milliseconds replyLimit = TefClient::defaultReplyTimeout;
    std::optional<db::ZelboConfigData> config = kioskConfig();

    // Fake services: recording fails with this message when it is set; so does printing.
    std::optional<std::string> recordingFailure;
    // When set, orders are recorded by this real repository instead (after being noted in `recorded`).
    std::shared_ptr<OrderRepository> orderRepository;
    // When set, error events go to this crash-reporting client.
    CrashReporter* reporter = nullptr;
    // Every error event the flow asked to send, with its extra data.
    std::vector<std::pair<QString, QVariantMap>> reported;
    bool printerConfigured = true;
    // How many times the flow asked for the printer (once per recorded order, printer or not).
    int printerLookups = 0;
    std::optional<std::string> printingFailure;
    // While set, printing waits until the timer fires (start it to let the receipt go on).
    QTimer* printGate = nullptr;
    std::vector<RecordedOrder> recorded;
    std::vector<PrintedReceipt> printsStarted;
    int printsFinished = 0;

private:
    void _installOverrides();

    bool _installed = false;
    std::vector<Subscription> _subscriptions;
};

}  // namespace test
}  // namespace zelbo
