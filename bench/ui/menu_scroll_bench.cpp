// Scrolling the menu over a 5,000-product catalogue, measured on the real shell with the kiosk's own
// picture path (MinioImage, URL entries, disk cache) against a local S3 server on 127.0.0.1:
//  - flings of the product grid at the page's own maximum flick velocity, down and then up again,
//    while the interval between swapped frames is recorded; first with every picture still in the
//    object store (fetched while the grid moves), then again once they have all been shown;
//    median, p95 and p99 frame interval (goal: p99 under 20 ms);
//  - resident memory (VmRSS) after the grid has shown every one of its distinct pictures, a screen
//    at a time (goal: at most 300 MB);
//  - the same flings of a bare GridView of the same cards, the yardstick;
//  - then the menu and the yardstick flung by turns (`--rounds` turns each, 0 for none), for a ratio
//    of their p99 that a machine whose speed drifts weighs on alike (goal: at most 1.15).
// Meant for real OpenGL under Xvfb (bench/ui/menu_scroll_bench.sh); offscreen unless
// QT_QPA_PLATFORM says otherwise (the software renderer then, whose frames say little).
//
//   menu_scroll_bench [--pictures N] [--flings N] [--rounds N]
#include "app/kiosk_main.h"
#include "bench_support.h"
#include "core/provider_container.h"
#include "data/services/minio/minio_providers.h"
#include "ui/products/view_models/product_list_models.h"
#include "support/s3_server.h"
#include "ui/shell_harness.h"

#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QOpenGLContext>
#include <QOpenGLFunctions>
#include <QPainter>
#include <QProcess>
#include <QQmlError>
#include <QQuickStyle>
#include <QQuickView>
#include <QSet>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <ctime>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include <unistd.h>

namespace {

constexpr int productCount = 5000;
constexpr int categoryCount = 20;
constexpr int pictureWidth = 480;
constexpr int pictureHeight = 360;

QString pictureName(int index)
{
    return QStringLiteral("products/p%1.jpg").arg(index, 4, 10, QLatin1Char('0'));
}

// Writes `count` small distinct JPEGs; run in a child process so that the measured one never held them.
int generate(const QString& directory, int count)
{
    QDir().mkpath(directory + QStringLiteral("/products"));
    QImage image(pictureWidth, pictureHeight, QImage::Format_RGB32);
    for (int i = 0; i < count; ++i) {
        image.fill(QColor::fromHsv((i * 37) % 360, 150 + i % 80, 200 + i % 50));
        QPainter painter(&image);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(QPen(QColor::fromHsv((i * 91) % 360, 200, 120), 12));
        painter.drawEllipse(40 + i % 100, 30 + i % 60, 300 - i % 90, 260 - i % 70);
        painter.setFont(QFont(QStringLiteral("Sans"), 72));
        painter.drawText(image.rect(), Qt::AlignCenter, QString::number(i));
        painter.end();
        if (!image.save(directory + QLatin1Char('/') + pictureName(i), "JPG", 85))
            return 1;
    }
    return 0;
}

// Runs the event loop until `condition` holds or the time is up (false). The condition is checked
// by a timer, so the GUI thread never sleeps or spins while frames are being measured.
bool runUntil(const std::function<bool()>& condition, int timeoutMs)
{
    if (condition())
        return true;
    QEventLoop loop;
    QTimer poll;
    QElapsedTimer clock;
    clock.start();
    bool held = false;
    QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
        held = condition();
        if (held || clock.elapsed() > timeoutMs)
            loop.quit();
    });
    poll.start(5);
    loop.exec();
    return held;
}

void pause(int ms)
{
    QElapsedTimer clock;
    clock.start();
    runUntil([&] { return clock.elapsed() >= ms; }, ms + 1000);
}

using zelbo::bench::processCpuMs;

