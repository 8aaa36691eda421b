// The service status page: every card's outcome against real peers on 127.0.0.1, the short failure
// texts, and the test page on a printer port that is a file.
#include "data/services/http/http_status.h"
#include "ui/status/view_models/status_card.h"
#include "ui/status/view_models/status_view_model.h"

#include "core/clock.h"
#include "core/errors.h"
#include "core/provider_container.h"
#include "data/database/database_providers.h"
#include "data/repositories/order_repository.h"
#include "data/repositories/payment_journal.h"
#include "data/services/out_of_service/out_of_service_providers.h"
#include "data/services/nats/nats_providers.h"
#include "data/services/tef/tef_providers.h"
#include "http_stub.h"
#include "printer/printer_golden_bytes.h"
#include "support/fake_timers.h"
#include "support/nats_server.h"
#include "support/s3_server.h"
#include "core/wait.h"
#include "tef/tef_test_support.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QJsonArray>
#include <QJsonObject>
#include <QSignalSpy>
#include <QTemporaryDir>

#include <functional>
#include <vector>

namespace zelbo {
namespace {



ServiceState card(ServiceStatus status, std::optional<QString> message, std::optional<QString> details)
{
    return ServiceState{status, std::move(message), std::move(details)};
}

// Peers shared by the whole suite; each test gets its own database, container and view model.
class StatusPage : public testing::Test {
protected:
    static void SetUpTestSuite()
    {
        tef = new test::TefSimulator();
        nats = new test::NatsServer();
        nats->start();
        test::S3Server::Options options;
        options.objects.append({QStringLiteral("__health_check__"), "ok", {}});
        options.objects.append({QStringLiteral("other.png"), "other", QStringLiteral("empty-bucket")});
        s3 = new test::S3Server(options);
        ASSERT_TRUE(s3->start()) << s3->error().toStdString();
    }
    static void TearDownTestSuite()
    {
        delete s3;
        delete nats;
        delete tef;
    }

    void SetUp() override
    {
        ASSERT_TRUE(tef->isRunning());
        tef->setScenario(QJsonObject{{"scenario", "approved"}, {"healthStatus", "ok"}, {"statusText", "pronto"}});
        freshContainer();
    }

    // A new container over the same database file: services are built again from the stored row.
    void freshContainer()
    {
        _database.reset();
        _container = std::make_unique<ProviderContainer>(std::make_shared<test::FakeTimers>());
        const QString path = _dir.filePath(QStringLiteral("zelbo.db"));
        _container->overrideWith<std::shared_ptr<db::AppDatabase>>(
            appDatabaseProvider, [path](Ref&) { return std::make_shared<db::AppDatabase>(path); });
        _container->overrideWith<TefSettings>(tefSettingsProvider, [this](Ref&) { return _tefSettings; });
        _database = _container->read(appDatabaseProvider);
    }

    // A row that reaches every peer; `change` adjusts it first.
    void storeConfig(const std::function<void(db::ZelboConfigCompanion&)>& change = {})
    {
        db::ZelboConfigCompanion row;
        row.id = std::int64_t(1);
        row.storeId = "store-1";
        row.zelboId = "kiosk-1";
        row.apiKey = *nats->token();
        row.apiBaseUrl = _api.url();
        row.natsUrl = nats->url();
        row.storeConfiguration = "{}";
        row.minioEndpoint = std::optional<QString>(s3->endpoint());
        row.minioAccessKey = std::optional<QString>(s3->options().accessKey);
        row.minioSecretKey = std::optional<QString>(s3->options().secretKey);
        row.minioBucket = std::optional<QString>(s3->options().bucket);
        row.minioUseSSL = false;
        row.printerPort = std::optional<QString>(_dir.filePath(QStringLiteral("lp0")));
        if (change)
            change(row);
        zelbo::waitFor(_database->insertConfig(std::move(row)));
    }

    void connectNats() { zelbo::waitFor(_container->future(initializeNatsProvider)); }

