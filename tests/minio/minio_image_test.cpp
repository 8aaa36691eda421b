// The object-store picture view: which of loading box, fallback and picture it shows, how views
// share and release the container's URL entries, and the disk cache its downloads go through.
#include "core/provider_scope.h"
#include "data/services/minio/minio_providers.h"
#include "support/event_loop.h"
#include "support/fake_timers.h"
#include "support/s3_server.h"
#include "ui/core/widgets/image_cache_network_factory.h"

#include <gtest/gtest.h>

#include <QBuffer>
#include <QDateTime>
#include <QFileInfo>
#include <QCoro/QCoroSignal>
#include <QImage>
#include <QNetworkDiskCache>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QTest>
#include <QtQml/qqmlextensionplugin.h>

// Needed for the "import Zelbo" in the views below: it links the module's static plugin into this
// program.
Q_IMPORT_QML_PLUGIN(ZelboPlugin)

namespace zelbo {
namespace {

// The colour does not matter here. The tests look at the decoded size and at whether a picture is
// shown.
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

// The probe closes when it goes out of scope, after its port number has been read, so a request
// sent there is refused at once rather than timing out.
int closedPort()
{
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost, 0);
    return probe.serverPort();
}

using ServiceRule = std::function<QCoro::Task<std::shared_ptr<MinioService>>(Ref)>;

// Holds the object-store service back until the test lets it go, to see the loading state.
class Gate : public QObject {
    Q_OBJECT
Q_SIGNALS:
    // Resumes the coroutines that are waiting at that moment. One that starts to wait after the
    // signal is not woken by it, so a test emits it only once its view has begun the lookup.
    void opened();
};

// Each test creates views from QML text and looks at them from outside, through their "shown"
// property and the object names of their children. The service entry is overridden before the
// first view that needs it, as creating a view with a path starts the lookup at once.
class MinioImageTest : public testing::Test {
protected:
    // The second object downloads without error but cannot be decoded, which makes the picture
    // fail at its very last step.
    static void SetUpTestSuite()
    {
        test::S3Server::Options options;
        options.objects.append({QStringLiteral("products/x burger.png"), pngOf(800, 600), {}});
        options.objects.append({QStringLiteral("products/broken.png"), "not a picture", {}});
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
        // The disk cache writes to this folder, so the tests make no sense without it.
        ASSERT_TRUE(_cacheDir.isValid());
        _engine.addImportPath(QStringLiteral("qrc:/qt/qml"));
        _engine.setNetworkAccessManagerFactory(&_networkFactory);
        // Views find their container through the engine, so it has to be attached before any view
        // is created.
        ProviderScope::attach(_engine, _container);
    }

    // Takes the keys and the bucket from the shared server. Servers started by single tests leave
    // these at their defaults, as the shared one does, so the helper also signs for them when
    // given their endpoint.
    static std::shared_ptr<MinioService> serviceAt(const QString& endpoint)
    {
        return MinioService::fromEndpoint(endpoint, server->options().accessKey, server->options().secretKey,
                                          server->options().bucket, false);
    }
    // Wraps a finished service as an entry that answers without waiting. A null service is allowed
    // and stands for a shop without configuration.
    static ServiceRule give(std::shared_ptr<MinioService> service)
    {
        return [service](Ref) -> QCoro::Task<std::shared_ptr<MinioService>> { co_return service; };
    }

    // A view of `path` with a fallback the test can find.
    std::unique_ptr<QQuickItem> view(const QString& pathExpression, int size = 100)
    {
        // The path is put in as a QML expression, not as text, so a test can pass undefined or
        // null. Real paths go through quoted() first.
        QQmlComponent component(&_engine);
        component.setData(QStringLiteral(R"(
            import QtQuick
            import Zelbo
            MinioImage {
                width: %2; height: %2
                imagePath: %1
                fallback: Component { Rectangle { objectName: "placeholder"; color: "red" } }
            })")
                              .arg(pathExpression)
                              .arg(size)
                              .toUtf8(),
                          QUrl());
        // The caller owns the view, and destroying it is how the tests make it let go of its URL
        // entry.
        std::unique_ptr<QQuickItem> item(qobject_cast<QQuickItem*>(component.create()));
        // Not an assertion that returns, since this method has a result. Callers check for null
        // themselves.
        EXPECT_TRUE(item) << component.errorString().toStdString();
        return item;
    }
    static QString quoted(const QString& path) { return QStringLiteral("\"%1\"").arg(path); }