// CPU time of this process's threads in milliseconds, summed by kind: the event loop's thread, Qt
// Quick's render thread, the software rasterizer's threads, and the rest (picture decoding, network).
// Read from /proc: empty where there is none.
std::map<std::string, double> threadCpuMs()
{
    std::map<std::string, double> byKind;
    const long ticksPerSecond = sysconf(_SC_CLK_TCK);
    const QString mainTask = QString::number(QCoreApplication::applicationPid());
    for (const QString& task : QDir(QStringLiteral("/proc/self/task")).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        QFile stat(QStringLiteral("/proc/self/task/%1/stat").arg(task));
        if (!stat.open(QIODevice::ReadOnly))
            continue;
        const QByteArray line = stat.readAll();
        const qsizetype open = line.indexOf('(');
        const qsizetype close = line.lastIndexOf(')');
        if (open < 0 || close < open)
            continue;
        const QByteArray name = line.mid(open + 1, close - open - 1);
        // After the name: state is field 3, utime and stime are fields 14 and 15.
        const QList<QByteArray> fields = line.mid(close + 2).split(' ');
        if (fields.size() < 13)
            continue;
        const double ms = double(fields[11].toLongLong() + fields[12].toLongLong()) * 1e3 / double(ticksPerSecond);
        std::string kind = "other";
        if (task == mainTask)
            kind = "event loop";
        else if (name.startsWith("QSGRenderThread"))
            kind = "render";
        else if (name.startsWith("llvmpipe"))
            kind = "rasterizer";
        byKind[kind] += ms;
    }
    return byKind;
}

// The first number of /proc/loadavg: how busy the (shared) machine is.
QByteArray loadAverage()
{
    QFile file(QStringLiteral("/proc/loadavg"));
    return file.open(QIODevice::ReadOnly) ? file.readAll().split(' ').first() : QByteArray("?");
}

// Frame swaps of the window, timed on the render thread; only while recording. Also the render
// thread's share of each frame: from the start of the scene's synchronisation to the swap.
class FrameClock {
public:
    explicit FrameClock(QQuickWindow* window)
    {
        _clock.start();
        QObject::connect(window, &QQuickWindow::beforeSynchronizing, window, [this] {
                _syncStart = _clock.nsecsElapsed();
            }, Qt::DirectConnection);
        QObject::connect(window, &QQuickWindow::beforeRendering, window, [this] {
                if (!_renderer.isEmpty())
                    return;
                if (QOpenGLContext* context = QOpenGLContext::currentContext()) {
                    const auto* name = context->functions()->glGetString(GL_RENDERER);
                    const std::lock_guard lock(_mutex);
                    _renderer = name ? QString::fromLatin1(reinterpret_cast<const char*>(name)) : QStringLiteral("?");
                } else {
                    const std::lock_guard lock(_mutex);
                    _renderer = QStringLiteral("not OpenGL");
                }
            }, Qt::DirectConnection);
        QObject::connect(window, &QQuickWindow::frameSwapped, window, [this] {
                if (!_recording.load())
                    return;
                const qint64 now = _clock.nsecsElapsed();
                const std::lock_guard lock(_mutex);
                _stamps.push_back(now);
                _busy.push_back(now - _syncStart);
            }, Qt::DirectConnection);
    }
    void begin()
    {
        const std::lock_guard lock(_mutex);
        _stamps.clear();
        _busy.clear();
        _recording = true;
    }
    // Stops recording; adds the intervals between this run's frames and the render thread's time
    // per frame (ms) to the vectors, returns the run's frames.
    std::size_t end(std::vector<double>& intervals, std::vector<double>& busy)
    {
        _recording = false;
        const std::lock_guard lock(_mutex);
        for (std::size_t i = 1; i < _stamps.size(); ++i)
            intervals.push_back(double(_stamps[i] - _stamps[i - 1]) / 1e6);
        for (qint64 ns : _busy)
            busy.push_back(double(ns) / 1e6);
        return _stamps.size();
    }
    QString renderer()
    {
        const std::lock_guard lock(_mutex);
        return _renderer;
    }

private:
    QElapsedTimer _clock;
    std::atomic<bool> _recording{false};
    std::atomic<qint64> _syncStart{0};
    std::mutex _mutex;
    std::vector<qint64> _stamps;
    std::vector<qint64> _busy;
    QString _renderer;
};

