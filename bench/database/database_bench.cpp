// Inserts per second into a database file in the temporary folder, one autocommit insert at a
// time, under the journal settings the kiosk uses and under the alternatives it was chosen over.
// The "inserts/s" column is the figure to compare.
#include "data/database/app_database.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QEventLoop>
#include <QTemporaryDir>

#include <qcoro/qcorotask.h>

#include <SQLiteCpp/SQLiteCpp.h>

namespace {

using namespace zelbo::db;

enum Settings { Chosen, RollbackFull, WalNormal };

std::unique_ptr<SQLite::Database> openWith(Settings settings, const QString& path)
{
    if (settings == Chosen)
        return openDatabaseFile(path);  // exactly what the kiosk opens: WAL + synchronous=FULL
    auto db = std::make_unique<SQLite::Database>(path.toStdString(), SQLite::OPEN_READWRITE | SQLite::OPEN_CREATE);
    db->exec(settings == RollbackFull ? "PRAGMA journal_mode=DELETE;" : "PRAGMA journal_mode=WAL;");
    db->exec(settings == RollbackFull ? "PRAGMA synchronous=FULL;" : "PRAGMA synchronous=NORMAL;");
    return db;
}

ProductsCompanion product(std::int64_t n)
{
    ProductsCompanion c;
    c.id = QString("p-%1").arg(n);
    c.storeId = QString("store-1");
    c.name = QString("Product %1").arg(n);
    c.description = QString("A product of the benchmark catalogue");
    c.basePrice = 12.5;
    c.categoryIds = QString(R"(["cat-1","cat-2"])");
    c.productType = QString("simple");
    return c;
}

void setLabels(benchmark::State& state, std::int64_t rows)
{
    state.SetItemsProcessed(rows);
    state.counters["inserts/s"] = benchmark::Counter(double(rows), benchmark::Counter::kIsRate);
}

// One autocommit INSERT per iteration, on the calling thread.
void BM_AutocommitInsert(benchmark::State& state)
{
    const auto settings = Settings(state.range(0));
    QTemporaryDir dir;
    auto db = openWith(settings, dir.filePath("bench.db"));
    db->exec(ProductsDescription::info().createSql());
    std::int64_t n = 0;
    for (auto _ : state)
        ProductsTable::insertNow(*db, product(n++));
    setLabels(state, n);
    state.SetLabel(settings == Chosen ? "WAL + FULL (chosen)" : settings == RollbackFull ? "rollback + FULL" : "WAL + NORMAL");
}
// Long enough to pass the first few hundred commits, during which the new write-ahead log still
// grows (each sync then also commits the file's size) and runs several times slower.
BENCHMARK(BM_AutocommitInsert)
    ->Arg(Chosen)
    ->Arg(RollbackFull)
    ->Arg(WalNormal)
    ->MinTime(3)
    ->UseRealTime()
    ->Unit(benchmark::kMicrosecond);

template <typename T>
T wait(QCoro::Task<T> task)
{
    return QCoro::waitFor(std::move(task));
}

// insertProduct as the catalogue sync calls it: through the worker thread, awaited one at a time.
void BM_AppDatabaseInsertProduct(benchmark::State& state)
{
    QTemporaryDir dir;
    AppDatabase db(DatabaseConnection::forFile(dir.filePath("zelbo.db")));
    wait(db.getConfig());  // open and create the schema outside the timing
    std::int64_t n = 0;
    for (auto _ : state)
        wait(db.insertProduct(product(n++)));
    setLabels(state, n);
    state.SetLabel("WAL + FULL through the worker");
}
BENCHMARK(BM_AppDatabaseInsertProduct)->MinTime(3)->UseRealTime()->Unit(benchmark::kMicrosecond);

// A burst of `range(0)` inserts written as one unit of work (one transaction).
void BM_TransactionBurst(benchmark::State& state)
{
    QTemporaryDir dir;
    AppDatabase db(DatabaseConnection::forFile(dir.filePath("zelbo.db")));
    wait(db.getConfig());
    const std::int64_t burst = state.range(0);
    std::int64_t n = 0;
    for (auto _ : state) {
        const std::int64_t first = n;
        n += burst;
        wait(db.transaction([first, burst](SQLite::Database& sql) {
            for (std::int64_t i = first; i < first + burst; ++i)
                ProductsTable::insertNow(sql, product(i));
            return burst;
        }));
    }
    setLabels(state, n);
    state.SetLabel("WAL + FULL, one transaction per burst");
}
BENCHMARK(BM_TransactionBurst)->Arg(10000)->UseRealTime()->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);  // the worker's results come back through the event loop
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
