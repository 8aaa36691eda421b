// Cost on the calling thread of throwing (every throw records its stack) and of capturing an exception.
#include "data/services/crash_reporting/crash_reporter.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QTemporaryDir>

#include <stdexcept>

namespace {

// Throws from a chosen recursion depth to show how the cost changes with the height of the stack,
// and separately times handing a ready-made exception to one long-lived reporter.
__attribute__((noinline)) void failDeep(int depth)
{
    if (depth == 0)
        throw std::runtime_error("bench");
    failDeep(depth - 1);
    // Work after the recursive call keeps it from becoming a tail call, which would fold the
    // frames into one.
    benchmark::ClobberMemory();
}

void BM_ThrowAndCatch(benchmark::State& state)
{
    for (auto _ : state) {
        try {
            failDeep(static_cast<int>(state.range(0)));
        } catch (const std::exception& e) {
            benchmark::DoNotOptimize(e.what());
        }
    }
}
BENCHMARK(BM_ThrowAndCatch)->Arg(1)->Arg(20);

void BM_CaptureException(benchmark::State& state)
{
    QTemporaryDir dir;
    zelbo::CrashReporterOptions options;
    options.dsn = QStringLiteral("http://0123456789abcdef0123456789abcdef@127.0.0.1:9/1");  // nobody listens
    options.queueDirectory = dir.path();
    zelbo::CrashReporter reporter(options);
    // Built once and not thrown, so the loop times the capture alone.
    const std::runtime_error error("bench");
    for (auto _ : state)
        reporter.captureException(error);
}
BENCHMARK(BM_CaptureException)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
