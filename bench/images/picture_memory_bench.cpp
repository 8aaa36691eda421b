// Memory of a menu's pictures: a 1080 x 1920 window scrolls through a grid of 300 x 300 cards,
// each showing a different 2000 x 2000 picture, until every card has shown its picture; then the
// resident set is compared with what the pictures cost at the size they are shown.
//
// Usage: picture_memory_bench [--files] [--png] [--count N] [--card PX]
//   default: MinioImage cards against a local S3 server (tools/s3-server, needs node), through
//            the container's URL entries and the disk cache, as the kiosk shows product pictures;
//   --files: plain Image cards with the same settings, reading the pictures from local files;
//   --png:   PNG pictures instead of JPEG (PNG cannot be decoded at a reduced size).
// Runs offscreen unless QT_QPA_PLATFORM says otherwise.
#include "bench_support.h"
#include "core/provider_scope.h"
#include "data/services/minio/minio_providers.h"
#include "ui/core/widgets/image_cache_network_factory.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QProcess>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTemporaryDir>
#include <QTest>
#include <QtQml/qqmlextensionplugin.h>

#include <cstdio>
#include <malloc.h>

// Runs as two processes: the program starts itself again to write the pictures, then opens a QML
// window and measures its own memory before and after the cards load. The window starts without
// cards, which gives the baseline; setting withPictures creates them. Both kinds of card expose
// the same two properties, done and shownPicture, which the scrolling loop polls and the final
// count reads. The growth in resident memory, divided by the pictures shown, is then set against
// width x height x 4 bytes.
Q_IMPORT_QML_PLUGIN(ZelboPlugin)

namespace {

// Decoded at full size, one picture takes 2000 x 2000 x 4 bytes = 15,625 KiB.
constexpr int kPictureSide = 2000;

struct Options {
    bool files = false;
    bool png = false;
    int count = 200;
    // Side in pixels. At 300, three cards fit across the 1080 window, so 200 cards make 67 rows,
    // 20,100 pixels in all.
    int card = 300;
};

// Must give the same name as pathOf in the QML below: index 7 is products/p007.jpg in both.
QString pictureName(int index, bool png)
{
    return QStringLiteral("products/p%1.%2").arg(index, 3, 10, QLatin1Char('0')).arg(png ? "png" : "jpg");
}

// Writes `count` distinct pictures; run in a child process so that the measured one never held them.
int generate(const QString& directory, int count, bool png)
{
    // Saving an image does not create missing folders.
    QDir().mkpath(directory + QStringLiteral("/products"));
    QImage image(kPictureSide, kPictureSide, QImage::Format_RGB32);
    for (int i = 0; i < count; ++i) {
        // 37 and 360 share no factor, so a hue comes back only after 360 pictures.
        image.fill(QColor::fromHsv((i * 37) % 360, 160, 220));
        QPainter painter(&image);
        painter.setPen(QPen(Qt::black, 40));
        // The left edge moves right as the width shrinks, so the right edge stays at 1600 while
        // the shape differs for each index.
        painter.drawEllipse(200 + i, 300, 1400 - i, 1200);
        painter.setFont(QFont(QStringLiteral("Sans"), 300));
        painter.drawText(image.rect(), Qt::AlignCenter, QString::number(i));
        // Finishes the drawing and lets go of the image before it is saved.
        painter.end();
        // The exit code is how the parent process learns of a failed write.
        if (!image.save(directory + QLatin1Char('/') + pictureName(i, png), png ? "PNG" : "JPG", 85))
            return 1;
    }
    return 0;
}

// Builds the window's source by filling numbered markers; the card's text goes in last, so that a
// percent sign in the picture folder's path is not taken for a marker of the outer text.
QByteArray gridQml(const Options& options, const QString& directory)
{
    // A failed picture also counts as done, in either kind of card, so one broken picture cannot
    // hold up the scrolling; only shownPicture tells success apart.
    const QString card = options.files
        ? QStringLiteral(R"(Image {
              width: %1; height: %1
              source: "file://%2/" + pathOf(index)
              fillMode: Image.PreserveAspectCrop
              asynchronous: true
              sourceSize: Qt.size(width, height)
              readonly property bool done: status === Image.Ready || status === Image.Error
              readonly property bool shownPicture: status === Image.Ready
          })")
              .arg(options.card)
              .arg(directory)
        : QStringLiteral(R"(MinioImage {
              width: %1; height: %1
              imagePath: pathOf(index)
              fallback: Component { Rectangle { color: "grey" } }
              readonly property bool done: shown !== "loading"
              readonly property bool shownPicture: shown === "picture"
          })")
              .arg(options.card);
    return QStringLiteral(R"(
        import QtQuick
        import Zelbo
        Window {
            width: 1080; height: 1920; visible: true
            property int pictureCount: %1
            property bool withPictures: false
            function pathOf(i) { return "products/p" + ("00" + i).slice(-3) + "%2" }
            Flickable {
                objectName: "scroller"
                anchors.fill: parent
                contentHeight: grid.height
                Flow {
                    id: grid
                    objectName: "grid"
                    width: parent.width
                    Repeater {
                        model: withPictures ? pictureCount : 0
                        delegate: %3
                    }
                }
            }
        })")
        .arg(options.count)
        .arg(options.png ? ".png" : ".jpg")
        .arg(card)
        .toUtf8();
}

}  // namespace

