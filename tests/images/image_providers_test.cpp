// The object-store and branding entries, built from the configuration row in a real database.
#include "config_database.h"
#include "data/services/branding/branding_providers.h"
#include "data/services/minio/minio_providers.h"
#include "support/event_loop.h"
#include "support/fake_timers.h"
#include "support/log_capture.h"
#include "support/s3_server.h"
#include "support/wait_for.h"

#include <gtest/gtest.h>

#include <QCoro/QCoroNetworkReply>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QTcpServer>
#include <QTest>

namespace zelbo {
namespace {

// Fetches with a manager of its own and blocks until the reply ends. A failure comes back as a
// text rather than as empty bytes, so a comparison with the expected picture shows at once that
// the request failed. The reply is declared after the manager and so goes first: the manager is
// its parent and would otherwise delete it a second time.
QByteArray download(const QString& url)
{
    QNetworkAccessManager network;
    QNetworkRequest request{QUrl(url)};
    // Ends a stalled transfer with an error after ten seconds, which also ends the wait below.
    request.setTransferTimeout(10000);
    std::unique_ptr<QNetworkReply> reply(network.get(request));
    test::waitFor(qCoro(reply.get()).waitForFinished());
    return reply->error() == QNetworkReply::NoError ? reply->readAll() : QByteArray("download failed");
}

// Port 0 lets the system pick a free port. The number is read while the probe still listens, then
// the probe's destructor closes it, so a connection made soon after is refused.
int closedPort()
{
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost, 0);
    return probe.serverPort();
}

// A fresh container over a database of its own, with retry timers the test moves by hand.
class Entries : public testing::Test {
protected:
    // Attaching also opens the database entry, which is why store() can be used from here on.
    void SetUp() override { _database.attach(_container); }

    // Runs the event loop until the entry has a result. An entry that ends in error throws here,
    // which the bad host test relies on.
    template <typename T>
    T await(const FutureProvider<T>& provider)
    {
        return test::waitFor(_container.future(provider));
    }

    // Stores the row and refreshes the configuration entry, as a back-office event does.
    void refreshWith(const db::ZelboConfigCompanion& row)
    {
        // The row has to be in place before the entry is invalidated, or the rebuild could still
        // read the older one.
        _database.store(row);
        _container.invalidate(zelboConfigProvider);
    }

    // Declared before the container, whose initialiser takes it. The tests also read it to see
    // whether a retry is pending.
    std::shared_ptr<test::FakeTimers> _timers = std::make_shared<test::FakeTimers>();
    ProviderContainer _container{_timers};
    test::ConfigDatabase _database;
    test::LogCapture _log;
};

// --- minioServiceProvider ---

using MinioServiceEntry = Entries;

// Both cases give a null service, so only the log line tells a missing row from a row with a field
// absent. Comparing the whole list also shows that the reason is logged once.
TEST_F(MinioServiceEntry, NothingWithoutARowOrWithAnAbsentField)
{
    EXPECT_EQ(await(minioServiceProvider), nullptr);
    EXPECT_EQ(_log.lines(), std::vector<std::string>{"MinIO not available: Zelbo not configured"});

    _log.clear();
    refreshWith(test::ConfigDatabase::row(std::nullopt));
    EXPECT_EQ(await(minioServiceProvider), nullptr);
    EXPECT_EQ(_log.lines(), std::vector<std::string>{"MinIO not available: Missing configuration"});
}

// The same object name holds different bytes in two buckets, so the downloaded text proves which
// bucket the URL was signed for.
TEST_F(MinioServiceEntry, RowReachesTheStoreAndIsReadAgainOnlyOnRefresh)
{
    test::S3Server::Options options;
    options.objects.append({QStringLiteral("products/a.png"), "picture a", {}});
    options.objects.append({QStringLiteral("products/a.png"), "picture a in other", QStringLiteral("other")});
    test::S3Server server(options);
    ASSERT_TRUE(server.start()) << server.error().toStdString();

    // No refresh is needed here, as nothing has read the configuration entry yet.
    _database.store(test::ConfigDatabase::row(server.endpoint()));
    const auto first = await(minioServiceProvider);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->client().endpoint().scheme(), QStringLiteral("http"));  // minioUseSSL false
    const auto url = await(minioImageUrlProvider(QStringLiteral("products/a.png")));
    ASSERT_TRUE(url.has_value());
    EXPECT_EQ(download(*url), "picture a");

