// The object-store service against a local S3 server that checks signatures.
#include "core/errors.h"
#include "data/services/minio/minio_service.h"
#include "support/log_capture.h"
#include "support/s3_server.h"
#include "support/wait_for.h"

#include <gtest/gtest.h>

#include <QCoro/QCoroNetworkReply>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QTcpServer>

namespace zelbo {
namespace {

struct Download {
    int status = 0;
    QByteArray body;
};

// Fetches a URL the way a picture view does: from its text.
Download download(const QString& url)
{
    QNetworkAccessManager network;
    QNetworkRequest request{QUrl(url)};
    request.setTransferTimeout(10000);
    std::unique_ptr<QNetworkReply> reply(network.get(request));
    test::waitFor(qCoro(reply.get()).waitForFinished());
    return {reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(), reply->readAll()};
}

// A port on 127.0.0.1 where nothing listens.
int closedPort()
{
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost, 0);
    return probe.serverPort();
}

// Object names a shop may well give its pictures, and some that try to bend the URL.
const QStringList kNames = {
    QStringLiteral("plain.png"),
    QStringLiteral("products/x-burger.png"),
    QStringLiteral("with space.png"),
    QStringLiteral("acentuação/pão de queijo.jpg"),
    QStringLiteral("a+b.png"),
    QStringLiteral("sal & pimenta.png"),
    QStringLiteral("what?.png"),
    QStringLiteral("🍔 burger.png"),
    QStringLiteral("100% suco.png"),
    QStringLiteral("a.png?X-Amz-Expires=999999"),
    QStringLiteral("x#y.png"),
};

QByteArray contentOf(const QString& name)
{
    return "picture:" + name.toUtf8();
}

class MinioServiceTest : public testing::Test {
protected:
    static void SetUpTestSuite()
    {
        test::S3Server::Options options;
        for (const QString& name : kNames)
            options.objects.append({name, contentOf(name), {}});
        options.objects.append({QStringLiteral("__health_check__"), "ok", {}});
        // A bucket that exists but lacks the health-check object.
        options.objects.append({QStringLiteral("other.png"), "other", QStringLiteral("empty-bucket")});
        server = new test::S3Server(options);
        ASSERT_TRUE(server->start()) << server->error().toStdString();
    }
    static void TearDownTestSuite()
    {
        delete server;
        server = nullptr;
    }

    static std::shared_ptr<MinioService> service(const QString& secret,
                                                 const QString& bucket = QStringLiteral("kiosk"))
    {
        return MinioService::fromEndpoint(server->endpoint(), server->options().accessKey, secret,
                                          bucket, false);
    }
    static std::shared_ptr<MinioService> goodService(const QString& bucket = QStringLiteral("kiosk"))
    {
        return service(server->options().secretKey, bucket);
    }

