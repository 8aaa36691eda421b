#pragma once
// The printer's own thread: print jobs run there one at a time, away from the user-interface loop.

#include "printer/printer_command.h"

#include <QFuture>
#include <QPromise>
#include <QString>
#include <QCoroTask>

#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>

namespace zelbo {

// One receipt or test page: writes everything, from opening the port to closing it, through the
// command set it is given. It runs on the printer thread, so it must not touch user-interface state.
using PrintJob = std::function<void(PrinterCommand&)>;

// Runs print jobs on one dedicated thread, strictly one after another in the order they were
// submitted, so two jobs never interleave on the port and the pause before a cut never freezes the
// screen. Submit from any thread; completion is reported back to the submitting thread's event loop.
class PrinterWorker {
public:
    PrinterWorker();
    // Finishes the jobs already submitted, then stops the thread.
    ~PrinterWorker();
    PrinterWorker(const PrinterWorker&) = delete;
    PrinterWorker& operator=(const PrinterWorker&) = delete;

    // Queues the job and returns at once; the future finishes when the job has run and holds its
    // failure, if any. A port that could not be opened or closed comes back as a ZelboException.
    QFuture<void> enqueue(std::shared_ptr<PrinterCommand> command, PrintJob job);

    // Queues the job at the call and completes when it has run, rethrowing its failure.
    QCoro::Task<void> run(std::shared_ptr<PrinterCommand> command, PrintJob job);

    // How the last job given to run() ended: "ok", or its failure's text; none before the first.
    std::optional<QString> lastResult() const;

private:
    struct Entry {
        std::shared_ptr<PrinterCommand> command;
        PrintJob job;
        QPromise<void> promise;
    };

    void _loop();
    static void _runOne(Entry& entry);

    mutable std::mutex _mutex;
    std::optional<QString> _lastResult;
    std::condition_variable _wake;
    std::deque<Entry> _queue;
    bool _stopping = false;
    std::thread _thread;
};

}  // namespace zelbo
