/*
 * Hands print jobs from the callers' threads to one printing thread and carries each outcome back.
 * enqueue() pairs a job with a promise, _loop() takes entries from the front, and _runOne() runs
 * one and settles its promise. run() wraps this in a coroutine that also records the outcome for
 * lastResult(). One mutex guards the queue, the stop flag and the last result.
 */
#include "data/services/receipt_printer/printer_worker.h"

#include "core/errors.h"
#include "core/log.h"
#include "printer/printer_errors.h"

#include <QCoroFuture>

#include <utility>

namespace zelbo {

// _loop() may start at once, so _thread is declared last: the mutex, queue and flag already exist.
PrinterWorker::PrinterWorker() : _thread([this] { _loop(); }) {}

PrinterWorker::~PrinterWorker()
{
    {
        std::lock_guard lock(_mutex);
        _stopping = true;
    }
    _wake.notify_one();
    _thread.join();
}

QFuture<void> PrinterWorker::enqueue(std::shared_ptr<PrinterCommand> command, PrintJob job)
{
    Entry entry{std::move(command), std::move(job), QPromise<void>()};
    entry.promise.start();
    // Taken before the entry, promise included, is moved into the queue.
    QFuture<void> future = entry.promise.future();
    {
        std::lock_guard lock(_mutex);
        _queue.push_back(std::move(entry));
    }
    _wake.notify_one();
    return future;
}

// Stores the outcome after resuming, so the worker must outlive the task. Jobs given straight to
// enqueue() leave lastResult() unchanged.
QCoro::Task<void> PrinterWorker::run(std::shared_ptr<PrinterCommand> command, PrintJob job)
{
    // Queued before the first suspension, so the submission order is the order of the calls.
    QFuture<void> done = enqueue(std::move(command), std::move(job));
    try {
        co_await done;
    } catch (...) {
        const std::string failure = log::describe(std::current_exception());
        {
            std::lock_guard lock(_mutex);
            _lastResult = QString::fromStdString(failure);
        }
        throw;
    }
    std::lock_guard lock(_mutex);
    _lastResult = QStringLiteral("ok");
}

std::optional<QString> PrinterWorker::lastResult() const
{
    std::lock_guard lock(_mutex);
    return _lastResult;
}

void PrinterWorker::_loop()
{
    for (;;) {
        std::unique_lock lock(_mutex);
        _wake.wait(lock, [this] { return _stopping || !_queue.empty(); });
        // A paid receipt still in the queue is printed before the thread stops.
        if (_queue.empty())
            return;
        Entry entry = std::move(_queue.front());
        _queue.pop_front();
        // Released before printing, so enqueue() and lastResult() never wait for a job.
        lock.unlock();
        _runOne(entry);
    }
}

void PrinterWorker::_runOne(Entry& entry)
{
    try {
        // Thrown inside the try, so a null command fails this job's future and the thread lives
        // on.
        if (!entry.command)
            throw ProgrammingError("A print job was submitted without a printer command set");
        entry.job(*entry.command);
    } catch (const PrinterPortError& error) {
        // The application's own failures print as "Exception: " + message.
        entry.promise.setException(std::make_exception_ptr(ZelboException(error.what())));
    } catch (...) {
        entry.promise.setException(std::current_exception());
    }
    // Reached after success and failure alike; waiters are released here.
    entry.promise.finish();
}

}  // namespace zelbo
