// The menu over a 5,000-product catalogue, measured on the real shell:
//  - from the start button's press on the welcome page to the first frame that shows the filled
//    grid (the catalogue read, the page and its first cards built and drawn); goal 200 ms;
//  - from a search keystroke to the first frame that shows the narrowed grid, with all products
//    and with a category selected (which reads the database again); goal 50 ms.
// Each figure is given as wall time and as the process's CPU time over the same interval (on a
// machine shared with other work, the CPU time is the better estimate of a quiet kiosk's wait).
// Offscreen (Qt Quick's software renderer) unless QT_QPA_PLATFORM says otherwise.
//
//   menu_bench [visits] [keystrokes]
#include "bench_support.h"
#include "core/provider_container.h"
#include "core/wait.h"
#include "data/database/app_database.h"
#include "data/database/database_providers.h"
#include "data/database/tables/products_table.h"
#include "ui/products/view_models/product_list_models.h"
#include "ui/shell_harness.h"

#include <QElapsedTimer>
#include <QEventLoop>
#include <QGuiApplication>
#include <QQuickStyle>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

namespace {

constexpr int productCount = 5000;
constexpr int categoryCount = 20;

using zelbo::bench::processCpuMs;

// CPU milliseconds spent by the last untilFrameAfter: on a machine shared with other work the wall
// time mostly measures the others; the CPU time is what a quiet kiosk would wait.
double lastCpuMs = 0;

// Runs the event loop until `condition` holds, then until the next frame is on screen; the
// milliseconds since `timer` started.
double untilFrameAfter(QQuickWindow* window, const QElapsedTimer& timer, const std::function<bool()>& condition,
                       double cpuStart = processCpuMs())
{
    QElapsedTimer limit;
    limit.start();
    while (!condition()) {
        if (limit.elapsed() > 10000) {
            std::fprintf(stderr, "the awaited change did not come within 10 s\n");
            std::exit(1);
        }
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 5);
    }
    QEventLoop frame;
    QObject::connect(window, &QQuickWindow::frameSwapped, &frame, &QEventLoop::quit);
    window->requestUpdate();
    frame.exec();
    lastCpuMs = processCpuMs() - cpuStart;
    return double(timer.nsecsElapsed()) / 1e6;
}

void report(const char* what, std::vector<double> ms, std::vector<double> cpu, double goal)
{
    zelbo::bench::reportTimes((std::string(what) + " (" + qPrintable(QGuiApplication::platformName()) + ")").c_str(),
                              std::move(ms), std::move(cpu), goal);
}

}  // namespace