struct FlingResult {
    std::vector<double> intervals;
    std::vector<double> renderBusy;
    std::size_t frames = 0;
    double seconds = 0;
    double cpuSeconds = 0;
    std::map<std::string, double> threadCpuMs;
    double distance = 0;
    QByteArray load;

    // Takes in another run's figures (the load average stays the first run's).
    void add(const FlingResult& other)
    {
        intervals.insert(intervals.end(), other.intervals.begin(), other.intervals.end());
        renderBusy.insert(renderBusy.end(), other.renderBusy.begin(), other.renderBusy.end());
        frames += other.frames;
        seconds += other.seconds;
        cpuSeconds += other.cpuSeconds;
        for (const auto& [kind, ms] : other.threadCpuMs)
            threadCpuMs[kind] += ms;
        distance += other.distance;
        if (load.isEmpty())
            load = other.load;
    }
};

using zelbo::bench::quantile;

// Scrolls a grid back to its first row, its top margin included.
void scrollToTop(QQuickItem* view)
{
    view->setProperty("contentY", view->property("originY").toReal() - view->property("topMargin").toReal());
}

// `flings` flings down from the top, then as many up; each one runs until the grid stands still.
FlingResult flingDownAndUp(QQuickItem* grid, FrameClock& frames, int flings)
{
    FlingResult result;
    const qreal velocity = grid->property("maximumFlickVelocity").toReal();
    result.load = loadAverage();
    const double cpuStart = processCpuMs();
    const auto threadsStart = threadCpuMs();
    QElapsedTimer clock;
    clock.start();
    for (int i = 0; i < 2 * flings; ++i) {
        const bool down = i < flings;
        const qreal from = grid->property("contentY").toReal();
        frames.begin();
        QMetaObject::invokeMethod(grid, "flick", Q_ARG(qreal, 0), Q_ARG(qreal, down ? -velocity : velocity));
        if (!runUntil([&] { return !grid->property("moving").toBool(); }, 30000)) {
            std::fprintf(stderr, "a fling did not end within 30 s\n");
            std::exit(1);
        }
        result.frames += frames.end(result.intervals, result.renderBusy);
        result.distance += std::abs(grid->property("contentY").toReal() - from);
        if (i == 0 && grid->property("contentY").toReal() <= from) {
            std::fprintf(stderr, "the grid did not move down on a fling\n");
            std::exit(1);
        }
    }
    result.seconds = clock.elapsed() / 1000.0;
    result.cpuSeconds = (processCpuMs() - cpuStart) / 1000.0;
    result.threadCpuMs = threadCpuMs();
    for (const auto& [kind, ms] : threadsStart)
        result.threadCpuMs[kind] -= ms;
    return result;
}

void reportFlings(const char* what, FlingResult result, int flings)
{
    auto& v = result.intervals;
    std::sort(v.begin(), v.end());
    if (v.empty()) {
        std::printf("%s: no frames\n", what);
        return;
    }
    auto& busy = result.renderBusy;
    std::sort(busy.begin(), busy.end());
    const auto at = quantile;
    std::printf("%s: %d flings down + %d up, %.0f px in %.1f s, %zu frames (%s; load average %s)\n", what, flings,
                flings, result.distance, result.seconds, result.frames, qPrintable(QGuiApplication::platformName()),
                result.load.constData());
    std::printf("  frame interval: median %.1f ms, p95 %.1f ms, p99 %.1f ms (goal: under 20 ms), max %.1f ms\n",
                at(v, 0.5), at(v, 0.95), at(v, 0.99), v.back());
    const auto over = std::count_if(v.begin(), v.end(), [](double ms) { return ms > 20; });
    std::printf("  intervals over 20 ms: %ld of %zu\n", long(over), v.size());
    std::printf("  render thread per frame (sync to swap): median %.1f ms, p99 %.1f ms\n", at(busy, 0.5),
                at(busy, 0.99));
    std::printf("  process CPU: %.1f s over %.1f s of flinging (%.1f ms a frame)\n", result.cpuSeconds, result.seconds,
                result.frames ? result.cpuSeconds * 1e3 / double(result.frames) : 0.0);
    if (result.frames && !result.threadCpuMs.empty()) {
        std::printf("  CPU a frame by thread:");
        for (const auto& [kind, ms] : result.threadCpuMs)
            std::printf(" %s %.1f ms", kind.c_str(), ms / double(result.frames));
        std::printf("\n");
    }
}

}  // namespace