    std::shared_ptr<StatusViewModel> viewModel(StatusViewModel::Options options = {})
    {
        if (!options.printerPause)
            options.printerPause = [](std::chrono::milliseconds) {};
        auto made = makeSharedQObject<StatusViewModel>(*_container, _container->read(printerWorkerProvider), options);
        QObject::connect(made.get(), &StatusViewModel::stateChanged, [this, raw = made.get()] {
            _published.push_back(raw->state());
        });
        return made;
    }

    // The TEF card's address line: the address the kiosk really uses for payments.
    QString tefAddress() const { return QStringLiteral("%1:%2").arg(_tefSettings.baseUrl.host()).arg(_tefSettings.baseUrl.port()); }

    static test::TefSimulator* tef;
    static test::NatsServer* nats;
    static test::S3Server* s3;
    QTemporaryDir _dir;
    test::HttpStub _api{200};
    TefSettings _tefSettings{tef ? tef->baseUrl() : QUrl(), QString::fromLatin1(test::TefSimulator::apiKey)};
    std::unique_ptr<ProviderContainer> _container;
    std::shared_ptr<db::AppDatabase> _database;
    std::vector<StatusState> _published;
};

test::TefSimulator* StatusPage::tef = nullptr;
test::NatsServer* StatusPage::nats = nullptr;
test::S3Server* StatusPage::s3 = nullptr;

TEST_F(StatusPage, WithoutConfigurationEveryCardIsNotConfigured)
{
    auto status = viewModel();
    EXPECT_EQ(status->state(), StatusState{});
    zelbo::waitFor(status->checkAll());
    EXPECT_EQ(status->state(), StatusState{});
    EXPECT_EQ(status->state().printer().details, std::nullopt);
}

TEST_F(StatusPage, EveryServiceAnsweringGivesFiveGreenCards)
{
    storeConfig();
    connectNats();
    auto status = viewModel();
    zelbo::waitFor(status->checkAll());

    const QString port = _dir.filePath(QStringLiteral("lp0"));
    // First every card is reset to checking with its address.
    ASSERT_FALSE(_published.empty());
    EXPECT_EQ(_published.front(), StatusState({
                                      .printer = card(ServiceStatus::checking, {}, port),
                                      .tef = card(ServiceStatus::checking, {}, tefAddress()),
                                      .nats = card(ServiceStatus::checking, {}, nats->url()),
                                      .api = card(ServiceStatus::checking, {}, _api.url()),
                                      .minio = card(ServiceStatus::checking, {}, s3->endpoint()),
                                      .printerTestResult = {},
                                  }));
    EXPECT_EQ(status->state(), StatusState({
                                   .printer = card(ServiceStatus::ok, "Configured", port),
                                   .tef = card(ServiceStatus::ok, "Status: pronto", tefAddress()),
                                   .nats = card(ServiceStatus::ok, "Connected", nats->url()),
                                   .api = card(ServiceStatus::ok, "Reachable", _api.url()),
                                   .minio = card(ServiceStatus::ok, "Bucket: kiosk", s3->endpoint()),
                                   .printerTestResult = {},
                               }));
    // The API check is one plain GET of the base address itself.
    EXPECT_TRUE(_api.received().startsWith("GET / HTTP/1.1\r\n")) << _api.received().toStdString();
    EXPECT_FALSE(_api.received().contains("X-API-Key"));
}

// The page is an operator's, but a passer-by may see it over the operator's shoulder: addresses
// show without the credentials written into them, as the log shows them.
TEST_F(StatusPage, AddressesShowWithoutTheirCredentials)
{
    storeConfig([](db::ZelboConfigCompanion& row) {
        row.natsUrl = QStringLiteral("nats://kiosk:s3cr3t-pass@127.0.0.1:1");
        row.apiBaseUrl = QStringLiteral("https://backoffice:t0ken@127.0.0.1:1/api");
    });
    auto status = viewModel();
    zelbo::waitFor(status->checkAll());
    ASSERT_FALSE(_published.empty());
    for (const StatusState& state : _published) {
        EXPECT_EQ(state.nats().details, QStringLiteral("nats://***@127.0.0.1:1"));
        EXPECT_EQ(state.api().details, QStringLiteral("https://***@127.0.0.1:1/api"));
    }
}

// A cluster's servers in the setting: the card says which one the kiosk is on.
TEST_F(StatusPage, WithSeveralServersTheNatsCardNamesTheOneInUse)
{
    const QString servers = QStringLiteral("nats://127.0.0.1:%1,").arg(test::NatsServer::freePort()) + nats->url();
    storeConfig([&](db::ZelboConfigCompanion& row) { row.natsUrl = servers; });
    connectNats();
    auto status = viewModel();
    zelbo::waitFor(status->checkAll());
    EXPECT_EQ(status->state().nats(), card(ServiceStatus::ok, "Connected to " + nats->url(), servers));
}

// A sale the kiosk stopped in the middle of stays on the page, with what the terminal needs, until
// an operator says it was checked.
TEST_F(StatusPage, InterruptedSalesStayUntilChecked)
{
    storeConfig();
    PaymentJournal journal(_dir.path());
    PaymentAttempt attempt = PaymentAttempt::of(38.7, PaymentMethodType::debitCard, {});
    TefTransacaoData approval;
    approval.resultadoTransacao = QStringLiteral("0");
    approval.nsuTransacao = QStringLiteral("000123");
    approval.codigoAutorizacao = QStringLiteral("A1B2C3");
    attempt.tef = approval;
    journal.open(attempt);
    journal.keepAsInterrupted(*journal.leftOpen());

    auto status = viewModel();
    zelbo::waitFor(status->checkAll());
    ASSERT_EQ(status->state().interruptedSales().size(), 1u);
    EXPECT_TRUE(status->state().interruptedSales()[0].startsWith(QStringLiteral("R$ 38.70 by debit_card, started ")))
        << status->state().interruptedSales()[0].toStdString();
    EXPECT_TRUE(status->state().interruptedSales()[0].endsWith(QStringLiteral("; TEF: nsu 000123, authorization A1B2C3")))
        << status->state().interruptedSales()[0].toStdString();

    status->clearInterruptedSales();
    EXPECT_TRUE(status->state().interruptedSales().empty());
    auto reopened = viewModel();
    zelbo::waitFor(reopened->checkAll());
    EXPECT_TRUE(reopened->state().interruptedSales().empty());
}

TEST_F(StatusPage, AnUnhealthyTefServiceIsNotAskedForItsStatus)
{
    tef->setScenario(QJsonObject{{"healthStatus", "degraded"}});
    storeConfig();
    auto status = viewModel();
    QJsonArray before = tef->requests();
    zelbo::waitFor(status->checkAll());
    EXPECT_EQ(status->state().tef(), card(ServiceStatus::error, "Health: degraded", tefAddress()));
    QStringList paths;
    const QJsonArray after = tef->requests();
    for (qsizetype i = before.size(); i < after.size(); ++i)
        paths << after.at(i).toObject().value("path").toString();
    EXPECT_EQ(paths, QStringList{"/health"});
}

// One card's outcome per situation; the other cards are not looked at.
TEST_F(StatusPage, CardOutcomes)
{
    test::HttpStub notFound(404);
    struct Case {
        const char* name;
        std::function<void(db::ZelboConfigCompanion&)> change;
        std::function<void()> prepare;
        const ServiceState& (StatusState::*field)() const;
        ServiceState expected;
    };
    const QString refusedUrl = QStringLiteral("http://127.0.0.1:%1").arg(test::closedPort());
    const std::vector<Case> cases = {
        {"TEF service unreachable", {},
         [&] { _tefSettings.baseUrl = QUrl(refusedUrl); },
         &StatusState::tef, card(ServiceStatus::error, "Connection refused", refusedUrl.mid(7))},
        {"NATS not connected", {}, {}, &StatusState::nats,
         card(ServiceStatus::error, "Disconnected", nats->url())},
        {"API answering 404", [&](auto& row) { row.apiBaseUrl = notFound.url(); }, {}, &StatusState::api,
         card(ServiceStatus::ok, "Reachable (HTTP 404)", notFound.url())},
        {"API refusing connections", [&](auto& row) { row.apiBaseUrl = refusedUrl; }, {}, &StatusState::api,
         card(ServiceStatus::error, "Connection refused", refusedUrl)},
        {"API address unusable", [](auto& row) { row.apiBaseUrl = "api.example.test"; }, {}, &StatusState::api,
         card(ServiceStatus::error, "Invalid URL: \"api.example.test\"", "api.example.test")},
        {"printer port absent", [](auto& row) { row.printerPort = std::optional<QString>(); }, {},
         &StatusState::printer, card(ServiceStatus::notConfigured, {}, {})},
        {"object store absent", [](auto& row) { row.minioEndpoint = std::optional<QString>(); }, {},
         &StatusState::minio, card(ServiceStatus::notConfigured, {}, {})},
        {"object store lacking a key", [](auto& row) { row.minioSecretKey = std::optional<QString>(); }, {},
         &StatusState::minio, card(ServiceStatus::error, "Service not available", s3->endpoint())},
        {"bucket without the health object",
         [](auto& row) { row.minioBucket = std::optional<QString>(QStringLiteral("empty-bucket")); }, {},
         &StatusState::minio,
         card(ServiceStatus::error, "Bucket: empty-bucket (health check failed)", s3->endpoint())},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        _tefSettings.baseUrl = tef->baseUrl();
        if (c.prepare)
            c.prepare();
        freshContainer();
        storeConfig(c.change);
        auto status = viewModel();
        zelbo::waitFor(status->checkAll());
        const ServiceState& shown = (status->state().*(c.field))();
        EXPECT_EQ(shown, c.expected)
            << serviceStatusName(shown.serviceStatus).toStdString() << " " << shown.message.value_or("-").toStdString();
    }
}

TEST_F(StatusPage, AnApiThatNeverAnswersEndsInTheClientsTimeOut)
{
    test::HttpStub silent(0);
    storeConfig([&](auto& row) { row.apiBaseUrl = silent.url(); });
    auto status = viewModel();
    zelbo::waitFor(status->checkAll());
    EXPECT_EQ(status->state().api(), card(ServiceStatus::error, "No answer within 5 s", silent.url()));
}

TEST(StatusErrors, FailuresAreShortenedToEightyCharacters)
{
    const std::string eighty(80, 'x');
    const std::string twoHundred(200, 'y');
    struct Case {
        const char* name;
        std::exception_ptr error;
        QString expected;
    };
    const std::vector<Case> cases = {
        {"short text", std::make_exception_ptr(std::runtime_error("boom")), "boom"},
        {"exactly 80", std::make_exception_ptr(std::runtime_error(eighty)), QString::fromStdString(eighty)},
        {"200 characters", std::make_exception_ptr(std::runtime_error(twoHundred)),
         QString::fromStdString(std::string(80, 'y')) + "..."},
        {"own failure", std::make_exception_ptr(ZelboException(twoHundred)),
         "Exception: " + QString::fromStdString(std::string(69, 'y')) + "..."},
        {"HTTP client's message, never cut",
         std::make_exception_ptr(HttpError(HttpErrorKind::other, QString::fromStdString(twoHundred))),
         QString::fromStdString(twoHundred)},
        {"HTTP client without a message",
         std::make_exception_ptr(HttpError(HttpErrorKind::connectionTimeout, {})), "connection timeout"},
        {"TEF client's failure", std::make_exception_ptr(HttpError(HttpErrorKind::replyTimeout, {})),
         "reply timeout"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(StatusViewModel::_formatError(c.error), c.expected);
    }
}

TEST_F(StatusPage, TestPageGoesOutByteForByte)
{
    // A relative port, so that the page names the same port wherever the test runs.
    const QString previous = QDir::currentPath();
    ASSERT_TRUE(QDir::setCurrent(_dir.path()));
    storeConfig([](auto& row) { row.printerPort = std::optional<QString>(QStringLiteral("lp0")); });
    ScopedFixedClock clock(QDateTime(QDate(2025, 3, 7), QTime(11, 5, 9), Qt::LocalTime));
    auto status = viewModel();
    zelbo::waitFor(status->testPrinter());
    const test::Bytes printed = test::readFileBytes(_dir.filePath(QStringLiteral("lp0")).toStdString());
    QDir::setCurrent(previous);

    ASSERT_FALSE(_published.empty());
    EXPECT_EQ(_published.front().printerTestResult(), std::optional<QString>("Printing..."));
    EXPECT_EQ(status->state().printerTestResult(), std::optional<QString>("Test print sent successfully"));
    EXPECT_TRUE(test::bytesMatch(test::readHexGolden(ZELBO_TEST_DIR "/status/fixtures/test_page.hex"), printed));
}

TEST_F(StatusPage, TestPrintOutcomes)
{
    struct Case {
        const char* name;
        std::function<void(db::ZelboConfigCompanion&)> change;
        bool configured;
        QString expectedPrefix;
    };
    const std::vector<Case> cases = {
        {"no row", {}, false, "Printer not configured"},
        {"no port", [](auto& row) { row.printerPort = std::optional<QString>(); }, true, "Printer not configured"},
        {"a port that cannot be opened",
         [](auto& row) { row.printerPort = std::optional<QString>(QStringLiteral("/nonexistent-dir/lp0")); }, true,
         "Print failed: Exception: Could not open printer port: /nonexistent-dir/lp0"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.configured)
            storeConfig(c.change);
        auto status = viewModel();
        zelbo::waitFor(status->testPrinter());
        ASSERT_TRUE(status->state().printerTestResult());
        EXPECT_TRUE(status->state().printerTestResult()->startsWith(c.expectedPrefix))
            << status->state().printerTestResult()->toStdString();
        _container->invalidate(zelboConfigProvider);
    }
}

TEST_F(StatusPage, ANewPassResetsTheCardsAndClearsTheTestResult)
{
    storeConfig([](auto& row) { row.printerPort = std::optional<QString>(QStringLiteral("/nonexistent-dir/lp0")); });
    auto status = viewModel();
    zelbo::waitFor(status->testPrinter());
    ASSERT_TRUE(status->state().printerTestResult());
    _published.clear();
    zelbo::waitFor(status->checkAll());
    ASSERT_FALSE(_published.empty());
    EXPECT_EQ(_published.front().printerTestResult(), std::nullopt);
    EXPECT_EQ(_published.front().nats().serviceStatus, ServiceStatus::checking);
    EXPECT_EQ(status->state().printer(), card(ServiceStatus::ok, "Configured", "/nonexistent-dir/lp0"));
}

// The switch on the page and the flag agree whoever changes it, the choice survives a restart, and a
// new pass of the checks leaves it alone.
TEST_F(StatusPage, OutOfServiceFollowsTheFlagAndSurvivesARestart)
{
    storeConfig();
    auto status = viewModel();
    EXPECT_FALSE(status->state().outOfService());
    status->setOutOfService(true);
    const auto flag = _container->read(outOfServiceProvider);
    EXPECT_TRUE(flag->isOn());
    EXPECT_TRUE(status->state().outOfService());
    zelbo::waitFor(status->checkAll());
    EXPECT_TRUE(status->state().outOfService());

    // The back office brings it back while the page is open.
    flag->set(false, OutOfServiceSource::backOffice);
    EXPECT_FALSE(status->state().outOfService());

    status->setOutOfService(true);
    status.reset();
    freshContainer();
    EXPECT_TRUE(viewModel()->state().outOfService());
}

TEST_F(StatusPage, ReprintOutcomes)
{
    auto status = viewModel();
    zelbo::waitFor(status->reprintLastReceipt());
    EXPECT_EQ(status->state().reprintResult(), std::optional<QString>("Printer not configured"));

    storeConfig([](auto& row) { row.storeConfiguration = QStringLiteral(R"({"storeName": "Cantina da Ana"})"); });
    _container->invalidate(zelboConfigProvider);
    zelbo::waitFor(status->reprintLastReceipt());
    EXPECT_EQ(status->state().reprintResult(), std::optional<QString>("No order yet"));

    const QDateTime at(QDate(2025, 3, 7), QTime(11, 5, 9), Qt::LocalTime);
    zelbo::waitFor(storeOrder(
        _database, OrderModel({.id = "o-1", .orderNumber = "kiosk-1-Ab12", .storeId = "store-1", .zelboId = "kiosk-1",
                               .status = "received", .orderType = "zelbo", .totalAmount = 3.0,
                               .paymentStatus = "paid", .paymentMethod = "pix", .createdAt = at, .updatedAt = at,
                               .items = {OrderItemModel({.id = "i-1", .orderId = "o-1", .productId = "p-1",
                                                         .productName = "Agua", .quantity = 1, .unitPrice = 3.0,
                                                         .createdAt = at})},
                               .tefData = R"({"resultadoTransacao":"0","mensagemResultado":"ok"})"})));
    _published.clear();
    zelbo::waitFor(status->reprintLastReceipt());
    ASSERT_FALSE(_published.empty());
    EXPECT_EQ(_published.front().reprintResult(), std::optional<QString>(StatusViewModel::reprintingText));
    EXPECT_EQ(status->state().reprintResult(), std::optional<QString>("Printed again: order #kiosk-1-Ab12"));
    const test::Bytes printed = test::readFileBytes(_dir.filePath(QStringLiteral("lp0")).toStdString());
    const std::string text(printed.begin(), printed.end());
    // The store's name heads it, as it headed the sale's receipt.
    EXPECT_NE(text.find("Cantina da Ana\n"), std::string::npos);
    EXPECT_LT(text.find("SEGUNDA VIA\n"), text.find("Pedido: #kiosk-1-Ab12\n"));
}

// What a card shows of its state, and that it tells the page only of a real change.
TEST(StatusCardContent, ShowsTheStateAsTheCardReadsIt)
{
    struct Case {
        const char* name;
        ServiceState state;
        const char* status;
        const char* statusText;
        const char* details;
    };
    const std::vector<Case> cases = {
        {"not configured", card(ServiceStatus::notConfigured, {}, {}), "notConfigured", "Not configured", "Not configured"},
        {"checking", card(ServiceStatus::checking, {}, "nats://127.0.0.1:4222"), "checking", "Checking", "nats://127.0.0.1:4222"},
        {"ok", card(ServiceStatus::ok, "Connected", "host:1"), "ok", "OK", "host:1"},
        {"error with an empty address", card(ServiceStatus::error, "", ""), "error", "Error", "Not configured"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        StatusCard shown;
        shown.show(c.state);
        EXPECT_EQ(shown.status(), QString::fromLatin1(c.status));
        EXPECT_EQ(shown.statusText(), QString::fromLatin1(c.statusText));
        EXPECT_EQ(shown.details(), QString::fromLatin1(c.details));
        // An empty message is still a message: the line is shown, empty.
        EXPECT_EQ(shown.hasMessage(), c.state.message.has_value());
        EXPECT_EQ(shown.message(), c.state.message.value_or(QString()));
    }

    StatusCard shown;
    QSignalSpy changes(&shown, &StatusCard::contentChanged);
    shown.show(ServiceState{});
    EXPECT_EQ(changes.count(), 0);
    shown.show(card(ServiceStatus::checking, {}, "host:1"));
    shown.show(card(ServiceStatus::checking, {}, "host:1"));
    EXPECT_EQ(changes.count(), 1);
}

}  // namespace
}  // namespace zelbo
