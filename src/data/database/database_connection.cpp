#include "data/database/database_connection.h"

#include "core/errors.h"
#include "platform/platform.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

#include <sqlite3.h>


namespace zelbo::db {

DatabaseConnection::DatabaseConnection(Opener opener)
    : _worker(std::make_shared<Worker>(std::move(opener)))
{
    _thread = std::thread([worker = _worker] { worker->loop(); });
}

DatabaseConnection::~DatabaseConnection()
{
    _worker->stop();
    if (_thread.get_id() == std::this_thread::get_id())
        _thread.detach();  // released by a job: the thread drains the queue and ends by itself
    else
        _thread.join();
}

std::shared_ptr<DatabaseConnection> DatabaseConnection::forFile(QString path)
{
    auto connection = std::make_shared<DatabaseConnection>([path] { return openDatabaseFile(path); });
    connection->_path = path;
    return connection;
}

void DatabaseConnection::setSetup(Setup setup) { _worker->setSetup(std::move(setup)); }

void DatabaseConnection::Worker::setSetup(Setup setup)
{
    std::lock_guard lock(_mutex);
    _setup = std::move(setup);
}

void DatabaseConnection::Worker::post(std::function<void(Worker&)> job)
{
    {
        std::lock_guard lock(_mutex);
        _queue.push_back(std::move(job));
    }
    _wake.notify_one();
}

void DatabaseConnection::Worker::stop()
{
    {
        std::lock_guard lock(_mutex);
        _stopping = true;
    }
    _wake.notify_one();
}

void DatabaseConnection::Worker::loop()
{
    for (;;) {
        std::function<void(Worker&)> job;
        {
            std::unique_lock lock(_mutex);
            _wake.wait(lock, [this] { return _stopping || !_queue.empty(); });
            if (_queue.empty())
                break;
            job = std::move(_queue.front());
            _queue.pop_front();
        }
        job(*this);
    }
    _statements.reset();
    _db.reset();
}

SQLite::Database& DatabaseConnection::Worker::database()
{
    if (!_db) {
        // A failed opening fails this job only: the next one tries again, so that a database
        // that was busy or whose folder was not there yet (a drive mounted late) is not lost for
        // the whole run.
        _db = _opener();
        if (!_db)
            throw ZelboException("The database connection could not be opened");
    }
    if (!_setupDone) {
        Setup setup;
        {
            std::lock_guard lock(_mutex);
            setup = _setup;
        }
        if (setup)
            setup(*_db);
        _setupDone = true;
        // Statements are kept from here on, once the schema is what the jobs expect.
        _statements = std::make_unique<StatementCache>(*_db);
    }
    return *_db;
}

namespace {

// Set once per process, before the first connection opens, as SQLite requires.
void setSqliteTemporaryFolder()
{
    static std::once_flag once;
    std::call_once(once, [] {
        const QByteArray folder = QDir::toNativeSeparators(QDir::tempPath()).toUtf8();
        sqlite3_temp_directory = sqlite3_mprintf("%s", folder.constData());
    });
}

// The file holds the kiosk's secrets (API key, object-store keys): owner-only access. SQLite gives
// its -wal / -shm files the database file's mode; files left by an older run are tightened too.
void makeOwnerOnly(const QString& path)
{
    const std::string native = path.toStdString();
    if (!platform::createOwnerOnly(native))
        return;  // SQLite's own opening reports the cause
    for (const char* suffix : {"", "-wal", "-shm", "-journal"})
        platform::restrictToOwner(native + suffix);
}

}  // namespace

std::unique_ptr<SQLite::Database> openDatabaseFile(const QString& path)
{
    setSqliteTemporaryFolder();
    QDir().mkpath(QFileInfo(path).absolutePath());  // a failure shows as SQLite's open error
    makeOwnerOnly(path);
    auto db = std::make_unique<SQLite::Database>(path.toUtf8().toStdString(),
                                                 SQLite::OPEN_READWRITE | SQLite::OPEN_CREATE);
    // Another process holding the file (a backup, an operator's viewer) makes statements wait for
    // it instead of failing at once.
    db->setBusyTimeout(kBusyTimeoutMs);
    db->exec("PRAGMA journal_mode=WAL;");
    db->exec("PRAGMA synchronous=FULL;");
    return db;
}

QString defaultDatabasePath()
{
    const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    if (documents.isEmpty())
        throw ZelboException("The documents folder could not be found");
    return QDir::toNativeSeparators(QDir(documents).filePath(QStringLiteral("zelbo.db")));
}

}  // namespace zelbo::db