int main(int argc, char* argv[])
{
    // The application object picks its platform plugin when constructed, so the variable has to be
    // set before it.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    // The child leaves here, before any server, engine or window exists. The five arguments are
    // the program, the switch, the folder, the count and the format.
    if (argc == 5 && QByteArray(argv[1]) == "--generate")
        return generate(QString::fromLocal8Bit(argv[2]), QByteArray(argv[3]).toInt(), QByteArray(argv[4]) == "png");

    Options options;
    const QStringList args = app.arguments();
    // Unknown switches are ignored, as is --count or --card without a value after it.
    for (int i = 1; i < args.size(); ++i) {
        if (args[i] == QLatin1String("--files"))
            options.files = true;
        else if (args[i] == QLatin1String("--png"))
            options.png = true;
        else if (args[i] == QLatin1String("--count") && i + 1 < args.size())
            options.count = args[++i].toInt();
        else if (args[i] == QLatin1String("--card") && i + 1 < args.size())
            options.card = args[++i].toInt();
    }

    QTemporaryDir work;
    const QString pictures = work.filePath(QStringLiteral("pictures"));
    QElapsedTimer clock;
    clock.start();
    // Waits for the child to end. A child that cannot start or crashes gives a negative result, so
    // it takes the same branch as a failed write.
    if (QProcess::execute(app.applicationFilePath(),
                          {QStringLiteral("--generate"), pictures, QString::number(options.count),
                           options.png ? QStringLiteral("png") : QStringLiteral("jpg")})
        != 0) {
        std::fprintf(stderr, "could not write the pictures\n");
        return 1;
    }
    std::printf("%d pictures of %d x %d (%s) written in %.1f s\n", options.count, kPictureSide, kPictureSide,
                options.png ? "PNG" : "JPEG", clock.elapsed() / 1000.0);

    zelbo::ProviderContainer container;
    QStringList keys;
    for (int i = 0; i < options.count; ++i)
        keys.append(pictureName(i, options.png));
    zelbo::test::S3Server s3(zelbo::bench::picturesFromFiles(
        pictures, keys, options.png ? QStringLiteral("image/png") : QStringLiteral("image/jpeg")));
    if (!options.files) {
        if (!s3.start()) {
            std::fprintf(stderr, "the local S3 server did not start: %s\n", qPrintable(s3.error()));
            return 1;
        }
        auto service = zelbo::MinioService::fromEndpoint(QStringLiteral("127.0.0.1:%1").arg(s3.port()),
                                                         QStringLiteral("kiosk-access"),
                                                         QStringLiteral("kiosk-secret"), QStringLiteral("kiosk"),
                                                         false);
        // Puts the service for the local server in place of the provider's own, before the engine
        // is attached and any card can ask for it.
        container.overrideWith<std::shared_ptr<zelbo::MinioService>>(zelbo::minioServiceProvider,
                               [service](zelbo::Ref) -> QCoro::Task<std::shared_ptr<zelbo::MinioService>> {
                                   co_return service;
                               });
    }

    // Declared after the container and the server, and before the window, so destruction runs the
    // other way: window first, then engine, then what they use.
    QQmlEngine engine;
    engine.addImportPath(QStringLiteral("qrc:/qt/qml"));
    // Installed before any QML is loaded, so picture requests go through the disk cache from the
    // first one.
    engine.setNetworkAccessManagerFactory(new zelbo::ImageCacheNetworkFactory(work.filePath(QStringLiteral("cache"))));
    zelbo::ProviderScope::attach(engine, container);
    QQmlComponent component(&engine);
    component.setData(gridQml(options, pictures), QUrl());
    std::unique_ptr<QQuickWindow> window(qobject_cast<QQuickWindow*>(component.create()));
    // Null when the QML has errors or its root is not a window.
    if (!window) {
        std::fprintf(stderr, "%s\n", qPrintable(component.errorString()));
        return 1;
    }
    (void)QTest::qWaitForWindowExposed(window.get());
    QTest::qWait(200);
    // Hands freed heap pages back to the system. Left in place, they would raise the baseline and
    // then be reused by the pictures, hiding part of the cost.
    malloc_trim(0);
    const long before = zelbo::bench::residentKiB();

    clock.restart();
    // A Repeater creates all its cards at once, not only those in view.
    window->setProperty("withPictures", true);
    auto* scroller = window->findChild<QQuickItem*>(QStringLiteral("scroller"));
    auto* grid = window->findChild<QQuickItem*>(QStringLiteral("grid"));
    // The grid's children include the Repeater itself, which has no done property and is left out
    // here.
    const auto cards = [grid]() {
        QList<QQuickItem*> list;
        for (QQuickItem* child : grid->childItems()) {
            if (child->property("done").isValid())
                list.append(child);
        }
        return list;
    };
    // Scroll a screen at a time, drawing every screen once its cards have settled.
    const qreal contentHeight = scroller->property("contentHeight").toReal();
    // For a content height of 20,100 and a window of 1,920 there are eleven stops, y = 0 to
    // 19,200; the last is held at 18,180 so as not to scroll past the end.
    for (qreal y = 0; y < contentHeight; y += window->height()) {
        scroller->setProperty("contentY", std::min(y, std::max<qreal>(0, contentHeight - window->height())));
        (void)QTest::qWaitFor([&] {
            // Waits only for cards at least partly on this screen: one at 1,800 with height 300
            // belongs to both the first and the second. After two minutes the run goes on
            // regardless, and missing pictures show in the final count.
            for (QQuickItem* card : cards()) {
                if (card->y() + card->height() > y && card->y() < y + window->height() && !card->property("done").toBool())
                    return false;
            }
            return true;
        }, 120000);
        QTest::qWait(30);
    }
    (void)QTest::qWaitFor([&] {
        for (QQuickItem* card : cards()) {
            if (!card->property("done").toBool())
                return false;
        }
        return true;
    }, 120000);
    int shown = 0;
    for (QQuickItem* card : cards())
        shown += card->property("shownPicture").toBool() ? 1 : 0;
    // Read before the pause below, which is not loading time.
    const double seconds = clock.elapsed() / 1000.0;
    QTest::qWait(500);  // let decoding threads and caches go quiet
    const long after = zelbo::bench::residentKiB();

    // Growth of 70,400 KiB over 200 pictures gives 352 KiB each; with none shown, the division is
    // skipped.
    const double perPictureKiB = shown > 0 ? double(after - before) / shown : 0;
    // For 300-pixel cards this is 351.6 KiB.
    const double shownSizeKiB = options.card * options.card * 4 / 1024.0;
    const double fullSizeKiB = double(kPictureSide) * kPictureSide * 4 / 1024.0;
    std::printf("mode: %s\n", options.files ? "local files, Image" : "local S3 server, MinioImage + disk cache");
    std::printf("cards showing their picture: %d of %d (%.1f s)\n", shown, options.count, seconds);
    std::printf("RSS before: %8.1f MiB\n", before / 1024.0);
    std::printf("RSS after:  %8.1f MiB\n", after / 1024.0);
    std::printf("per picture: %7.1f KiB (shown size %d x %d x 4 = %.1f KiB; full size would be %.1f KiB)\n",
                perPictureKiB, options.card, options.card, shownSizeKiB, fullSizeKiB);
    std::printf("ratio to shown size: %.2fx (goal: about 1x)\n", perPictureKiB / shownSizeKiB);
    // 0 means every card showed its picture and 2 that some did not; 1 is kept for failures during
    // setup.
    return shown == options.count ? 0 : 2;
}
