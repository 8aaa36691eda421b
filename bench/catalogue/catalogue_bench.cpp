// Time per call of the product repository's reads over 1,000 / 5,000 / 20,000 stored products.
// The database file lives in a temporary folder and is filled in one transaction before timing.
// "CPU" is the whole process (the database worker included): on a busy machine it is the better
// estimate of the time a quiet kiosk waits.
#include "core/wait.h"
#include "data/database/app_database.h"
#include "data/repositories/product_repository.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QTemporaryDir>

#include <ctime>
#include <map>
#include <memory>

namespace {

using zelbo::db::AppDatabase;

constexpr int categoryCount = 10;

// One stored product shaped like a real menu row: one or two categories, a picture on most,
// a daily window on one in five.
zelbo::db::ProductsCompanion productRow(int i)
{
    zelbo::db::ProductsCompanion c;
    c.id = QStringLiteral("product-%1").arg(i);
    c.storeId = QStringLiteral("store-1");
    c.name = QStringLiteral("Produto número %1").arg(i);
    c.description = QStringLiteral("Pão, carne, queijo, alface e tomate; acompanha molho da casa (%1)").arg(i);
    c.basePrice = 10.0 + (i % 50) * 0.5;
    c.categoryIds = i % 3 == 0 ? QStringLiteral(R"(["category-%1","category-%2"])").arg(i % categoryCount).arg((i + 1) % categoryCount)
                               : QStringLiteral(R"(["category-%1"])").arg(i % categoryCount);
    c.available = i % 20 != 0;  // a few switched off, as on a real menu
    c.productType = i % 7 == 0 ? QStringLiteral("combo") : QStringLiteral("simples");
    c.imagePath = i % 4 == 0 ? std::nullopt : std::optional<QString>(QStringLiteral("products/%1.png").arg(i));
    c.visibilitySchedule = i % 5 == 0 ? std::optional<QString>(R"({"start_time":"11:00","end_time":"14:30"})")
                                      : std::nullopt;
    c.createdAt = QDateTime::fromSecsSinceEpoch(1'700'000'000 + i);
    c.updatedAt = QDateTime::fromSecsSinceEpoch(1'700'100'000 + i);
    return c;
}

// One filled database per size, shared by the benchmarks of that size.
struct Catalogue {
    QTemporaryDir dir;
    std::shared_ptr<AppDatabase> database;
};

std::shared_ptr<AppDatabase> catalogueOf(int products)
{
    static std::map<int, std::unique_ptr<Catalogue>> catalogues;
    auto& slot = catalogues[products];
    if (!slot) {
        slot = std::make_unique<Catalogue>();
        slot->database =
            std::make_shared<AppDatabase>(zelbo::db::DatabaseConnection::forFile(slot->dir.filePath("zelbo.db")));
        auto fill = slot->database->transaction([products](SQLite::Database& db) {
            for (int i = 0; i < products; ++i)
                zelbo::db::ProductsTable::insertNow(db, productRow(i));
        });
        zelbo::waitFor(std::move(fill));
    }
    return slot->database;
}

std::shared_ptr<zelbo::ProductRepository> repositoryOf(int products)
{
    return std::make_shared<zelbo::ProductRepository>(catalogueOf(products));
}

// The rows alone, without mapping: what the database costs inside the repository's time.
void BM_AppDatabaseGetAvailableProducts(benchmark::State& state)
{
    auto database = catalogueOf(int(state.range(0)));
    for (auto _ : state) {
        auto rows = zelbo::waitFor(database->getAvailableProducts());
        benchmark::DoNotOptimize(rows.data());
    }
    state.SetComplexityN(state.range(0));
}

void BM_getAvailableProducts(benchmark::State& state)
{
    auto repository = repositoryOf(int(state.range(0)));
    for (auto _ : state) {
        auto products = zelbo::waitFor(repository->getAvailableProducts());
        benchmark::DoNotOptimize(products.data());
    }
    state.SetComplexityN(state.range(0));
}

void BM_getProductsByCategory(benchmark::State& state)
{
    auto repository = repositoryOf(int(state.range(0)));
    for (auto _ : state) {
        auto products = zelbo::waitFor(repository->getProductsByCategory(QStringLiteral("category-3")));
        benchmark::DoNotOptimize(products.data());
    }
    state.SetComplexityN(state.range(0));
}

#define CATALOGUE_SIZES ->Arg(1'000)->Arg(5'000)->Arg(20'000)->Unit(benchmark::kMillisecond)->Complexity(benchmark::oN)->MeasureProcessCPUTime()
BENCHMARK(BM_AppDatabaseGetAvailableProducts) CATALOGUE_SIZES;
BENCHMARK(BM_getAvailableProducts) CATALOGUE_SIZES;
BENCHMARK(BM_getProductsByCategory) CATALOGUE_SIZES;

}  // namespace

int main(int argc, char** argv)
{
    // The kiosk's zone: stored seconds become local date-times on every read.
    qputenv("TZ", "America/Sao_Paulo");
    tzset();
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
