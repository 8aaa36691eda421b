#pragma once
// What several benchmarks need alike: a catalogue of generated rows, a database file opened by the
// kiosk's own code, events published on nats-server from a thread of their own, the local S3 server
// seeded from picture files, the process's resident memory.
#include "core/provider_container.h"
#include "data/database/app_database.h"
#include "data/database/tables/categories_table.h"
#include "data/database/tables/products_table.h"
#include "support/nats_server.h"
#include "support/s3_server.h"

#include <QString>
#include <QStringList>

#include <nats/nats.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace zelbo::bench {

// Product `i` of a generated menu of Portuguese-sounding dishes in `categoryCount` categories
// ("category-<i mod count>"), every seventh a combo, with `imagePath` when given.
db::ProductsCompanion productRow(int i, int categoryCount, std::optional<QString> imagePath = std::nullopt);
// Category `i` ("category-<i>", "Categoria <i>", sorted by i).
db::CategoriesCompanion categoryRow(int i);

// `count` "products.created" events of store "loja-1" as the back office sends them (products "p<i>",
// named "Produto <i><nameSuffix>", in 12 categories).
std::vector<std::string> productEvents(int count, const std::string& nameSuffix = {});

// Throws with nats.c's text when `status` is not NATS_OK.
void check(natsStatus status, const char* what);

// Publishes every event on `subject` from its own connection and thread, flushing once at the end.
// `events` must outlive the thread (join it).
std::thread publishAll(const test::NatsServer& server, const QString& subject, const std::vector<std::string>& events);

// A database file with the kiosk's schema, opened by the kiosk's own code.
std::shared_ptr<db::AppDatabase> freshDatabase(const QString& path);

// The generated menu (productRow, categoryRow) of `productCount` products in `categoryCount`
// categories, in a database file at `path` that `container`'s database entry opens from now on;
// product `i` shows `picture(i)` when given.
std::shared_ptr<db::AppDatabase> menuDatabase(ProviderContainer& container, const QString& path, int productCount,
                                              int categoryCount,
                                              const std::function<QString(int)>& picture = nullptr);

// Options of the local S3 server that serve `keys` from the files of the same names under
// `directory`, so that the measured process never holds the pictures' bytes.
test::S3Server::Options picturesFromFiles(const QString& directory, const QStringList& keys, const QString& contentType);

// Resident set size of this process (VmRSS), in KiB; -1 when it cannot be read.
long residentKiB();

// Where the resident memory is (KiB): file-backed pages (libraries, fonts), anonymous pages and
// shared memory, from /proc/self/status; and of the heap, what malloc has handed out and what
// it holds freed (glibc's mallinfo2; zero elsewhere). -1 for what cannot be read.
struct MemoryBreakdown {
    long fileKiB = -1;
    long anonymousKiB = -1;
    long sharedMemoryKiB = -1;
    long heapInUseKiB = 0;
    long heapFreeKiB = 0;
};
MemoryBreakdown memoryBreakdown();
// One line of the breakdown, indented, for a report.
std::string describe(const MemoryBreakdown& memory);

// CPU time of the whole process (every thread), in milliseconds.
double processCpuMs();

// The q-quantile (0 to 1) of the values: the value at index q times their count, sorted; 0 for none.
double quantile(std::vector<double> values, double q);

// Prints `what` with the median, 95th percentile and maximum of the wall times and of the process's
// CPU times over the same intervals (on a machine shared with other work, the CPU time is the better
// estimate of a quiet kiosk's wait), and the goal.
void reportTimes(const char* what, std::vector<double> wallMs, std::vector<double> cpuMs, double goalMs);

}  // namespace zelbo::bench