    // One of "loading", "fallback" or "picture".
    static QString shown(QQuickItem* item) { return item->property("shown").toString(); }
    static bool waitUntilShown(QQuickItem* item, const QString& what)
    {
        // Keeps the event loop running while it waits, which the lookup and the download depend
        // on. Gives false after ten seconds.
        return QTest::qWaitFor([&] { return shown(item) == what; }, 10000);
    }
    static bool visible(QQuickItem* item, const char* name)
    {
        // A child that does not exist counts as not visible.
        const auto* child = item->findChild<QQuickItem*>(QString::fromLatin1(name));
        return child && child->isVisible();
    }
    static QUrl pictureUrl(QQuickItem* item)
    {
        return item->findChild<QQuickItem*>(QStringLiteral("minioImagePicture"))->property("source").toUrl();
    }
    static bool hasLoadingIndicator(QQuickItem* item)
    {
        // The loader can be there without having made its item. Only the item means that the
        // indicator has been created.
        const auto* loader = item->findChild<QQuickItem*>(QStringLiteral("minioImageLoadingIndicator"));
        return loader && loader->property("item").value<QQuickItem*>() != nullptr;
    }
    static bool hasPlaceholder(QQuickItem* item)
    {
        // The fallback component is created only when it is needed, so its existence alone tells
        // whether it is in use.
        return item->findChild<QQuickItem*>(QStringLiteral("placeholder")) != nullptr;
    }

