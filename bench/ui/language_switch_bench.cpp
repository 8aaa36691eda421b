// A language switch on the welcome page: from the switch to the first frame drawn with the new
// texts (every binding re-evaluated, the page laid out and rendered). Goal: within one frame
// interval (16.7 ms at 60 Hz). Offscreen unless QT_QPA_PLATFORM says otherwise.
//
//   language_switch_bench [switches]
#include "core/provider_container.h"
#include "ui/app/language.h"
#include "ui/shell_harness.h"

#include <QElapsedTimer>
#include <QEventLoop>
#include <QGuiApplication>
#include <QQuickStyle>

#include <algorithm>
#include <cstdio>
#include <vector>

int main(int argc, char* argv[])
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    QQuickStyle::setStyle(QStringLiteral("Material"));
    const int switches = argc > 1 ? std::max(10, std::atoi(argv[1])) : 300;

    zelbo::ProviderContainer container;
    zelbo::test::ShellHarness shell(container);
    if (!shell.start(QSize(1080, 1920))) {
        std::fprintf(stderr, "the shell did not start\n");
        return 1;
    }
    QQuickWindow* window = shell.window();
    const char* codes[] = {"en", "es", "pt"};
    std::vector<double> ms;
    for (int i = 0; i < switches + 30; ++i) {
        QEventLoop frame;
        QObject::connect(window, &QQuickWindow::frameSwapped, &frame, &QEventLoop::quit);
        QElapsedTimer timer;
        timer.start();
        zelbo::Language::apply(QString::fromLatin1(codes[i % 3]));
        window->requestUpdate();
        frame.exec();
        if (i >= 30)  // the first rounds warm caches (glyphs, bindings)
            ms.push_back(timer.nsecsElapsed() / 1e6);
    }
    std::sort(ms.begin(), ms.end());
    auto at = [&](double q) { return ms[std::min(ms.size() - 1, std::size_t(q * ms.size()))]; };
    std::printf("language switch to first new frame, %zu switches (%s)\n", ms.size(),
                qPrintable(QGuiApplication::platformName()));
    std::printf("  median %.2f ms, p95 %.2f ms, max %.2f ms (goal: one frame interval, 16.7 ms)\n", at(0.5),
                at(0.95), ms.back());
    return 0;
}