int main(int argc, char* argv[])
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    QQuickStyle::setStyle(QStringLiteral("Material"));
    const int visits = argc > 1 ? std::max(3, std::atoi(argv[1])) : 20;
    const int keystrokes = argc > 2 ? std::max(4, std::atoi(argv[2])) : 60;

    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("zelbo.db"));
    zelbo::ProviderContainer container;
    auto database = zelbo::bench::menuDatabase(container, path, productCount, categoryCount);

    zelbo::test::ShellHarness shell(container);
    if (!shell.start(QSize(1080, 1920))) {
        std::fprintf(stderr, "the shell did not start\n");
        return 1;
    }
    QQuickWindow* window = shell.window();
    // Looked up once: searching the whole item tree inside a measured wait would be measured too.
    QQuickItem* navigator = shell.find(QStringLiteral("navigator"));
    const auto topPage = [&] { return navigator->property("currentItem").value<QQuickItem*>(); };
    const auto listGrid = [&]() -> zelbo::ProductGridModel* {
        QQuickItem* page = topPage();
        if (!page || page->objectName() != QLatin1String("productListScreen"))
            return nullptr;
        auto* view = page->findChild<QQuickItem*>(QStringLiteral("productGrid"));
        return view ? view->property("model").value<zelbo::ProductGridModel*>() : nullptr;
    };

    // Start button to the first frame of the filled grid; every visit reads the catalogue afresh.
    std::vector<double> opening;
    std::vector<double> openingCpu;
    for (int visit = 0; visit < visits + 2; ++visit) {
        QQuickItem* start = shell.waitForItem(QStringLiteral("startOrderButton"));
        if (!start) {
            std::fprintf(stderr, "the welcome page did not come back\n");
            return 1;
        }
        const double cpuStart = processCpuMs();
        QElapsedTimer timer;
        timer.start();
        shell.click(start);
        zelbo::ProductGridModel* grid = nullptr;
        const double ms = untilFrameAfter(window, timer, [&] {
            if (!grid)
                grid = listGrid();
            return grid && grid->count() == productCount;
        }, cpuStart);
        if (visit >= 2) {  // the first visits warm caches (glyphs, QML types)
            opening.push_back(ms);
            openingCpu.push_back(lastCpuMs);
        }
        shell.settle();
        shell.key(Qt::Key_Escape);
        shell.waitForPage(QStringLiteral("welcomePage"));
    }
    report("start button to first frame of the 5,000-product grid", opening, openingCpu, 200);

    // Search keystrokes: a letter narrows, Backspace widens again.
    shell.click(QStringLiteral("startOrderButton"));
    shell.waitForPage(QStringLiteral("productListScreen"));
    zelbo::ProductGridModel* grid = nullptr;
    untilFrameAfter(window, QElapsedTimer(), [&] {
        grid = listGrid();
        return grid && grid->count() == productCount;
    });
    int changes = 0;
    // Frames drawn so far, and how many had been drawn when the grid's model last changed: the
    // frame that shows a change is the first one swapped after it. (Asking for "the next frame"
    // once the change is seen waits for an unrelated one, such as the cursor's blink 500 ms later,
    // whenever the frame with the change was already drawn in the same turn of the loop.)
    int frames = 0;
    int framesAtChange = 0;
    QObject::connect(window, &QQuickWindow::frameSwapped, [&] { ++frames; });
    const auto count = [&] {
        ++changes;
        framesAtChange = frames;
    };
    QObject::connect(grid, &QAbstractItemModel::modelReset, count);
    QObject::connect(grid, &QAbstractItemModel::rowsInserted, count);
    QObject::connect(grid, &QAbstractItemModel::rowsRemoved, count);
    QObject::connect(grid, &QAbstractItemModel::dataChanged, count);
    const auto typeAndMeasure = [&](std::vector<double>& out, std::vector<double>& outCpu, int rounds) {
        shell.click(QStringLiteral("searchField"));
        // Letters that the fixed words of every row ("com", "Acompanha", "molho da casa") lack.
        const char letters[] = {'f', 'q', 'b', 't', 'j', 'r', 'u', 'i'};
        for (int i = 0; i < rounds; ++i) {
            const int before = changes;
            const double cpuStart = processCpuMs();
            QElapsedTimer timer;
            timer.start();
            if (i % 2 == 0)
                QTest::keyClick(window, letters[(i / 2) % 8]);
            else
                QTest::keyClick(window, Qt::Key_Backspace);
            QElapsedTimer limit;
            limit.start();
            while ((changes == before || frames <= framesAtChange) && limit.elapsed() < 10000)
                QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 5);
            if (changes == before || frames <= framesAtChange) {
                std::fprintf(stderr, "the updated grid was not drawn within 10 s\n");
                return;
            }
            const double ms = double(timer.nsecsElapsed()) / 1e6;
            lastCpuMs = processCpuMs() - cpuStart;
            if (i >= 4) {
                out.push_back(ms);
                outCpu.push_back(lastCpuMs);
            }
            // Let the grid settle (a list update may come in several model signals).
            shell.waitUntil([] { return false; }, 20);
        }
    };
    std::vector<double> searchAll, searchAllCpu;
    typeAndMeasure(searchAll, searchAllCpu, keystrokes + 4);
    report("search keystroke to first frame of the updated grid, all products", searchAll, searchAllCpu, 50);

    shell.click(QStringLiteral("category_category-3"));
    shell.waitUntil([&] { return grid->count() == productCount / categoryCount; });
    std::vector<double> searchCategory, searchCategoryCpu;
    typeAndMeasure(searchCategory, searchCategoryCpu, keystrokes + 4);
    report("search keystroke to first frame of the updated grid, one category (database read)", searchCategory,
           searchCategoryCpu, 50);
    return 0;
}
