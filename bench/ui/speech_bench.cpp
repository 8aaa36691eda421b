// Audio guidance on the real shell over a 5,000-product catalogue: from a key press to the
// utterance handed to the voice (goal 50 ms), for
//  - the arrow keys moving through the menu's grid (each card says its name and price);
//  - Tab and Shift+Tab moving between controls;
//  - the repeat key (5), which says the last utterance again.
// The voice here only notes when it was asked to speak: the system's voice takes the utterance the
// same way, by posting it to its own thread, so what is measured is all the kiosk's own work.
// Offscreen (Qt Quick's software renderer) unless QT_QPA_PLATFORM says otherwise.
//
//   speech_bench [presses]
#include "bench_support.h"
#include "core/provider_container.h"
#include "core/wait.h"
#include "data/database/app_database.h"
#include "data/database/database_providers.h"
#include "data/database/tables/products_table.h"
#include "data/services/speech/speech.h"
#include "data/services/speech/speech_providers.h"
#include "ui/shell_harness.h"

#include <QElapsedTimer>
#include <QGuiApplication>
#include <QQuickItem>
#include <QQuickStyle>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

using zelbo::bench::processCpuMs;

constexpr int productCount = 5000;
constexpr int categoryCount = 20;

// A voice that notes how many utterances it was handed and what the last one was.
class NotingSpeech final : public zelbo::Speech {
public:
    void say(const QString& text, const QString&) override
    {
        ++count;
        last = text;
    }
    void stop() override {}

    int count = 0;
    QString last;
};

}  // namespace

int main(int argc, char* argv[])
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    QQuickStyle::setStyle(QStringLiteral("Material"));
    const int presses = argc > 1 ? std::max(8, std::atoi(argv[1])) : 100;

    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("zelbo.db"));
    zelbo::ProviderContainer container;
    auto database = zelbo::bench::menuDatabase(container, path, productCount, categoryCount);
    auto voice = std::make_shared<NotingSpeech>();
    container.overrideWith<std::shared_ptr<zelbo::Speech>>(zelbo::speechProvider, [voice](zelbo::Ref&) { return voice; });

    zelbo::test::ShellHarness shell(container);
    if (!shell.start(QSize(1080, 1920))) {
        std::fprintf(stderr, "the shell did not start\n");
        return 1;
    }
    const auto focused = [&] { return shell.focusedItem() ? shell.focusedItem()->objectName() : QString(); };
    const auto fail = [](const char* what) {
        std::fprintf(stderr, "%s\n", what);
        std::exit(1);
    };

    // A navigation key on the welcome page turns the guidance on; Tab to the start button, Enter.
    if (!shell.waitForItem(QStringLiteral("startOrderButton")))
        fail("the welcome page did not open");
    shell.key(Qt::Key_Tab);
    if (!shell.waitUntil([&] { return voice->count > 0; }))
        fail("the guidance did not start");
    for (int i = 0; i < 20 && focused() != QLatin1String("startOrderButton"); ++i)
        shell.key(Qt::Key_Tab);
    shell.key(Qt::Key_Return);
    if (!shell.waitForPage(QStringLiteral("productListScreen"), 10000))
        fail("the menu did not open");
    shell.settle();
    for (int i = 0; i < 80 && !focused().startsWith(QLatin1String("productCard_")); ++i) {
        shell.key(Qt::Key_Tab);
        QCoreApplication::processEvents();
    }
    if (!focused().startsWith(QLatin1String("productCard_")))
        fail("Tab did not reach the grid");

    // One press, timed from the key to the utterance; false when no utterance came within 2 s.
    std::vector<double> wall;
    std::vector<double> cpu;
    const auto press = [&](Qt::Key key, Qt::KeyboardModifiers modifiers, bool kept) {
        const int before = voice->count;
        const double cpuStart = processCpuMs();
        QElapsedTimer timer;
        timer.start();
        shell.key(key, modifiers);
        while (voice->count == before && timer.elapsed() < 2000)
            QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 1);
        if (voice->count == before)
            return false;
        if (kept) {
            wall.push_back(double(timer.nsecsElapsed()) / 1e6);
            cpu.push_back(processCpuMs() - cpuStart);
        }
        // Whatever the press set going (a scroll, a redraw) ends before the next one.
        shell.settle();
        return true;
    };
    const auto measure = [&](const char* what, const std::vector<std::pair<Qt::Key, Qt::KeyboardModifiers>>& cycle) {
        wall.clear();
        cpu.clear();
        for (int i = 0; i < presses + 4; ++i) {
            const auto& [key, modifiers] = cycle[std::size_t(i) % cycle.size()];
            if (!press(key, modifiers, i >= 4)) {  // the first presses warm caches
                std::fprintf(stderr, "%s: press %d was not spoken (focus on %s)\n", what, i, qPrintable(focused()));
                std::exit(1);
            }
        }
        zelbo::bench::reportTimes(
            (std::string(what) + " (" + qPrintable(QGuiApplication::platformName()) + ")").c_str(), wall, cpu, 50);
    };

    // Round a square of four cards, so that no press meets the grid's edge.
    measure("arrow key in the menu grid to the utterance",
            {{Qt::Key_Right, Qt::NoModifier}, {Qt::Key_Down, Qt::NoModifier},
             {Qt::Key_Left, Qt::NoModifier}, {Qt::Key_Up, Qt::NoModifier}});
    measure("Tab / Shift+Tab to the utterance", {{Qt::Key_Tab, Qt::NoModifier}, {Qt::Key_Backtab, Qt::ShiftModifier}});
    measure("repeat key (5) to the utterance", {{Qt::Key_5, Qt::NoModifier}});
    std::printf("last utterance: %s\n", qPrintable(voice->last));
    return 0;
}