    // A row saved without a refresh changes nothing yet.
    _database.store(test::ConfigDatabase::row(server.endpoint(), QStringLiteral("other")));
    // The same pointer means the service was kept, not rebuilt with equal settings.
    EXPECT_EQ(await(minioServiceProvider), first);

    // Only the configuration entry is invalidated. The new service and the new URL show that the
    // entries built on it follow.
    _container.invalidate(zelboConfigProvider);
    const auto second = await(minioServiceProvider);
    ASSERT_NE(second, nullptr);
    EXPECT_NE(second, first);
    EXPECT_EQ(second->bucket(), QStringLiteral("other"));
    const auto otherUrl = await(minioImageUrlProvider(QStringLiteral("products/a.png")));
    ASSERT_TRUE(otherUrl.has_value());
    EXPECT_EQ(download(*otherUrl), "picture a in other");
}

// A host that cannot be parsed is thrown by the service entry and passed on by the URL entry,
// without a log line. A signing failure, tested further down, is instead logged and turned into no
// URL.
TEST_F(MinioServiceEntry, BadHostIsAnErrorThatTheUrlEntriesShare)
{
    _database.store(test::ConfigDatabase::row(QStringLiteral("bad host!:9000")));
    EXPECT_THROW(await(minioServiceProvider), ZelboException);
    EXPECT_THROW(await(minioImageUrlProvider(QStringLiteral("a.png"))), ZelboException);
    EXPECT_TRUE(_log.lines().empty());
}

// --- minioImageUrlProvider ---

using MinioImageUrlEntry = Entries;

TEST_F(MinioImageUrlEntry, EmptyPathNeverConsultsTheStore)
{
    // The row is complete, so the missing URL can only come from the empty path.
    _database.store(test::ConfigDatabase::row(QStringLiteral("127.0.0.1:9")));
    EXPECT_EQ(await(minioImageUrlProvider(QString())), std::nullopt);
    // The service entry was never built, so the empty path is answered before the service is asked
    // for.
    EXPECT_FALSE(_container.exists(minioServiceProvider));
}

TEST_F(MinioImageUrlEntry, NothingWithoutConfiguration)
{
    EXPECT_EQ(await(minioImageUrlProvider(QStringLiteral("a.png"))), std::nullopt);
}

// The service itself builds without trouble here. Signing fails because it first asks the server
// for the bucket's region, and the port refuses the connection.
TEST_F(MinioImageUrlEntry, SigningFailureIsLoggedGivesNothingAndIsNotRetried)
{
    _database.store(test::ConfigDatabase::row(QStringLiteral("127.0.0.1:%1").arg(closedPort())));
    // Held until the end of the test, so that the timer count of zero below cannot come from the
    // entry having been released.
    auto watch = _container.listen(minioImageUrlProvider(QStringLiteral("products/a b.png")));
    EXPECT_EQ(await(minioImageUrlProvider(QStringLiteral("products/a b.png"))), std::nullopt);
    EXPECT_EQ(_log.lines(), std::vector<std::string>{"Error getting presigned URL for products/a b.png: "
                                                     "Exception: Bucket region request failed: "
                                                     "Connection refused"});
    EXPECT_EQ(_timers->pendingCount(), 0u);
}