int main(int argc, char* argv[])
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    zelbo::applySceneGraphDefaults();  // as the kiosk has them
    QGuiApplication app(argc, argv);
    if (argc == 4 && QByteArray(argv[1]) == "--generate")
        return generate(QString::fromLocal8Bit(argv[2]), QByteArray(argv[3]).toInt());
    QQuickStyle::setStyle(QStringLiteral("Material"));
    std::setvbuf(stdout, nullptr, _IOLBF, 0);  // figures appear as they come, also into a file

    int pictures = 1000;
    int flings = 12;
    int rounds = 3;
    const QStringList args = app.arguments();
    for (int i = 1; i + 1 < args.size(); ++i) {
        if (args[i] == QLatin1String("--pictures"))
            pictures = std::clamp(args[++i].toInt(), 1, productCount);
        else if (args[i] == QLatin1String("--flings"))
            flings = std::max(1, args[++i].toInt());
        else if (args[i] == QLatin1String("--rounds"))
            rounds = std::max(0, args[++i].toInt());
    }

    QTemporaryDir work;
    const QString pictureDir = work.filePath(QStringLiteral("pictures"));
    QElapsedTimer clock;
    clock.start();
    if (QProcess::execute(app.applicationFilePath(), {QStringLiteral("--generate"), pictureDir, QString::number(pictures)})
        != 0) {
        std::fprintf(stderr, "could not write the pictures\n");
        return 1;
    }
    std::printf("%d distinct JPEG pictures of %d x %d for %d products, written in %.1f s\n", pictures, pictureWidth,
                pictureHeight, productCount, clock.elapsed() / 1000.0);
    // The local S3 server serves the pictures from their files, so this process never holds their bytes.
    QStringList keys;
    for (int i = 0; i < pictures; ++i)
        keys.append(pictureName(i));
    zelbo::test::S3Server s3(zelbo::bench::picturesFromFiles(pictureDir, keys, QStringLiteral("image/jpeg")));
    if (!s3.start()) {
        std::fprintf(stderr, "the local S3 server did not start: %s\n", qPrintable(s3.error()));
        return 1;
    }

    zelbo::ProviderContainer container;
    auto service = zelbo::MinioService::fromEndpoint(QStringLiteral("127.0.0.1:%1").arg(s3.port()),
                                                     QStringLiteral("kiosk-access"), QStringLiteral("kiosk-secret"),
                                                     QStringLiteral("kiosk"), false);
    container.overrideWith<std::shared_ptr<zelbo::MinioService>>(
        zelbo::minioServiceProvider,
        [service](zelbo::Ref) -> QCoro::Task<std::shared_ptr<zelbo::MinioService>> { co_return service; });
    zelbo::bench::menuDatabase(container, work.filePath(QStringLiteral("zelbo.db")), productCount, categoryCount,
                               [pictures](int i) { return pictureName(i % pictures); });

    zelbo::test::ShellHarness shell(container);
    if (!shell.start(QSize(1080, 1920))) {
        std::fprintf(stderr, "the shell did not start\n");
        return 1;
    }
    QQuickWindow* window = shell.window();
    FrameClock frames(window);
    shell.click(QStringLiteral("startOrderButton"));
    if (!shell.waitForPage(QStringLiteral("productListScreen"), 15000)) {
        std::fprintf(stderr, "the menu did not open\n");
        return 1;
    }
    QQuickItem* grid = nullptr;
    runUntil([&] {
        grid = shell.find(QStringLiteral("productGrid"));
        auto* model = grid ? grid->property("model").value<zelbo::ProductGridModel*>() : nullptr;
        return model && model->count() == productCount;
    }, 15000);
    if (!grid || grid->property("count").toInt() != productCount) {
        std::fprintf(stderr, "the grid did not fill\n");
        return 1;
    }
    shell.settle();
    std::printf("window %d x %d, renderer: %s\n", window->width(), window->height(), qPrintable(frames.renderer()));
    std::printf("grid: %d products, %d columns, cell %.0f x %.0f px, maximum flick velocity %.0f px/s\n",
                grid->property("count").toInt(), int(grid->width() / grid->property("cellWidth").toReal() + 0.5),
                grid->property("cellWidth").toReal(), grid->property("cellHeight").toReal(),
                grid->property("maximumFlickVelocity").toReal());
    pause(300);
    const long rssStart = zelbo::bench::residentKiB();
    const auto memoryStart = zelbo::bench::memoryBreakdown();

    // 1. Flings with every picture still in the object store: fetched, decoded and shown as the grid moves.
    reportFlings("flings, pictures fetched while moving", flingDownAndUp(grid, frames, flings), flings);

    // 2. A screen at a time from the top until every distinct picture has been shown once.
    auto* contentItem = grid->property("contentItem").value<QQuickItem*>();
    const auto visibleImages = [&] {
        QList<QQuickItem*> images;
        const qreal top = grid->property("contentY").toReal();
        const qreal bottom = top + grid->height();
        for (QQuickItem* card : contentItem->childItems()) {
            if (!card->isVisible() || card->y() + card->height() <= top || card->y() >= bottom)
                continue;
            if (auto* picture = card->findChild<QQuickItem*>(QStringLiteral("minioImagePicture")))
                images.append(picture->parentItem());
        }
        return images;
    };
    QSet<QString> shown;
    int screens = 0;
    int failed = 0;
    scrollToTop(grid);
    clock.restart();
    while (true) {
        ++screens;
        pause(1);
        if (!runUntil([&] {
                for (QQuickItem* image : visibleImages()) {
                    if (image->property("shown").toString() == QLatin1String("loading"))
                        return false;
                }
                return true;
            }, 30000)) {
            std::fprintf(stderr, "pictures still loading after 30 s\n");
            return 1;
        }
        for (QQuickItem* image : visibleImages()) {
            if (image->property("shown").toString() == QLatin1String("picture"))
                shown.insert(image->property("imagePath").toString());
            else
                ++failed;
        }
        if (shown.size() >= pictures || grid->property("atYEnd").toBool())
            break;
        grid->setProperty("contentY", grid->property("contentY").toReal() + grid->height());
    }
    const double walkSeconds = clock.elapsed() / 1000.0;
    pause(500);  // decoding threads and caches go quiet
    const long rssWalked = zelbo::bench::residentKiB();
    const auto memoryWalked = zelbo::bench::memoryBreakdown();
    std::printf("screen by screen: %lld distinct pictures shown on %d screens in %.1f s (%d cards without picture)\n",
                qsizetype(shown.size()), screens, walkSeconds, failed);
    std::printf("RSS with the menu open, before any scrolling: %7.1f MiB\n%s\n", rssStart / 1024.0,
                zelbo::bench::describe(memoryStart).c_str());
    std::printf("RSS after showing %lld distinct pictures:      %7.1f MiB (goal: at most 300 MB = %.1f MiB)\n%s\n",
                qsizetype(shown.size()), rssWalked / 1024.0, 300e6 / 1048576.0,
                zelbo::bench::describe(memoryWalked).c_str());

    // 3. The same flings once every picture has been shown (disk and memory caches warm).
    scrollToTop(grid);
    pause(300);
    reportFlings("flings, pictures already shown", flingDownAndUp(grid, frames, flings), flings);
    pause(500);
    std::printf("RSS at the end: %7.1f MiB\n", zelbo::bench::residentKiB() / 1024.0);

    // 4. The yardstick: a bare GridView of the same cards (rounded rectangle, cropped picture from
    //    the same files, three texts), the grid's size, cell and flick velocity, in a window of the
    //    same size under the same renderer, flung the same way. Its pictures are read from disk as
    //    the menu's are once shown, so it is set against the flings of step 3.
    const QSizeF gridSize(grid->width(), grid->height());
    const QSizeF cell(grid->property("cellWidth").toReal(), grid->property("cellHeight").toReal());
    const QSizeF card(grid->property("cardWidth").toReal(), grid->property("cardWidth").toReal() / 0.75);
    const qreal velocity = grid->property("maximumFlickVelocity").toReal();
    qreal radius = 0;
    for (QQuickItem* shownCard : contentItem->childItems()) {
        if (auto* background = shownCard->property("background").value<QQuickItem*>()) {
            radius = background->property("radius").toReal();
            break;
        }
    }
    window->hide();
    QQuickView bare;
    bare.setResizeMode(QQuickView::SizeRootObjectToView);
    bare.setInitialProperties({{QStringLiteral("pictureDir"), pictureDir},
                               {QStringLiteral("pictures"), pictures},
                               {QStringLiteral("gridWidth"), gridSize.width()},
                               {QStringLiteral("gridHeight"), gridSize.height()},
                               {QStringLiteral("cellW"), cell.width()},
                               {QStringLiteral("cellH"), cell.height()},
                               {QStringLiteral("cardW"), card.width()},
                               {QStringLiteral("cardH"), card.height()},
                               {QStringLiteral("radius"), radius},
                               {QStringLiteral("velocity"), velocity},
                               {QStringLiteral("products"), productCount}});
    bare.setSource(QUrl(QStringLiteral("qrc:/bench/bare_grid.qml")));
    if (bare.status() != QQuickView::Ready) {
        for (const QQmlError& error : bare.errors())
            std::fprintf(stderr, "%s\n", qPrintable(error.toString()));
        return 1;
    }
    bare.resize(window->size());
    bare.show();
    auto* bareGrid = bare.rootObject()->findChild<QQuickItem*>(QStringLiteral("bareGrid"));
    FrameClock bareFrames(&bare);
    runUntil([&] { return bare.isExposed(); }, 10000);
    pause(500);
    std::printf("bare grid: %d cards, cell %.0f x %.0f px, maximum flick velocity %.0f px/s\n",
                bareGrid->property("count").toInt(), bareGrid->property("cellWidth").toReal(),
                bareGrid->property("cellHeight").toReal(), bareGrid->property("maximumFlickVelocity").toReal());
    reportFlings("yardstick: bare GridView of the same cards, first flings", flingDownAndUp(bareGrid, bareFrames, flings),
                 flings);
    reportFlings("yardstick: bare GridView of the same cards, pictures already shown",
                 flingDownAndUp(bareGrid, bareFrames, flings), flings);

    // 5. The menu and the yardstick by turns, each window shown alone in its turn: a shared machine
    //    whose speed drifts over minutes weighs on both alike, so the ratio of their pooled p99 is
    //    the figure to set against the goal (at most 1.15).
    if (rounds > 0) {
        FlingResult menuPooled;
        FlingResult barePooled;
        std::vector<double> roundRatios;
        const auto turn = [&](QQuickWindow* show, QQuickWindow* hide, QQuickItem* view, FrameClock& swaps) {
            hide->hide();
            show->show();
            runUntil([&] { return show->isExposed(); }, 10000);
            scrollToTop(view);
            pause(300);
            return flingDownAndUp(view, swaps, flings);
        };
        for (int round = 0; round < rounds; ++round) {
            FlingResult menuTurn = turn(window, &bare, grid, frames);
            FlingResult bareTurn = turn(&bare, window, bareGrid, bareFrames);
            roundRatios.push_back(quantile(menuTurn.intervals, 0.99) / quantile(bareTurn.intervals, 0.99));
            menuPooled.add(menuTurn);
            barePooled.add(bareTurn);
        }
        reportFlings("menu by turns with the yardstick, pooled", menuPooled, flings * rounds);
        reportFlings("yardstick by turns with the menu, pooled", barePooled, flings * rounds);
        std::printf("p99 menu / yardstick, pooled over %d turns each: %.2f (goal: at most 1.15); by turn:", rounds,
                    quantile(menuPooled.intervals, 0.99) / quantile(barePooled.intervals, 0.99));
        for (double ratio : roundRatios)
            std::printf(" %.2f", ratio);
        std::printf("\n");
    }
    return shown.size() >= pictures ? 0 : 2;
}
