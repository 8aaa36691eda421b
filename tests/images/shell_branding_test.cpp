// The shell with the shop's branding: theme colours that follow the store configuration live, the
// welcome screen's splash picture and logo from the object store, and the window's settings.
#include "config_database.h"
#include "core/provider_scope.h"
#include "support/fake_timers.h"
#include "support/s3_server.h"
#include "ui/app/kiosk_window.h"
#include "ui/core/themes/screen_scale.h"
#include "ui/core/widgets/image_cache_network_factory.h"

#include <gtest/gtest.h>

#include <QBuffer>
#include <QImage>
#include <QQmlApplicationEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTemporaryDir>
#include <QTest>
#include <QtQml/qqmlextensionplugin.h>

// Pulls the statically linked plugin into the test program, so that the engine can find the types
// of the Zelbo module.
Q_IMPORT_QML_PLUGIN(ZelboPlugin)

namespace zelbo {
namespace {

// Encodes a plain picture in memory. The buffer writes straight into the byte array and has to be
// open before the image is saved.
QByteArray pngOf(int width, int height, Qt::GlobalColor colour)
{
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(colour);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

// Has to equal the shell's own default colour. The two below are the colours written as #D32F2F
// and #388E3C in the rows.
const QColor defaultPrimary(0x21, 0x96, 0xF3);
const QColor red(0xD3, 0x2F, 0x2F);
const QColor green(0x38, 0x8E, 0x3C);

// The real shell, loaded as start-up loads it, over a database and an object store of the test's own.
class Shell : public testing::Test {
protected:
    // One server serves the whole suite, as no test here changes its objects.
    static void SetUpTestSuite()
    {
        test::S3Server::Options options;
        options.objects.append({QStringLiteral("media/splash.png"), pngOf(540, 960, Qt::darkRed), {}});
        options.objects.append({QStringLiteral("logo.png"), pngOf(300, 100, Qt::white), {}});
        server = new test::S3Server(options);
        ASSERT_TRUE(server->start()) << server->error().toStdString();
    }
    static void TearDownTestSuite()
    {
        delete server;
        server = nullptr;
    }

    // Done before load(), so that the shell's first read already goes to the test's database.
    void SetUp() override { _database.attach(_container); }

    // A row whose store configuration is `branding` (JSON members without braces).
    void storeBranding(const QString& branding)
    {
        // The braces are added here, so callers pass only the members. This only stores the row:
        // once the shell is open, a caller must also invalidate the configuration entry.
        _database.store(test::ConfigDatabase::row(server->endpoint(), QStringLiteral("kiosk"), false,
                                                  QStringLiteral("{%1}").arg(branding)));
    }

    // The import path, the network factory and the container must all be set before the engine
    // loads, because loading creates the window and its bindings at once. Gives null if the file
    // did not load, so callers check the result before using find().
    QQuickWindow* load()
    {
        _engine.addImportPath(QStringLiteral("qrc:/qt/qml"));
        _engine.setNetworkAccessManagerFactory(&_networkFactory);
        ProviderScope::attach(_engine, _container);
        _engine.load(QUrl(QStringLiteral("qrc:/qt/qml/Zelbo/ui/app/ZelboApp.qml")));
        EXPECT_EQ(_engine.rootObjects().size(), 1);
        return _engine.rootObjects().isEmpty() ? nullptr : qobject_cast<QQuickWindow*>(_engine.rootObjects().first());
    }

    // Searches the whole tree below the window by object name. It needs a loaded window, and gives
    // null if the name is absent or the object is of another type.
    template <typename T = QQuickItem>
    T* find(const char* name) const
    {
        return _engine.rootObjects().first()->findChild<T*>(QString::fromLatin1(name));
    }
    // A gradient stop is a plain object and not an item, hence the explicit type.
    QColor splashTop() const { return find<QObject>("splashGradientTop")->property("color").value<QColor>(); }
    bool brandingRead() const { return find<QObject>("shellBranding")->property("hasBranding").toBool(); }

    static test::S3Server* server;
    QTemporaryDir _cacheDir;
    ImageCacheNetworkFactory _networkFactory{_cacheDir.path()};  // outlives the engine, which does not own it
    ProviderContainer _container{std::make_shared<test::FakeTimers>()};
    test::ConfigDatabase _database;
    // Declared last and so destroyed first: the QML objects go while the container, the database
    // and the network factory still exist.
    QQmlApplicationEngine _engine;
};

test::S3Server* Shell::server = nullptr;

TEST_F(Shell, WithoutConfigurationDefaultColoursBuiltInBackgroundAndNoLogo)
{
    QQuickWindow* window = load();
    ASSERT_TRUE(window);
    // Without this wait, the default colour could just mean that the branding has not been read
    // yet.
    ASSERT_TRUE(QTest::qWaitFor([&] { return brandingRead(); }, 5000));
    EXPECT_EQ(splashTop(), defaultPrimary);
    EXPECT_EQ(find("splashBackground")->property("shown").toString(), QStringLiteral("builtIn"));
    EXPECT_EQ(find("brandingLogo")->height(), 0);
    EXPECT_FALSE(find("brandingLogo")->isVisible());

    // The design units follow the window: 540 wide is half size horizontally.
    auto* scale = _engine.singletonInstance<ScreenScale*>(qmlTypeId("Zelbo", 1, 0, "ScreenScale"));
    ASSERT_TRUE(scale);
    EXPECT_EQ(scale->windowWidth(), window->width());
    // A window 540 wide gives 540 / 1080 = 0.5.
    EXPECT_DOUBLE_EQ(scale->w(), window->width() / 1080.0);
}

// The first row is read when the shell loads. The later ones reach the open window only through
// the invalidated configuration entry.
TEST_F(Shell, StoreConfigurationChangeRecoloursTheOpenScreen)
{
    storeBranding(QStringLiteral(R"("branding_primary_color": "#D32F2F")"));
    ASSERT_TRUE(load());
    ASSERT_TRUE(QTest::qWaitFor([&] { return splashTop() == red; }, 5000)) << splashTop().name().toStdString();

    storeBranding(QStringLiteral(R"("branding_primary_color": "388e3c")"));
    _container.invalidate(zelboConfigProvider);
    EXPECT_TRUE(QTest::qWaitFor([&] { return splashTop() == green; }, 5000)) << splashTop().name().toStdString();

    // A colour the shell cannot read falls back to the default, not to the last one shown.
    storeBranding(QStringLiteral(R"("branding_primary_color": "#388E3CFF")"));
    _container.invalidate(zelboConfigProvider);
    EXPECT_TRUE(QTest::qWaitFor([&] { return splashTop() == defaultPrimary; }, 5000));
}

// One window goes through all the cases, so from the second on they also check that pictures
// already shown are replaced or taken away.
TEST_F(Shell, SplashAndLogoFromTheStoreOrTheirFallbacks)
{
    struct Case {
        const char* name;
        const char* branding;
        const char* background;
        bool logo;
    };
    const Case cases[] = {
        {"both present", R"("branding_splash_image": "media/splash.png", "branding_logo_image": "logo.png")",
         "picture", true},
        {"both missing", R"("branding_splash_image": "s3://media/none.png", "branding_logo_image": "none.png")",
         "builtIn", false},
        {"s3 without a scheme separator", R"("branding_splash_image": "s3media/splash.png")", "builtIn", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        storeBranding(QString::fromUtf8(c.branding));
        _container.invalidate(zelboConfigProvider);
        // Loaded only after the first row is stored, and only once.
        if (_engine.rootObjects().isEmpty()) {
            ASSERT_TRUE(load());
        }
        QQuickItem* splash = find("splashBackground");
        QQuickItem* logo = find("brandingLogo");
        // Wait until both lookups and downloads have settled one way or the other.
        (void)QTest::qWaitFor([&] { return splash->property("shown").toString() == QLatin1String(c.background)
                                     && logo->isVisible() == c.logo; },
                        10000);
        // The expected state may already hold before the lookups end: the third case expects just
        // what the second left on screen. The extra time lets a late picture show up and fail the
        // checks. The result of the wait above is dropped because these checks say which part is
        // wrong.
        QTest::qWait(200);
        EXPECT_EQ(splash->property("shown").toString(), QLatin1String(c.background));
        EXPECT_EQ(logo->isVisible(), c.logo);
        if (c.logo) {
            auto* scale = _engine.singletonInstance<ScreenScale*>(qmlTypeId("Zelbo", 1, 0, "ScreenScale"));
            EXPECT_DOUBLE_EQ(logo->height(), 160 * scale->h());  // 120 of logo and 40 of space
        } else {
            // A missing logo must give up its space too, not just be hidden.
            EXPECT_EQ(logo->height(), 0);
        }
    }
}

// Only the exact text "1" turns full screen on. A null value stands for an unset variable, which
// is a different case from an empty one.
TEST(KioskWindowTest, FullScreenOnlyWhenAskedWithOne)
{
    const struct {
        const char* value;
        bool fullScreen;
    } cases[] = {{nullptr, false}, {"1", true}, {"0", false}, {"true", false}, {"", false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.value ? c.value : "unset");
        if (c.value)
            qputenv("ZELBO_FULLSCREEN", c.value);
        else
            qunsetenv("ZELBO_FULLSCREEN");
        // A new window object for each case, made after the variable is set.
        EXPECT_EQ(KioskWindow().fullScreen(), c.fullScreen);
    }
    // The environment belongs to the whole process, so later tests must not inherit the last
    // value.
    qunsetenv("ZELBO_FULLSCREEN");
}

}  // namespace
}  // namespace zelbo
