/*
 * Generates menu rows and product events from an index alone, so repeated runs work on the same
 * data, and turns measurements into printed figures. menuDatabase stores the generated rows
 * through a container's database entry, while publishAll sends ready-made events to a NATS server
 * from a second thread. Database work is waited for before a function returns; the publishing
 * thread is still running when its caller gets it. Memory figures come from /proc/self/status and
 * glibc's allocator, and reportTimes condenses lists of samples through quantile.
 */
#include "bench_support.h"

#include "core/wait.h"
#include "data/database/database_providers.h"
#include "support/run_task.h"

#include <QDateTime>
#include <QFile>

#include <SQLiteCpp/SQLiteCpp.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <stdexcept>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace zelbo::bench {
namespace {

const char* const kWords[] = {"frango", "carne", "queijo", "salada", "suco",  "batata", "molho", "pão",
                              "arroz",  "feijão", "tomate", "bacon",  "ovo",  "milho",  "limão", "chocolate"};

// The 16 is the length of kWords and must change with it. A negative i would give a negative
// index, so callers pass zero or more.
QString word(int i)
{
    return QString::fromUtf8(kWords[i % 16]);
}

}  // namespace

// The divisors make the words change at different paces. With i = 35 and 20 categories: name
// "salada com queijo 35" (words 3 and 2), description with bacon and batata (words 11 and 5),
// price 27.5, category-15, and a combo because 35 divides by 7. categoryCount must not be zero, as
// it is the divisor of a remainder.
db::ProductsCompanion productRow(int i, int categoryCount, std::optional<QString> imagePath)
{
    db::ProductsCompanion c;
    c.id = QStringLiteral("product-%1").arg(i);
    c.storeId = QStringLiteral("store-1");
    c.name = QStringLiteral("%1 com %2 %3").arg(word(i), word(i / 16)).arg(i);
    c.description = QStringLiteral("Acompanha %1 e %2; molho da casa").arg(word(i / 3), word(i / 7));
    c.basePrice = 10.0 + (i % 50) * 0.5;
    c.categoryIds = QStringLiteral(R"(["category-%1"])").arg(i % categoryCount);
    c.available = true;
    c.productType = i % 7 == 0 ? QStringLiteral("combo") : QStringLiteral("simples");
    // Without a path the field is not assigned at all and keeps the companion's default state.
    if (imagePath)
        c.imagePath = std::optional<QString>(*imagePath);
    c.createdAt = QDateTime::fromSecsSinceEpoch(1'700'000'000 + i);
    c.updatedAt = QDateTime::fromSecsSinceEpoch(1'700'100'000 + i);
    return c;
}

db::CategoriesCompanion categoryRow(int i)
{
    db::CategoriesCompanion c;
    c.id = QStringLiteral("category-%1").arg(i);
    c.storeId = QStringLiteral("store-1");
    c.name = QStringLiteral("Categoria %1").arg(i);
    c.sortOrder = i;
    return c;
}

std::vector<std::string> productEvents(int count, const std::string& nameSuffix)
{
    std::vector<std::string> out;
    out.reserve(count);
    for (int i = 0; i < count; ++i) {
        const std::string id = "p" + std::to_string(i);
        // ordered_json keeps the keys in the order written here, where plain json would sort them.
        // The braces around the single category id make it a one-element array.
        nlohmann::ordered_json data{{"id", id},
                                    {"store_id", "loja-1"},
                                    {"name", "Produto " + std::to_string(i) + nameSuffix},
                                    {"description", "Descrição do produto"},
                                    {"base_price", 10.5 + i % 50},
                                    {"category_ids", {"c" + std::to_string(i % 12)}},
                                    {"available", true},
                                    {"product_type", "simples"},
                                    {"image_path", "s3://foodservice/products/" + id + ".png"},
                                    {"created_at", "2025-03-01T10:00:00Z"},
                                    {"updated_at", "2025-03-02T11:30:00.250Z"}};
        nlohmann::ordered_json envelope{{"store_id", "loja-1"},
                                        {"product_id", id},
                                        {"timestamp", "2025-03-02T11:30:00Z"},
                                        {"data", std::move(data)}};
        out.push_back(envelope.dump());
    }
    return out;
}

void check(natsStatus status, const char* what)
{
    if (status != NATS_OK)
        throw std::runtime_error(std::string(what) + ": " + natsStatus_GetText(status));
}

std::thread publishAll(const test::NatsServer& server, const QString& subject, const std::vector<std::string>& events)
{
    // The subject is copied into the thread, but the server is held by reference like the events,
    // so it too must live until the join. A failed check throws out of the thread's function,
    // which terminates the process instead of reaching the caller.
    return std::thread([&server, subject = subject.toStdString(), &events] {
        natsOptions* options = nullptr;
        natsConnection* connection = nullptr;
        check(natsOptions_Create(&options), "options");
        check(natsOptions_SetURL(options, server.url().toUtf8().constData()), "url");
        check(natsOptions_SetToken(options, server.token()->toUtf8().constData()), "token");
        check(natsConnection_Connect(&connection, options), "publisher connect");
        for (const std::string& event : events)
            check(natsConnection_Publish(connection, subject.c_str(), event.data(), int(event.size())), "publish");
        // Publishing only hands messages to the client's buffer. The flush waits up to 30 s for
        // the server's answer, so the events have reached it before the connection is destroyed.
        check(natsConnection_FlushTimeout(connection, 30000), "flush");
        natsConnection_Destroy(connection);
        natsOptions_Destroy(options);
    });
}

std::shared_ptr<db::AppDatabase> freshDatabase(const QString& path)
{
    auto database = std::make_shared<db::AppDatabase>(db::DatabaseConnection::forFile(path));
    // An empty job, run to completion, so that a caller's first measured query is not the first
    // work this database does.
    auto job = [](SQLite::Database&) {};
    test::runTask(database->run(job));
    return database;
}

test::S3Server::Options picturesFromFiles(const QString& directory, const QStringList& keys, const QString& contentType)
{
    test::S3Server::Options options;
    for (const QString& key : keys)
        options.files.append({key, directory + QLatin1Char('/') + key, contentType});
    return options;
}

namespace {

// The "Name:" fields of /proc/self/status, in KiB, into the longs they go to; those not read stay.
void readStatusKiB(std::initializer_list<std::pair<const char*, long*>> fields)
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return;
    // The names carry their colon, so a longer field name cannot match. For "VmRSS:   5120 kB" the
    // rest is trimmed to "5120 kB" and its first word gives 5120.
    for (const QByteArray& line : status.readAll().split('\n')) {
        for (const auto& [name, into] : fields) {
            if (line.startsWith(name))
                *into = line.mid(qsizetype(std::strlen(name))).trimmed().split(' ').first().toLong();
        }
    }
}

}  // namespace

long residentKiB()
{
    long rss = -1;
    readStatusKiB({{"VmRSS:", &rss}});
    return rss;
}

MemoryBreakdown memoryBreakdown()
{
    MemoryBreakdown memory;
    readStatusKiB({{"RssAnon:", &memory.anonymousKiB},
                   {"RssFile:", &memory.fileKiB},
                   {"RssShmem:", &memory.sharedMemoryKiB}});
#if defined(__GLIBC__)
    // uordblks leaves out large blocks that malloc maps separately; hblkhd counts those, hence the
    // sum. mallinfo2 has size_t fields, so heaps beyond 2 GiB do not overflow them as they would
    // mallinfo's ints.
    const struct mallinfo2 heap = mallinfo2();
    memory.heapInUseKiB = long((heap.uordblks + heap.hblkhd) / 1024);
    memory.heapFreeKiB = long(heap.fordblks / 1024);
#endif
    return memory;
}

// A field still at -1 is divided like the others and prints as -0.0, which marks a value that was
// not read.
std::string describe(const MemoryBreakdown& memory)
{
    char line[256];
    std::snprintf(line, sizeof line,
                  "    files %.1f, anonymous %.1f, shared %.1f MiB; malloc: %.1f MiB in use, %.1f MiB freed and kept",
                  memory.fileKiB / 1024.0, memory.anonymousKiB / 1024.0, memory.sharedMemoryKiB / 1024.0,
                  memory.heapInUseKiB / 1024.0, memory.heapFreeKiB / 1024.0);
    return line;
}

std::shared_ptr<db::AppDatabase> menuDatabase(ProviderContainer& container, const QString& path, int productCount,
                                              int categoryCount, const std::function<QString(int)>& picture)
{
    // The override comes before the read below, so that this read opens the file at path. The path
    // is captured by value because the container keeps the factory after this function returns.
    container.overrideWith<std::shared_ptr<db::AppDatabase>>(appDatabaseProvider, [path](Ref&) {
        return std::make_shared<db::AppDatabase>(db::DatabaseConnection::forFile(path));
    });
    auto database = container.read(appDatabaseProvider);
    // One transaction spares a commit per product. The picture function can be captured by
    // reference because waitFor returns only once the transaction is over.
    zelbo::waitFor(database->transaction([productCount, categoryCount, &picture](SQLite::Database& db) {
        for (int i = 0; i < productCount; ++i) {
            db::ProductsTable::insertNow(
                db, productRow(i, categoryCount, picture ? std::optional<QString>(picture(i)) : std::nullopt));
        }
    }));
    // These ids, 0 to categoryCount - 1, are the ones productRow refers to by its remainder.
    for (int i = 0; i < categoryCount; ++i)
        zelbo::waitFor(database->categories.insert(categoryRow(i)));
    return database;
}

double processCpuMs()
{
    timespec now{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return double(now.tv_sec) * 1e3 + double(now.tv_nsec) / 1e6;
}

double quantile(std::vector<double> values, double q)
{
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    // The index is rounded down: of four values the 0.5 quantile is the third, and of 20 the 0.95
    // quantile is index 19, the largest. The cap matters for q = 1, which would otherwise point
    // one past the end.
    return values[std::min(values.size() - 1, std::size_t(q * double(values.size())))];
}

void reportTimes(const char* what, std::vector<double> wallMs, std::vector<double> cpuMs, double goalMs)
{
    if (wallMs.empty()) {
        std::printf("%s: no samples\n", what);
        return;
    }
    // quantile sorts its own copy; sorting here is what makes back() the maximum. Wall and CPU
    // times are sorted apart, so the two medians may come from different runs.
    std::sort(wallMs.begin(), wallMs.end());
    std::sort(cpuMs.begin(), cpuMs.end());
    const auto at = quantile;
    std::printf("%s, %zu runs\n", what, wallMs.size());
    std::printf("  wall: median %.1f ms, p95 %.1f ms, max %.1f ms (goal: %.0f ms)\n", at(wallMs, 0.5), at(wallMs, 0.95),
                wallMs.back(), goalMs);
    if (!cpuMs.empty())
        std::printf("  cpu:  median %.1f ms, p95 %.1f ms, max %.1f ms\n", at(cpuMs, 0.5), at(cpuMs, 0.95), cpuMs.back());
}

}  // namespace zelbo::bench
