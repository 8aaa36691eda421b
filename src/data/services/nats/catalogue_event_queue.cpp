#include "data/services/nats/catalogue_event_queue.h"

#include "core/clock.h"
#include "core/log.h"
#include "data/database/statements.h"

#include <SQLiteCpp/Database.h>
#include <SQLiteCpp/Exception.h>
#include <qcoro/qcorotimer.h>
#include <sqlite3.h>

#include <algorithm>
#include <chrono>

#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace zelbo {
namespace {

// What became of one write inside the batch's transaction.
struct Outcome {
    bool ok = false;
    std::optional<std::string> line;  // success line, or the failure's text
};

// Whether a failed write is the event's own fault (a value the schema refuses, a failed check),
// so that retrying it can never help. Anything else (a busy, full, read-only or failing disk) is
// the database's passing trouble.
bool isRefusal(const std::exception& error)
{
    const auto* sqlite = dynamic_cast<const SQLite::Exception*>(&error);
    if (!sqlite)
        return true;
    switch (sqlite->getErrorCode() & 0xff) {
    case SQLITE_CONSTRAINT:
    case SQLITE_MISMATCH:
    case SQLITE_TOOBIG:
        return true;
    default:
        return false;
    }
}

// Applies every write in its own savepoint, inside the caller's transaction. A refused write is
// undone alone; any other failure is rethrown, which rolls the whole batch back.
std::vector<Outcome> applyWrites(SQLite::Database& db, const std::vector<const CatalogueWrite*>& writes)
{
    std::vector<Outcome> outcomes;
    outcomes.reserve(writes.size());
    for (const CatalogueWrite* write : writes) {
        db::execute(db, "SAVEPOINT catalogue_event");
        try {
            auto line = write->apply(db);
            db::execute(db, "RELEASE catalogue_event");
            outcomes.push_back({true, std::move(line)});
        } catch (const std::exception& error) {
            if (!isRefusal(error))
                throw;
            // Undo this event only. If SQLite has already ended the transaction, this throws and
            // the whole batch fails.
            db::execute(db, "ROLLBACK TO catalogue_event");
            db::execute(db, "RELEASE catalogue_event");
            outcomes.push_back({false, log::describe(error)});
        }
    }
    return outcomes;
}

// Pauses before a batch that could not be stored is tried again: doubling up to the longest.
constexpr std::chrono::milliseconds kFirstStoreRetry{500};
constexpr std::chrono::milliseconds kLongestStoreRetry{30000};

}  // namespace

CatalogueEventQueue::CatalogueEventQueue(std::shared_ptr<db::AppDatabase> database)
    : _database(std::move(database))
{
}

std::shared_ptr<CatalogueEventQueue> CatalogueEventQueue::forDatabase(const std::shared_ptr<db::AppDatabase>& database)
{
    // UI thread only. A queue holds its database, so a live entry's key cannot be reused.
    static std::map<const db::AppDatabase*, std::weak_ptr<CatalogueEventQueue>> queues;
    for (auto it = queues.begin(); it != queues.end();)
        it = it->second.expired() ? queues.erase(it) : std::next(it);
    auto& slot = queues[database.get()];
    auto queue = slot.lock();
    if (!queue) {
        queue = std::make_shared<CatalogueEventQueue>(database);
        slot = queue;
    }
    return queue;
}

void CatalogueEventQueue::push(QString subject, QByteArray payload, std::function<void()> onConfigUpdated,
                               std::shared_ptr<StreamDelivery> delivery)
{
    _pending.push_back({prepareCatalogueEvent(payload, subject), std::move(onConfigUpdated), std::move(delivery)});
    if (!_draining) {
        _draining = true;
        [[maybe_unused]] auto task = _drain();
    }
}

void CatalogueEventQueue::passOver(std::shared_ptr<StreamDelivery> delivery)
{
    _pending.push_back({PreparedEvent{}, {}, std::move(delivery)});
    if (!_draining) {
        _draining = true;
        [[maybe_unused]] auto task = _drain();
    }
}