    static test::S3Server* server;
    QTemporaryDir _cacheDir;
    ImageCacheNetworkFactory _networkFactory{_cacheDir.path()};  // outlives the engine, which does not own it
    // Retries of failed entries wait for the test, which never moves the clock.
    ProviderContainer _container{std::make_shared<test::FakeTimers>()};
    // Comes after the factory and the container, so that it is destroyed before them.
    QQmlEngine _engine;
    Gate _gate;
};

test::S3Server* MinioImageTest::server = nullptr;

TEST_F(MinioImageTest, NoPathShowsTheFallbackWithoutLookingUp)
{
    // These are QML expressions: two kinds of missing value and an empty text.
    for (const QString& path : {QStringLiteral("undefined"), QStringLiteral("null"), QStringLiteral("\"\"")}) {
        SCOPED_TRACE(path.toStdString());
        const auto item = view(path);
        ASSERT_TRUE(item);
        // Checked without waiting, as no path is ever looked up and the fallback is there from the
        // start.
        EXPECT_EQ(shown(item.get()), QStringLiteral("fallback"));
        EXPECT_TRUE(hasPlaceholder(item.get()));
    }
    // Not one entry was made, not even a URL entry for the empty path.
    EXPECT_TRUE(_container.entryNames().empty());
}

TEST_F(MinioImageTest, LoadingThenPictureDecodedAtShownSize)
{
    _container.overrideWith<std::shared_ptr<MinioService>>(minioServiceProvider, [this](Ref) -> QCoro::Task<std::shared_ptr<MinioService>> {
        // The service entry stays pending here until the test emits the signal, so the view can be
        // examined in its loading state for as long as needed.
        auto opened = qCoro(&_gate, &Gate::opened);
        co_await opened;
        co_return serviceAt(server->endpoint());
    });
    const auto item = view(quoted(QStringLiteral("products/x burger.png")));
    ASSERT_TRUE(item);
    EXPECT_EQ(shown(item.get()), QStringLiteral("loading"));
    EXPECT_TRUE(visible(item.get(), "minioImageLoading"));
    EXPECT_FALSE(hasPlaceholder(item.get()));
    // The grey box at once; its progress indicator only once the picture is slow to come.
    EXPECT_FALSE(hasLoadingIndicator(item.get()));
    EXPECT_TRUE(QTest::qWaitFor([&] { return hasLoadingIndicator(item.get()); }, 5000));

    // From here the rest follows in order: the service, the signed URL, the download and the
    // decoding.
    Q_EMIT _gate.opened();
    ASSERT_TRUE(waitUntilShown(item.get(), QStringLiteral("picture"))) << shown(item.get()).toStdString();
    EXPECT_TRUE(visible(item.get(), "minioImagePicture"));
    EXPECT_FALSE(visible(item.get(), "minioImageLoading"));
    EXPECT_FALSE(hasLoadingIndicator(item.get()));
    // 800 x 600 covering a 100 x 100 box decodes to about 133 x 100, not 800 x 600.
    const auto* picture = item->findChild<QQuickItem*>(QStringLiteral("minioImagePicture"));
    EXPECT_LE(picture->implicitWidth(), 200);
    // Covering scales by the larger ratio, 100 / 600, which gives 133 x 100. Fitting inside the
    // box would use 100 / 800 and give 100 x 75, which this line rules out.
    EXPECT_GE(picture->implicitHeight(), 100);
}

// The cases follow the way to a picture and break it one step later each time: the service fails,
// there is none, signing fails, the object is missing, the bytes are no picture. The view must end
// in the same state each time, and not stay in loading.
TEST_F(MinioImageTest, EveryFailureShowsTheFallback)
{
    struct Case {
        const char* name;
        ServiceRule service;
        const char* path;
    };
    const Case cases[] = {
        {"service in error",
         [](Ref) -> QCoro::Task<std::shared_ptr<MinioService>> {
             throw ZelboException("bad endpoint");
             // Never reached, but it makes the lambda a coroutine. The exception is then kept in
             // the task and becomes the entry's error, instead of being thrown at the caller.
             co_return std::shared_ptr<MinioService>();
         },
         "products/x burger.png"},
        {"no service", give(nullptr), "products/x burger.png"},
        {"signing failed", give(serviceAt(QStringLiteral("127.0.0.1:%1").arg(closedPort()))),
         "products/x burger.png"},
        {"picture missing", give(serviceAt(server->endpoint())), "products/missing.png"},
        {"not a picture", give(serviceAt(server->endpoint())), "products/broken.png"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A container for each case, so that no entry or error is carried over. It is declared
        // before the view, so the view goes first and can still release its entry.
        ProviderContainer container(std::make_shared<test::FakeTimers>());
        container.overrideWith(minioServiceProvider, c.service);
        ProviderScope::attach(_engine, container);
        const auto item = view(quoted(QString::fromUtf8(c.path)));
        ASSERT_TRUE(item);
        EXPECT_TRUE(waitUntilShown(item.get(), QStringLiteral("fallback"))) << shown(item.get()).toStdString();
        EXPECT_TRUE(hasPlaceholder(item.get()));
        EXPECT_FALSE(visible(item.get(), "minioImageLoading"));
    }
    // The containers of the loop are gone, so the engine is pointed back at the fixture's own.
    ProviderScope::attach(_engine, _container);
}

// The service is held back, so the path changes while the first lookup is still under way.
TEST_F(MinioImageTest, ChangingThePathReleasesTheOlderLookup)
{
    _container.overrideWith<std::shared_ptr<MinioService>>(minioServiceProvider, [this](Ref) -> QCoro::Task<std::shared_ptr<MinioService>> {
        auto opened = qCoro(&_gate, &Gate::opened);
        co_await opened;
        co_return serviceAt(server->endpoint());
    });
    const QString path = QStringLiteral("products/x burger.png");
    const auto item = view(quoted(path));
    ASSERT_TRUE(item);
    // Creating the view was enough to start the lookup, so the later check that the entry is gone
    // means something.
    ASSERT_TRUE(_container.exists(minioImageUrlProvider(path)));
    item->setProperty("imagePath", QString());
    EXPECT_EQ(shown(item.get()), QStringLiteral("fallback"));
    EXPECT_TRUE(QTest::qWaitFor([&] { return !_container.exists(minioImageUrlProvider(path)); }, 5000));
    Q_EMIT _gate.opened();  // the service arrives now, and must change nothing
    // Gives a late result time to arrive, so that the checks after it would notice if it reached
    // the view.
    ASSERT_TRUE(test::waitForPostedCalls());
    EXPECT_EQ(shown(item.get()), QStringLiteral("fallback"));
    EXPECT_TRUE(pictureUrl(item.get()).isEmpty());
}

TEST_F(MinioImageTest, ViewsOfOnePathShareOneUrlUntilTheLastGoes)
{
    // Each signing is dated a second later than the one before, so two signings never agree.
    auto minio = serviceAt(server->endpoint());
    // Shared, because the clock is stored with the service. The first signing adds 0 seconds and
    // the second 1, so a view that signed for itself would get a URL of its own.
    auto signings = std::make_shared<int>(0);
    minio->client().setClock([signings]() { return QDateTime::currentDateTimeUtc().addSecs((*signings)++); });
    _container.overrideWith(minioServiceProvider, give(minio));
    const QString path = QStringLiteral("products/x burger.png");

    auto first = view(quoted(path));
    // Another size on purpose: the URL is shared by path, whatever size it is shown at.
    auto second = view(quoted(path), 60);
    ASSERT_TRUE(first && second);
    ASSERT_TRUE(waitUntilShown(first.get(), QStringLiteral("picture")));
    ASSERT_TRUE(waitUntilShown(second.get(), QStringLiteral("picture")));
    EXPECT_EQ(pictureUrl(first.get()), pictureUrl(second.get()));

    first.reset();
    ASSERT_TRUE(test::waitForPostedCalls());
    // One view has gone, but the other still watches the entry.
    EXPECT_TRUE(_container.exists(minioImageUrlProvider(path)));
    // Read before the second view is destroyed, as the picture goes with it.
    const QUrl shared = pictureUrl(second.get());
    second.reset();
    EXPECT_TRUE(QTest::qWaitFor([&] { return !_container.exists(minioImageUrlProvider(path)); }, 5000));

    const auto later = view(quoted(path));
    ASSERT_TRUE(waitUntilShown(later.get(), QStringLiteral("picture")));
    // With no view left the entry was dropped, so this view had to sign again, at a later second.
    EXPECT_NE(pictureUrl(later.get()), shared);
}

TEST_F(MinioImageTest, ASecondLoadOfTheUrlComesFromTheDiskCache)
{
    // A server of this test's own, so that it can be stopped.
    test::S3Server::Options options;
    options.objects.append({QStringLiteral("products/cached.png"), pngOf(400, 400), {}});
    test::S3Server own(options);
    ASSERT_TRUE(own.start()) << own.error().toStdString();
    _container.overrideWith(minioServiceProvider, give(serviceAt(own.endpoint())));

    const auto first = view(quoted(QStringLiteral("products/cached.png")), 100);
    ASSERT_TRUE(waitUntilShown(first.get(), QStringLiteral("picture")));
    const QUrl url = pictureUrl(first.get());
    // A second cache object over the same folder sees what the engine's cache has written there.
    QNetworkDiskCache cache;
    cache.setCacheDirectory(_cacheDir.path());
    // The picture may be shown before its file is finished. Stopping the server has to wait until
    // the entry can be read from disk.
    ASSERT_TRUE(QTest::qWaitFor([&] { return cache.metaData(ImageCacheNetworkFactory::cacheKey(url)).isValid(); }, 5000));

    own.stop();
    // Another size misses Qt's in-memory pictures, so this load goes through the network layer.
    const auto second = view(quoted(QStringLiteral("products/cached.png")), 70);
    // The first view is still alive and holds the URL entry, so the second gets the same URL
    // without signing.
    EXPECT_EQ(pictureUrl(second.get()), url);
    EXPECT_TRUE(waitUntilShown(second.get(), QStringLiteral("picture"))) << shown(second.get()).toStdString();
}

// Every customer's visit signs the pictures anew (the URL entries go with the page that watched
// them): the cache keeps a picture under its object, so the next visit downloads nothing, and a
// picture seen once still shows while the object store is down. The folder is the owner's only.
TEST_F(MinioImageTest, APictureIsDownloadedOncePerObjectHoweverOftenItIsSigned)
{
    test::S3Server::Options options;
    options.objects.append({QStringLiteral("products/menu.png"), pngOf(300, 300), {}});
    test::S3Server own(options);
    ASSERT_TRUE(own.start()) << own.error().toStdString();
    const auto service = serviceAt(own.endpoint());
    QDateTime moment = QDateTime::currentDateTimeUtc();
    // Reads the local variable by reference, so the test moves the time of the next signing by
    // assigning to it.
    service->client().setClock([&moment] { return moment; });
    _container.overrideWith(minioServiceProvider, give(service));

    QUrl firstUrl;
    {
        // The inner scope ends this first visit: the view is destroyed and lets go of its URL
        // entry, so that the next visit has to sign again.
        const auto first = view(quoted(QStringLiteral("products/menu.png")), 100);
        ASSERT_TRUE(waitUntilShown(first.get(), QStringLiteral("picture")));
        firstUrl = pictureUrl(first.get());
        QNetworkDiskCache cache;
        cache.setCacheDirectory(_cacheDir.path());
        ASSERT_TRUE(QTest::qWaitFor(
            [&] { return cache.metaData(ImageCacheNetworkFactory::cacheKey(firstUrl)).isValid(); }, 5000));
    }
    QFileInfo folder(_cacheDir.path());
    // None of the read and search rights of the group and of others may be set.
    EXPECT_EQ(folder.permissions() & (QFile::ReadGroup | QFile::ReadOther | QFile::ExeGroup | QFile::ExeOther),
              QFile::Permissions());

    struct Visit {
        const char* name;
        std::function<void()> before;
    };
    // The order matters: the first visit needs the server running to refuse its requests, and
    // nothing starts it again after the second has stopped it.
    const Visit visits[] = {
        // Any request for the picture now fails: only the cache can show it.
        {"next customer", [&] { own.injectFault(503, 1000, QStringLiteral("menu.png")); }},
        {"object store down", [&] { own.stop(); }},
    };
    int size = 90;
    for (const Visit& visit : visits) {
        SCOPED_TRACE(visit.name);
        visit.before();
        moment = moment.addSecs(60);  // a later signing: another URL for the same object
        // The sizes are 80 and then 70, both different from the first 100, so Qt's in-memory
        // pictures cannot answer and the load has to go through the disk cache.
        const auto again = view(quoted(QStringLiteral("products/menu.png")), size -= 10);
        // The URL arrives only after the signing, so wait for it before comparing.
        ASSERT_TRUE(QTest::qWaitFor([&] { return pictureUrl(again.get()).isValid(); }, 5000));
        EXPECT_NE(pictureUrl(again.get()), firstUrl);
        // The two URLs differ only in their signing parameters, which the key leaves out. This is
        // what lets the second visit find the first one's file.
        EXPECT_EQ(ImageCacheNetworkFactory::cacheKey(pictureUrl(again.get())), ImageCacheNetworkFactory::cacheKey(firstUrl));
        EXPECT_TRUE(waitUntilShown(again.get(), QStringLiteral("picture"))) << shown(again.get()).toStdString();
    }
}

// Parameters whose names start with X-Amz- are dropped, in upper or lower case, and others stay:
// "?x-amz-date=1&v=2&X-Amz-Signature=z" leaves "?v=2". When nothing is left, the question mark
// goes as well. A URL without a query is its own key.
TEST(ImageCacheKey, TheSignatureIsLeftOutAndTheRestKeptAsWritten)
{
    const struct {
        const char* url;
        const char* key;
    } cases[] = {
        {"http://127.0.0.1:9000/kiosk/products/a.png?X-Amz-Algorithm=AWS4-HMAC-SHA256&X-Amz-Credential=AKIA%2F20250101"
         "&X-Amz-Date=20250101T000000Z&X-Amz-Expires=3600&X-Amz-SignedHeaders=host&X-Amz-Signature=abc",
         "http://127.0.0.1:9000/kiosk/products/a.png"},
        {"http://h/kiosk/p%20q.png?x-amz-date=1&v=2&X-Amz-Signature=z", "http://h/kiosk/p%20q.png?v=2"},
        {"http://h/kiosk/plain.png", "http://h/kiosk/plain.png"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.url);
        // Compared fully encoded, since the default form would turn %20 into a space and hide a
        // change in how the path is written.
        EXPECT_EQ(ImageCacheNetworkFactory::cacheKey(QUrl(QString::fromLatin1(c.url))).toString(QUrl::FullyEncoded),
                  QString::fromLatin1(c.key));
    }
}

}  // namespace
}  // namespace zelbo

#include "minio_image_test.moc"
