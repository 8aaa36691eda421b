// The object-store picture view: which of loading box, fallback and picture it shows, and the
// disk cache its downloads go through.
#include "data/services/minio/minio_service.h"
#include "support/s3_server.h"
#include "support/wait_for.h"
#include "ui/core/widgets/image_cache_network_factory.h"
#include "ui/core/widgets/minio_image_source.h"

#include <gtest/gtest.h>

#include <QBuffer>
#include <QCoro/QCoroSignal>
#include <QImage>
#include <QNetworkDiskCache>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QTemporaryDir>
#include <QTest>
#include <QtQml/qqmlextensionplugin.h>

Q_IMPORT_QML_PLUGIN(ZelboPlugin)

namespace zelbo {
namespace {

QByteArray pngOf(int width, int height)
{
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(Qt::darkGreen);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

// Holds resolver answers back until the test lets them go, to see the loading state.
class Gate : public QObject {
    Q_OBJECT
Q_SIGNALS:
    void opened();
};

class MinioImageTest : public testing::Test {
protected:
    static void SetUpTestSuite()
    {
        test::S3Server::Options options;
        options.objects.append({QStringLiteral("products/x burger.png"), pngOf(800, 600), {}});
        options.objects.append({QStringLiteral("products/broken.png"), "not a picture", {}});
        // Shown by one test only: Qt's in-memory picture cache must not answer for the network.
        options.objects.append({QStringLiteral("products/cached.png"), pngOf(40, 40), {}});
        server = new test::S3Server(options);
        ASSERT_TRUE(server->start()) << server->error().toStdString();
    }
    static void TearDownTestSuite()
    {
        delete server;
        server = nullptr;
    }

    void SetUp() override
    {
        ASSERT_TRUE(_cacheDir.isValid());
        _engine.addImportPath(QStringLiteral("qrc:/qt/qml"));
        _engine.setNetworkAccessManagerFactory(new ImageCacheNetworkFactory(_cacheDir.path()));
        _minio = MinioService::fromEndpoint(server->endpoint(), server->options().accessKey,
                                            server->options().secretKey, server->options().bucket,
                                            false);
    }
    void TearDown() override { MinioImageSource::setResolver({}); }

    // Resolves through the real service, each answer held until the gate opens.
    void resolveThroughGate()
    {
        MinioImageSource::setResolver([this](QString path) -> QCoro::Task<std::optional<QString>> {
            co_await qCoro(&_gate, &Gate::opened);
            co_return co_await minioImageUrl(_minio, path);
        });
    }

    // A 100 x 100 view of `path` with a fallback the test can find.
    std::unique_ptr<QQuickItem> view(const QString& pathExpression)
    {
        QQmlComponent component(&_engine);
        component.setData(QStringLiteral(R"(
            import QtQuick
            import Zelbo
            MinioImage {
                width: 100; height: 100
                imagePath: %1
                fallback: Component { Rectangle { objectName: "placeholder"; color: "red" } }
            })")
                              .arg(pathExpression)
                              .toUtf8(),
                          QUrl());
        std::unique_ptr<QQuickItem> item(qobject_cast<QQuickItem*>(component.create()));
        EXPECT_TRUE(item) << component.errorString().toStdString();
        return item;
    }

    static QString shown(QQuickItem* item) { return item->property("shown").toString(); }
    static bool waitUntilShown(QQuickItem* item, const QString& what)
    {
        return QTest::qWaitFor([&] { return shown(item) == what; }, 10000);
    }
    static bool visible(QQuickItem* item, const char* name)
    {
        const auto* child = item->findChild<QQuickItem*>(QString::fromLatin1(name));
        return child && child->isVisible();
    }

    static test::S3Server* server;
    QTemporaryDir _cacheDir;
    QQmlEngine _engine;
    std::shared_ptr<MinioService> _minio;
    Gate _gate;
};

test::S3Server* MinioImageTest::server = nullptr;

TEST_F(MinioImageTest, NoPathShowsTheFallbackWithoutLookingUp)
{
    bool asked = false;
    MinioImageSource::setResolver([&asked](QString) -> QCoro::Task<std::optional<QString>> {
        asked = true;
        co_return std::nullopt;
    });
    for (const QString& path : {QStringLiteral("undefined"), QStringLiteral("null"), QStringLiteral("\"\"")}) {
        SCOPED_TRACE(path.toStdString());
        const auto item = view(path);
        ASSERT_TRUE(item);
        EXPECT_EQ(shown(item.get()), QStringLiteral("fallback"));
        EXPECT_NE(item->findChild<QQuickItem*>(QStringLiteral("placeholder")), nullptr);
    }
    EXPECT_FALSE(asked);
}

TEST_F(MinioImageTest, LoadingThenPictureDecodedAtShownSize)
{
    resolveThroughGate();
    const auto item = view(QStringLiteral("\"products/x burger.png\""));
    ASSERT_TRUE(item);
    EXPECT_EQ(shown(item.get()), QStringLiteral("loading"));
    EXPECT_TRUE(visible(item.get(), "minioImageLoading"));
    EXPECT_EQ(item->findChild<QQuickItem*>(QStringLiteral("placeholder")), nullptr);

    Q_EMIT _gate.opened();
    ASSERT_TRUE(waitUntilShown(item.get(), QStringLiteral("picture"))) << shown(item.get()).toStdString();
    EXPECT_TRUE(visible(item.get(), "minioImagePicture"));
    EXPECT_FALSE(visible(item.get(), "minioImageLoading"));
    // 800 x 600 covering a 100 x 100 box decodes to about 133 x 100, not 800 x 600.
    const auto* picture = item->findChild<QQuickItem*>(QStringLiteral("minioImagePicture"));
    EXPECT_LE(picture->implicitWidth(), 200);
    EXPECT_GE(picture->implicitHeight(), 100);
}

TEST_F(MinioImageTest, EveryFailureShowsTheFallback)
{
    struct Case {
        const char* name;
        MinioImageSource::Resolver resolver;
        const char* path;
    };
    const Case cases[] = {
        {"lookup in error",
         [](QString) -> QCoro::Task<std::optional<QString>> {
             throw std::runtime_error("no object store");
             co_return std::nullopt;
         },
         "products/x burger.png"},
        {"lookup gave nothing",
         [](QString) -> QCoro::Task<std::optional<QString>> { co_return std::nullopt; },
         "products/x burger.png"},
        {"picture missing", {}, "products/missing.png"},
        {"not a picture", {}, "products/broken.png"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.resolver)
            MinioImageSource::setResolver(c.resolver);
        else
            MinioImageSource::setResolver([this](QString path) { return minioImageUrl(_minio, path); });
        const auto item = view(QStringLiteral("\"%1\"").arg(QLatin1String(c.path)));
        ASSERT_TRUE(item);
        EXPECT_TRUE(waitUntilShown(item.get(), QStringLiteral("fallback"))) << shown(item.get()).toStdString();
        EXPECT_NE(item->findChild<QQuickItem*>(QStringLiteral("placeholder")), nullptr);
        EXPECT_FALSE(visible(item.get(), "minioImageLoading"));
    }
}

TEST_F(MinioImageTest, ChangingThePathIgnoresTheOlderAnswer)
{
    MinioImageSource::setResolver([this](QString) -> QCoro::Task<std::optional<QString>> {
        co_await qCoro(&_gate, &Gate::opened);
        co_return QStringLiteral("http://127.0.0.1:9/old.png");
    });
    const auto item = view(QStringLiteral("\"products/x burger.png\""));
    ASSERT_TRUE(item);
    item->setProperty("imagePath", QString());
    EXPECT_EQ(shown(item.get()), QStringLiteral("fallback"));
    Q_EMIT _gate.opened();  // the answer for the old path arrives now, and must change nothing
    EXPECT_EQ(shown(item.get()), QStringLiteral("fallback"));
    const auto* picture = item->findChild<QQuickItem*>(QStringLiteral("minioImagePicture"));
    EXPECT_TRUE(picture->property("source").toUrl().isEmpty());
}

TEST_F(MinioImageTest, DownloadsLandInTheDiskCache)
{
    MinioImageSource::setResolver([this](QString path) { return minioImageUrl(_minio, path); });
    const auto item = view(QStringLiteral("\"products/cached.png\""));
    ASSERT_TRUE(item);
    ASSERT_TRUE(waitUntilShown(item.get(), QStringLiteral("picture")));
    const QUrl url = item->findChild<QQuickItem*>(QStringLiteral("minioImagePicture"))->property("source").toUrl();
    QNetworkDiskCache cache;
    cache.setCacheDirectory(_cacheDir.path());
    EXPECT_TRUE(QTest::qWaitFor([&] { return cache.metaData(url).isValid(); }, 5000));
}

}  // namespace
}  // namespace zelbo

#include "minio_image_test.moc"
