#pragma once
// The one SQLite connection of the process and the worker thread that owns it.

#include "data/database/statements.h"

#include <QFuture>
#include <QPromise>
#include <QString>

#include <qcoro/qcorofuture.h>
#include <qcoro/qcorotask.h>

#include <SQLiteCpp/Database.h>
#include <SQLiteCpp/Transaction.h>

#include <condition_variable>
#include <deque>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <type_traits>

namespace zelbo::db {

template <typename Job>
using JobResult = std::invoke_result_t<Job&, SQLite::Database&>;

// Runs jobs on a dedicated worker thread that alone touches the connection, one job at a time,
// in the order they were submitted. The connection is opened by the first job (lazily); a failed
// opening fails that job, and the next job tries to open it again. Results and exceptions come
// back to the submitting thread, whose event loop resumes the awaiting coroutine.
// Thread rule: submit from any thread with an event loop; the SQLite::Database given to a job
// must not escape it.
class DatabaseConnection {
public:
    using Opener = std::function<std::unique_ptr<SQLite::Database>()>;
    using Setup = std::function<void(SQLite::Database&)>;

    // `opener` runs on the worker at the first job.
    explicit DatabaseConnection(Opener opener);
    // Finishes the jobs already submitted, then closes the connection and stops the worker.
    ~DatabaseConnection();
    DatabaseConnection(const DatabaseConnection&) = delete;
    DatabaseConnection& operator=(const DatabaseConnection&) = delete;

    // A connection to the database file at `path` (see openDatabaseFile).
    static std::shared_ptr<DatabaseConnection> forFile(QString path);
    // The file of a connection made by forFile; nothing for one made otherwise.
    const std::optional<QString>& path() const { return _path; }

    // A step run once on the worker after opening, before the first job (the schema migration).
    // If it fails, the job that triggered it fails and the next job runs it again.
    void setSetup(Setup setup);

    // Submits `job(SQLite::Database&)` and returns the future of its result.
    template <typename Job>
    QFuture<JobResult<Job>> submit(Job job)
    {
        using R = JobResult<Job>;
        auto promise = std::make_shared<QPromise<R>>();
        QFuture<R> future = promise->future();
        promise->start();
        _post([promise, job = std::move(job)](Worker& worker) mutable {
            try {
                SQLite::Database& db = worker.database();
                if constexpr (std::is_void_v<R>)
                    job(db);
                else
                    promise->addResult(job(db));
            } catch (...) {
                promise->setException(std::current_exception());
            }
            promise->finish();
        });
        return future;
    }

    // Runs `job(SQLite::Database&)` on the worker and yields its result (or rethrows its error).
    template <typename Job>
    QCoro::Task<JobResult<Job>> run(Job job)
    {
        // The job is queued before the first suspension, so calls keep their order.
        auto future = submit(std::move(job));
        if constexpr (std::is_void_v<JobResult<Job>>) {
            co_await future;
        } else {
            // Awaiting the typed future would copy its result (thousands of rows for a product
            // list); the result is moved out once the job has finished. A failure rethrows here.
            QFuture<void> finished(future);
            co_await finished;
            co_return future.takeResult();
        }
    }

    // Like run, inside BEGIN ... COMMIT; an exception from the job rolls everything back.
    template <typename Job>
    QCoro::Task<JobResult<Job>> transaction(Job job)
    {
        return run([job = std::move(job)](SQLite::Database& db) mutable -> JobResult<Job> {
            SQLite::Transaction transaction(db);
            if constexpr (std::is_void_v<JobResult<Job>>) {
                job(db);
                transaction.commit();
            } else {
                auto result = job(db);
                transaction.commit();
                return result;
            }
        });
    }

private:
    // The worker's state, shared with its thread so that a connection released from inside a
    // job (on the worker itself) can let the thread finish on its own.
    class Worker {
    public:
        explicit Worker(Opener opener) : _opener(std::move(opener)) {}
        void setSetup(Setup setup);
        // The open, migrated connection (worker thread only); rethrows a failed opening.
        SQLite::Database& database();
        void post(std::function<void(Worker&)> job);
        void stop();
        // Runs jobs until stopped and drained.
        void loop();

    private:
        Opener _opener;
        std::unique_ptr<SQLite::Database> _db;  // worker thread only
        std::unique_ptr<StatementCache> _statements;  // worker thread only; ends before _db
        bool _setupDone = false;                // worker thread only

        std::mutex _mutex;
        std::condition_variable _wake;
        Setup _setup;
        std::deque<std::function<void(Worker&)>> _queue;
        bool _stopping = false;
    };

    void _post(std::function<void(Worker&)> job) { _worker->post(std::move(job)); }

    std::shared_ptr<Worker> _worker;
    std::thread _thread;
    std::optional<QString> _path;
};

// Opens (creating when missing, with its folder) the database file at `path`, readable and
// writable by its owner only, with SQLite's temporary folder set to the system's first.
// Statements wait up to kBusyTimeoutMs for another connection's lock. Journal: WAL with synchronous=FULL. Every commit is synced to the write-ahead log before it
// returns, so a recorded sale survives a power cut, while a commit costs one sync of the log
// instead of the rollback journal's several (about 2,600 single inserts/s against 150/s here,
// so a 10,000-event catalogue burst takes seconds). synchronous=NORMAL would be faster still but
// may lose the last commits on power loss.
std::unique_ptr<SQLite::Database> openDatabaseFile(const QString& path);

// How long a statement waits for a lock another connection holds before it fails with SQLITE_BUSY.
inline constexpr int kBusyTimeoutMs = 5000;

// "zelbo.db" in the user's documents folder; throws when that folder cannot be found.
QString defaultDatabasePath();

}  // namespace zelbo::db