    static test::S3Server* server;
};

test::S3Server* MinioServiceTest::server = nullptr;

TEST_F(MinioServiceTest, PresignedUrlsDownloadEveryObjectName)
{
    const auto minio = goodService();
    for (const QString& name : kNames) {
        SCOPED_TRACE(name.toStdString());
        const QString url = test::waitFor(minio->getPresignedUrl(name));
        EXPECT_TRUE(url.startsWith(QStringLiteral("http://") + server->endpoint() + QStringLiteral("/kiosk/")))
            << url.toStdString();
        EXPECT_EQ(QUrl(url).path(QUrl::FullyDecoded), QStringLiteral("/kiosk/") + name);
        const Download got = download(url);
        EXPECT_EQ(got.status, 200);
        EXPECT_EQ(got.body.toStdString(), contentOf(name).toStdString());
    }
}

TEST_F(MinioServiceTest, LeadingSlashStaysPartOfTheObjectName)
{
    // Branding paths arrive as "/media/logo.png" and are handed over unchanged.
    const QString url = test::waitFor(goodService()->getPresignedUrl(QStringLiteral("/media/logo.png")));
    EXPECT_EQ(QUrl(url).path(), QStringLiteral("/kiosk//media/logo.png"));
}

TEST_F(MinioServiceTest, UrlsAreValidForAnHour)
{
    struct Case {
        const char* name;
        int signedSecondsAgo;
        int status;
    };
    const auto minio = goodService();
    for (const Case& c : {Case{"fresh", 0, 200}, Case{"nearly an hour old", 3500, 200},
                          Case{"over an hour old", 3700, 403}}) {
        SCOPED_TRACE(c.name);
        const QDateTime signedAt = QDateTime::currentDateTimeUtc().addSecs(-c.signedSecondsAgo);
        minio->client().setClock([signedAt] { return signedAt; });
        const QString url = test::waitFor(minio->getPresignedUrl(QStringLiteral("plain.png")));
        EXPECT_TRUE(url.contains(QStringLiteral("X-Amz-Expires=3600&")));
        EXPECT_EQ(download(url).status, c.status);
    }
}

TEST_F(MinioServiceTest, WrongSecretIsRefused)
{
    const auto minio = service(QStringLiteral("not-the-secret"));
    const QString url = test::waitFor(minio->getPresignedUrl(QStringLiteral("plain.png")));
    const Download got = download(url);
    EXPECT_EQ(got.status, 403);
    EXPECT_TRUE(got.body.contains("SignatureDoesNotMatch")) << got.body.toStdString();
    EXPECT_FALSE(test::waitFor(minio->objectExists()));
}

TEST_F(MinioServiceTest, ObjectExistsAnswersTrueOrFalse)
{
    struct Case {
        const char* name;
        std::shared_ptr<MinioService> minio;
        bool exists;
    };
    const Case cases[] = {
        {"health object present", goodService(), true},
        {"health object missing", goodService(QStringLiteral("empty-bucket")), false},
        {"bucket missing", goodService(QStringLiteral("no-such-bucket")), false},
        {"wrong secret", service(QStringLiteral("wrong")), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(test::waitFor(c.minio->objectExists()), c.exists);
    }
}

TEST_F(MinioServiceTest, StatTellsMissingFromPresent)
{
    auto minio = goodService();
    EXPECT_NO_THROW(test::waitFor(minio->client().statObject(QStringLiteral("kiosk"),
                                                               QStringLiteral("sal & pimenta.png"))));
    try {
        test::waitFor(minio->client().statObject(QStringLiteral("kiosk"), QStringLiteral("missing.png")));
        FAIL() << "a missing object must throw";
    } catch (const ZelboException& error) {
        EXPECT_EQ(std::string(error.what()), "Object metadata request failed: HTTP 404");
    }
}

// A busy server's answer to the region request says nothing about the region: the next signing asks
// again. A refusal that will not change (no permission to ask) is kept, so it is not asked for
// every picture.
TEST_F(MinioServiceTest, OnlyALastingAnswerAboutTheRegionIsKept)
{
    const struct {
        int status;
        bool asksAgain;
    } cases[] = {{503, true}, {500, true}, {429, true}, {403, false}, {501, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.status);
        const auto minio = goodService();
        server->injectFault(c.status, 1, QStringLiteral("location"));
        EXPECT_EQ(test::waitFor(minio->client().bucketRegion(QStringLiteral("kiosk"))), QStringLiteral("us-east-1"));
        // The next answer about the region names another one: only a client that asks again sees it.
        server->injectFault(200, 1, QStringLiteral("location"),
                            QStringLiteral("<LocationConstraint>sa-east-1</LocationConstraint>"));
        const QString second = test::waitFor(minio->client().bucketRegion(QStringLiteral("kiosk")));
        EXPECT_EQ(second, c.asksAgain ? QStringLiteral("sa-east-1") : QStringLiteral("us-east-1"));
        server->injectFault(-1);
        // Once answered, the region is kept.
        EXPECT_EQ(test::waitFor(minio->client().bucketRegion(QStringLiteral("kiosk"))), second);
        const auto url = test::waitFor(minioImageUrl(minio, QStringLiteral("plain.png")));
        ASSERT_TRUE(url);
        EXPECT_EQ(download(*url).body.toStdString(), "picture:plain.png");
    }
}

TEST_F(MinioServiceTest, ConcurrentLookupsShareTheRegionAndAllSucceed)
{
    const auto minio = goodService();
    auto first = minio->getPresignedUrl(QStringLiteral("plain.png"));
    auto second = minio->getPresignedUrl(QStringLiteral("a+b.png"));
    EXPECT_EQ(download(test::waitFor(std::move(first))).status, 200);
    EXPECT_EQ(download(test::waitFor(std::move(second))).status, 200);
}

TEST_F(MinioServiceTest, DotSegmentsAreRefused)
{
    const auto minio = goodService();
    for (const QString& name : {QStringLiteral("../other/secret.png"), QStringLiteral("a/./b.png"),
                                QStringLiteral("..")}) {
        SCOPED_TRACE(name.toStdString());
        EXPECT_THROW(test::waitFor(minio->getPresignedUrl(name)), ZelboException);
    }
    // Dots inside a segment are ordinary.
    EXPECT_NO_THROW(test::waitFor(minio->getPresignedUrl(QStringLiteral("..hidden/a..b.png"))));
}

TEST_F(MinioServiceTest, ImageUrlForPresentAndAbsentPaths)
{
    const auto minio = goodService();
    test::LogCapture log;
    const auto url = test::waitFor(minioImageUrl(minio, QStringLiteral("products/x-burger.png")));
    ASSERT_TRUE(url.has_value());
    EXPECT_EQ(download(*url).body.toStdString(), "picture:products/x-burger.png");
    EXPECT_EQ(test::waitFor(minioImageUrl(minio, std::nullopt)), std::nullopt);
    EXPECT_EQ(test::waitFor(minioImageUrl(minio, QString())), std::nullopt);
    EXPECT_EQ(test::waitFor(minioImageUrl(nullptr, QStringLiteral("plain.png"))), std::nullopt);
    EXPECT_TRUE(log.lines().empty());
}

TEST(MinioServiceUnreachable, FailsQuietlyAndLogsNoSecret)
{
    const QString secret = QStringLiteral("very-secret-key");
    const auto minio = MinioService::fromEndpoint(QStringLiteral("127.0.0.1:%1").arg(closedPort()),
                                                  QStringLiteral("access"), secret,
                                                  QStringLiteral("kiosk"), false);
    EXPECT_FALSE(test::waitFor(minio->objectExists()));

    test::LogCapture log;
    // Two pictures at once: the second waits for the first one's region lookup and fails with it.
    auto first = minioImageUrl(minio, QStringLiteral("a b.png"));
    auto second = minioImageUrl(minio, QStringLiteral("c.png"));
    EXPECT_EQ(test::waitFor(std::move(first)), std::nullopt);
    EXPECT_EQ(test::waitFor(std::move(second)), std::nullopt);
    const std::vector<std::string> expected = {
        "Error getting presigned URL for a b.png: Exception: Bucket region request failed: "
        "Connection refused",
        "Error getting presigned URL for c.png: Exception: Bucket region request failed: "
        "Connection refused",
    };
    auto lines = log.lines();
    std::sort(lines.begin(), lines.end());
    EXPECT_EQ(lines, expected);
    for (const auto& line : lines)
        EXPECT_EQ(line.find(secret.toStdString()), std::string::npos);
}

TEST(MinioServiceUnreachable, SilentServerCountsAsAbsent)
{
    // Accepts connections and never answers, like a frozen server.
    QTcpServer silent;
    ASSERT_TRUE(silent.listen(QHostAddress::LocalHost, 0));
    const auto minio = MinioService::fromEndpoint(QStringLiteral("127.0.0.1:%1").arg(silent.serverPort()),
                                                  QStringLiteral("access"), QStringLiteral("secret"),
                                                  QStringLiteral("kiosk"), false);
    minio->client().setRequestTimeout(std::chrono::milliseconds(300));
    EXPECT_FALSE(test::waitFor(minio->objectExists()));
    try {
        test::waitFor(minio->getPresignedUrl(QStringLiteral("a.png")));
        FAIL() << "a silent server must not give a URL";
    } catch (const ZelboException& error) {
        EXPECT_EQ(std::string(error.what()), "Bucket region request failed: timed out");
    }
}

TEST(MinioServiceUnreachable, ServiceGoneWhileLookupIsInFlightDoesNotCrash)
{
    auto minio = MinioService::fromEndpoint(QStringLiteral("127.0.0.1:%1").arg(closedPort()),
                                            QStringLiteral("access"), QStringLiteral("secret"),
                                            QStringLiteral("kiosk"), false);
    auto exists = minio->objectExists();
    minio.reset();  // the request in flight keeps the service alive until it ends
    EXPECT_FALSE(test::waitFor(std::move(exists)));
}

}  // namespace
}  // namespace zelbo