TEST_F(MinioImageUrlEntry, OneUrlPerPathWhileWatchedAndANewOneAfterRelease)
{
    // Signatures dated one second apart, so that every signing gives a different URL.
    _container.overrideWith<std::shared_ptr<MinioService>>(minioServiceProvider, [](Ref) -> QCoro::Task<std::shared_ptr<MinioService>> {
        // The region is given here, so signing has no need to ask a server, and none is started in
        // this test.
        auto service = std::make_shared<MinioService>(S3Endpoint(QStringLiteral("127.0.0.1"), 9000, false),
                                                      S3Credentials{QStringLiteral("a"), QStringLiteral("s")},
                                                      QStringLiteral("kiosk"), QStringLiteral("us-east-1"));
        // Shared, because the clock outlives this coroutine and keeps counting between calls. The
        // first signing is dated 12:00:01, the next 12:00:02.
        auto next = std::make_shared<QDateTime>(QDateTime(QDate(2026, 1, 1), QTime(12, 0), Qt::UTC));
        service->client().setClock([next]() {
            *next = next->addSecs(1);
            return *next;
        });
        co_return service;
    });
    const QString path = QStringLiteral("products/a.png");
    // Reads the present state without waiting. The outer optional is empty while there is no
    // result, the inner one when the result is that there is no URL, so signedUrl checks both.
    const auto urlOf = [this](const QString& p) { return _container.read(minioImageUrlProvider(p)).valueOrNull(); };

    int changes = 0;
    auto firstCard = _container.listen(minioImageUrlProvider(path), [&changes]() { ++changes; });
    auto secondCard = _container.listen(minioImageUrlProvider(path), [&changes]() { ++changes; });
    auto otherCard = _container.listen(minioImageUrlProvider(QStringLiteral("products/b.png")));
    const auto signedUrl = [&](const QString& p) {
        const auto url = urlOf(p);
        return url.has_value() && url->has_value();
    };
    ASSERT_TRUE(QTest::qWaitFor([&] { return signedUrl(path) && signedUrl(QStringLiteral("products/b.png")); }, 5000));
    const auto shared = urlOf(path);
    EXPECT_TRUE(shared->value().contains(QStringLiteral("/kiosk/products/a.png?")));
    EXPECT_NE(urlOf(QStringLiteral("products/b.png")), shared);

    firstCard.close();
    // Lets the calls posted by the close run, so that a release done a little later would be
    // noticed too.
    ASSERT_TRUE(test::waitForPostedCalls());
    EXPECT_EQ(urlOf(path), shared);  // the second card still holds it
    secondCard.close();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !_container.exists(minioImageUrlProvider(path)); }, 5000));
    // The other path is still watched, so releasing one entry must leave it alone.
    EXPECT_TRUE(_container.exists(minioImageUrlProvider(QStringLiteral("products/b.png"))));

    auto laterCard = _container.listen(minioImageUrlProvider(path));
    ASSERT_TRUE(QTest::qWaitFor([&] { return signedUrl(path); }, 5000));
    const auto resigned = urlOf(path);
    // The entry was built again and signed at a later second, so the URL cannot be the old one.
    EXPECT_NE(resigned, shared);
}

// --- brandingConfigProvider ---

using BrandingEntry = Entries;

TEST_F(BrandingEntry, StoreConfigurationGivesTheBrandingOrTheDefaultSilently)
{
    struct Case {
        const char* name;
        std::optional<QString> storeConfiguration;  // nothing: no row at all
        BrandingConfig expected;
    };
    const Case cases[] = {
        {"no row", std::nullopt, BrandingConfig()},
        {"not JSON", QStringLiteral("{\"branding_primary_color\": \"#D32F2F\""), BrandingConfig()},
        {"not an object", QStringLiteral("[\"#D32F2F\"]"), BrandingConfig()},
        {"a number for the logo", QStringLiteral(R"({"branding_primary_color": "#D32F2F", "branding_logo_image": 7})"),
         BrandingConfig()},
        {"full branding",
         QStringLiteral(R"({"branding_primary_color": "#D32F2F", "branding_secondary_color": "388e3c",
                           "branding_splash_image": "s3://media/splash.png", "branding_logo_image": "logo.png"})"),
         BrandingConfig(0xFFD32F2F, 0xFF388E3C, QStringLiteral("/media/splash.png"), QStringLiteral("logo.png"))},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.storeConfiguration)
            refreshWith(test::ConfigDatabase::row(std::nullopt, std::nullopt, false, *c.storeConfiguration));
        EXPECT_EQ(await(brandingConfigProvider), c.expected);
    }
    // Broken JSON is not logged either.
    EXPECT_TRUE(_log.lines().empty());
}

TEST_F(BrandingEntry, FollowsTheConfigurationOnlyWhenItIsRefreshed)
{
    const auto colourRow = [](const char* colour) {
        return test::ConfigDatabase::row(std::nullopt, std::nullopt, false,
                                         QStringLiteral(R"({"branding_primary_color": "%1"})").arg(colour));
    };
    _database.store(colourRow("#D32F2F"));
    // Keeps the entry alive between the reads, so the second one sees the held value and not a
    // fresh build.
    auto shell = _container.listen(brandingConfigProvider);
    EXPECT_EQ(await(brandingConfigProvider).primaryColor(), 0xFFD32F2Fu);

    _database.store(colourRow("#388E3C"));
    EXPECT_EQ(await(brandingConfigProvider).primaryColor(), 0xFFD32F2Fu);
    _container.invalidate(zelboConfigProvider);
    EXPECT_EQ(await(brandingConfigProvider).primaryColor(), 0xFF388E3Cu);
}

}  // namespace
}  // namespace zelbo