QCoro::Task<void> CatalogueEventQueue::_drain()
{
    // Events received by a service that is then discarded are still written.
    const auto keepAlive = shared_from_this();
    while (!_pending.empty()) {
        std::vector<Received> received;
        while (!_pending.empty() && received.size() < _maxBatch) {
            Received item = std::move(_pending.front());
            _pending.pop_front();
            // Its reading was stopped (a lost connection, a rebuilt service): the next reading
            // delivers it again in its place, so it is neither applied nor logged now.
            if (item.delivery && !item.delivery->isCurrent()) {
                ++_handled;
                continue;
            }
            received.push_back(std::move(item));
        }

        std::vector<const CatalogueWrite*> writes;
        for (const Received& item : received)
            if (item.event.write)
                writes.push_back(&*item.event.write);
        std::vector<Outcome> outcomes;
        std::optional<std::string> failure;
        if (!writes.empty()) {
            try {
                // The batch stays alive in this frame until the job has finished.
                auto job = [writes](SQLite::Database& db) { return applyWrites(db, writes); };
                auto task = _database->transaction(std::move(job));
                outcomes = co_await task;
            } catch (const std::exception& error) {
                failure = log::describe(error);
            }
        }
        if (failure) {
            // Nothing of the batch was committed, and none of it was the events' fault. Events read
            // from a stream are delivered again by a new reading (nothing of them was acknowledged);
            // the others exist only here, so they go back to the front of the queue for a later try.
            std::vector<Received> again;
            for (Received& item : received) {
                if (item.delivery)
                    item.delivery->notApplied();
                else
                    again.push_back(std::move(item));
            }
            _handled += received.size() - again.size();
            log::line("❌ Catalogue events not stored (" + std::to_string(writes.size()) + "): " + *failure
                      + (again.empty() ? std::string()
                                       : "; trying again in " + std::to_string(_retryDelay.count()) + " ms"));
            if (again.empty())
                continue;
            for (auto it = again.rbegin(); it != again.rend(); ++it)
                _pending.push_front(std::move(*it));
            auto pause = QCoro::sleepFor(_retryDelay);
            co_await pause;
            _retryDelay = std::min(_retryDelay * 2, kLongestStoreRetry);
            continue;
        }
        _retryDelay = kFirstStoreRetry;

        // The batch's lines go out together, in the order of its events.
        std::vector<std::string> lines;
        std::size_t next = 0;
        // Stream acknowledgements cover every earlier event, so one per batch is enough: sent once
        // the batch has committed (events refused for good included), and before a configuration
        // change lets go of the reading that delivered them.
        std::shared_ptr<StreamDelivery> unacknowledged;
        for (Received& item : received) {
            if (item.delivery)
                unacknowledged = item.delivery;
            for (std::string& line : item.event.lines)
                lines.push_back(std::move(line));
            if (item.event.write) {
                const Outcome& outcome = outcomes[next++];
                if (!outcome.ok) {
                    lines.push_back(item.event.write->errorPrefix + outcome.line.value_or(std::string()));
                } else {
                    _lastApplied = Applied{Clock::now(),
                        item.delivery ? std::optional(item.delivery->streamSequence()) : std::nullopt};
                }
                if (outcome.ok && outcome.line) {
                    lines.push_back(*outcome.line);
                    if (item.event.write->changesConfig && item.onConfigUpdated) {
                        if (unacknowledged)
                            std::exchange(unacknowledged, nullptr)->ack();
                        // What the callback logs follows this event's own lines.
                        log::lines(lines);
                        lines.clear();
                        try {
                            item.onConfigUpdated();
                        } catch (const std::exception& error) {
                            log::line("❌ Error updating config: " + log::describe(error));
                        }
                    }
                }
            }
            ++_handled;
        }
        if (unacknowledged)
            unacknowledged->ack();
        log::lines(lines);
    }
    _draining = false;
    emit drained();
}

}  // namespace zelbo
