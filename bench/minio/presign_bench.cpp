// Cost of presigning 1,000 picture URLs, by the signer alone and through the service.
#include "data/services/minio/minio_service.h"
#include "data/services/minio/s3_signer.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QCoro/QCoroTask>

namespace {

// Both benchmarks multiply their iterations by this count, so the reported rate is in URLs, not in
// rounds of 1,000.
constexpr int kUrls = 1000;

// The spaces and the ã must be percent-encoded in a URL, so the signer's loop has encoding work to
// do for each name; the number keeps the names distinct.
QStringList objectNames()
{
    QStringList names;
    for (int i = 0; i < kUrls; ++i)
        names.append(QStringLiteral("products/produto %1 pão de queijo.png").arg(i));
    return names;
}

void signerPresign1000(benchmark::State& state)
{
    const zelbo::S3Signer signer({QStringLiteral("kiosk-access"), QStringLiteral("kiosk-secret")},
                                 QStringLiteral("us-east-1"));
    const QStringList names = objectNames();
    // Read once outside the timed loop: the clock's cost is not measured, and every URL is signed
    // for the same instant.
    const QDateTime now = QDateTime::currentDateTimeUtc();
    for (auto _ : state) {
        for (const QString& name : names) {
            QString url = signer.presignGet(QStringLiteral("https"), QStringLiteral("minio.local:9000"),
                                            "/kiosk/" + zelbo::S3Signer::encodePath(name), 3600, now);
            benchmark::DoNotOptimize(url);
        }
    }
    state.SetItemsProcessed(state.iterations() * kUrls);
}
BENCHMARK(signerPresign1000)->Unit(benchmark::kMillisecond);

void servicePresign1000(benchmark::State& state)
{
    // A known region: no request leaves the process, as after the first lookup in the kiosk.
    const auto service = std::make_shared<zelbo::MinioService>(
        zelbo::S3Endpoint(QStringLiteral("minio.local"), 9000, true),
        zelbo::S3Credentials{QStringLiteral("kiosk-access"), QStringLiteral("kiosk-secret")},
        QStringLiteral("kiosk"), QStringLiteral("us-east-1"));
    const QStringList names = objectNames();
    for (auto _ : state) {
        for (const QString& name : names) {
            // Each task is finished before the next starts, so the figure holds the coroutine's
            // cost per URL and no overlap between calls.
            QString url = QCoro::waitFor(service->getPresignedUrl(name));
            benchmark::DoNotOptimize(url);
        }
    }
    state.SetItemsProcessed(state.iterations() * kUrls);
}
BENCHMARK(servicePresign1000)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv)
{
    // QCoro::waitFor runs an event loop when a task is not ready at once, which needs the
    // application object.
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    // Initialize has already removed the flags it knows from argv, so an argument still left here
    // ends the run with 1.
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
