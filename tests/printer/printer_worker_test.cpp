// The printer thread: jobs in submission order, never interleaved, failures back to the caller.
#include "core/errors.h"
#include "core/log.h"
#include "data/services/receipt_printer/printer_worker.h"
#include "printer/brands/bematech_printer_command.h"
#include "printer_golden_bytes.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QCoroFuture>
#include <QCoroTask>
#include <QTemporaryDir>
#include <QThread>

#include <chrono>
#include <mutex>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

namespace zelbo {
namespace {

// Records the text each job sends, from whichever thread it runs on.
class RecordingCommand : public PrinterCommand {
public:
    // Submits jobs to a PrinterWorker and checks where, in what order and with what result they
    // run. Jobs go in through run, which gives a coroutine task, or enqueue, which gives a
    // QFuture. The ordering tests use RecordingCommand, whose mutex-guarded list of texts shows
    // whether two jobs overlapped, since twoLineJob writes a begin and an end line with a short
    // sleep between them. The failure test uses the real command set on files, and failureOf turns
    // a task's exception into a value the test can inspect.
    void openPrinterPort(const std::string&) override {}
    void closePrinterPort() override {}
    void write(const std::vector<int>&) override {}
    void printText(std::u16string_view text) override
    {
        // Jobs append from the worker's thread while a test may be reading, so both sides take the
        // lock.
        std::lock_guard lock(_mutex);
        // Narrows each UTF-16 unit to one char, which loses nothing for the ASCII texts used by
        // these jobs.
        _texts.emplace_back(text.begin(), text.end());
    }
    void initialize() override {}
    void horizontalLine() override {}
    void center() override {}
    void cancelCenter() override {}
    void enableBold() override {}
    void disableBold() override {}
    void lineFeed() override {}
    void cutPaper() override {}

    std::vector<std::string> texts() const
    {
        // Returns a copy made under the lock, so the caller can walk it while jobs go on writing.
        std::lock_guard lock(_mutex);
        return _texts;
    }

private:
    mutable std::mutex _mutex;
    std::vector<std::string> _texts;
};

// Widens char by char, so it is right for ASCII only; a multi-byte UTF-8 letter would become
// several units.
std::u16string u16(const std::string& text)
{
    return std::u16string(text.begin(), text.end());
}

// Waits for the task and hands back its failure (the blocking wait of the coroutine library does not
// carry exceptions out by itself).
struct Outcome {
    // Null when the task finished normally.
    std::exception_ptr error;
};

std::exception_ptr failureOf(QCoro::Task<void> task)
{
    // The task comes in as a parameter, not a capture, because parameters move into the
    // coroutine's frame and stay alive while it is suspended.
    auto catching = [](QCoro::Task<void> inner) -> QCoro::Task<Outcome> {
        try {
            co_await std::move(inner);
        } catch (...) {
            co_return Outcome{std::current_exception()};
        }
        co_return Outcome{};
    };
    return QCoro::waitFor(catching(std::move(task))).error;
}

// A job that holds the printer for a moment between its two lines, as the pause before a cut does.
PrintJob twoLineJob(const std::string& name)
{
    // The name is captured by value: the job runs later on another thread, when the submitting
    // loop's string is already gone.
    return [name](PrinterCommand& printer) {
        printer.printText(u16("begin " + name));
        // Widens the window for an overlap. If two jobs ran together, the list would tend to read
        // "begin 0", "begin 1" instead of "begin 0", "end 0".
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
        printer.printText(u16("end " + name));
    };
}

TEST(PrinterWorkerTest, jobsRunOneAtATimeInSubmissionOrder)
{
    auto command = std::make_shared<RecordingCommand>();
    PrinterWorker worker;
    std::vector<QCoro::Task<void>> tasks;
    std::vector<std::string> expected;
    // All eight jobs are submitted before any is waited for, so the order checked is that of the
    // queue and not of the waiting.
    for (int i = 0; i < 8; ++i) {
        const std::string name = std::to_string(i);
        tasks.push_back(worker.run(command, twoLineJob(name)));
        expected.push_back("begin " + name);
        expected.push_back("end " + name);
    }
    for (auto& task : tasks)
        QCoro::waitFor(std::move(task));
    EXPECT_EQ(command->texts(), expected);
}

TEST(PrinterWorkerTest, jobsFromManyThreadsNeverInterleave)
{
    auto command = std::make_shared<RecordingCommand>();
    PrinterWorker worker;
    // Guards only the futures vector. enqueue is called before the lock is taken, so the four
    // threads really do submit at the same time.
    std::mutex futuresMutex;
    std::vector<QFuture<void>> futures;
    std::vector<std::thread> submitters;
    for (int t = 0; t < 4; ++t) {
        submitters.emplace_back([&, t] {
            for (int i = 0; i < 5; ++i) {
                QFuture<void> f = worker.enqueue(command, twoLineJob(std::to_string(t) + "." + std::to_string(i)));
                std::lock_guard lock(futuresMutex);
                futures.push_back(f);
            }
        });
    }
    // Joining comes first: after it no thread can still push into futures while the next loop
    // walks it.
    for (auto& s : submitters)
        s.join();
    for (auto& f : futures)
        f.waitForFinished();

    const std::vector<std::string> texts = command->texts();
    // 4 threads with 5 jobs of 2 lines give 40. The count is asserted because the loop below reads
    // in pairs and needs an even size.
    ASSERT_EQ(texts.size(), 40u);
    for (std::size_t i = 0; i < texts.size(); i += 2) {
        // rfind with position 0 is a starts-with test. substr(6) then drops "begin ", so "begin
        // 2.3" must be followed by "end 2.3". The order among threads is left open.
        ASSERT_EQ(texts[i].rfind("begin ", 0), 0u) << texts[i];
        EXPECT_EQ(texts[i + 1], "end " + texts[i].substr(6)) << "another job wrote inside " << texts[i];
    }
}

TEST(PrinterWorkerTest, jobRunsOffTheCallerThreadAndCompletionComesBackToIt)
{
    PrinterWorker worker;
    std::thread::id jobThread;
    QThread* resumedOn = nullptr;
    // Captures by reference, so this lambda and the variables must live until waitFor returns;
    // that is why it is a named local.
    auto caller = [&]() -> QCoro::Task<void> {
        auto job = worker.run(std::make_shared<RecordingCommand>(),
                              [&](PrinterCommand&) { jobThread = std::this_thread::get_id(); });
        co_await job;
        resumedOn = QThread::currentThread();
    };
    QCoro::waitFor(caller());
    EXPECT_NE(jobThread, std::this_thread::get_id());
    // Holds only when the test itself runs on the application's thread, as the resumption is
    // expected there.
    EXPECT_EQ(resumedOn, QCoreApplication::instance()->thread());
}

TEST(PrinterWorkerTest, failuresReachTheCallerAndLaterJobsStillRun)
{
    QTemporaryDir dir;
    const std::string badPort = dir.filePath("missing-folder/lp0").toStdString();
    const std::string goodPort = dir.filePath("lp0").toStdString();
    auto printer = std::make_shared<BematechPrinterCommand>([](std::chrono::milliseconds) {});
    // One printer serves all three jobs, so the last one also shows that two failures leave it
    // usable.
    PrinterWorker worker;

    // The job of a receipt: open, write, always close.
    auto page = [](std::string port) {
        return [port](PrinterCommand& p) {
            try {
                p.openPrinterPort(port);
                p.initialize();
                p.printText(u"ok");
                p.cutPaper();
            } catch (...) {
                // The inner try keeps an error from the close from replacing the first one; the
                // bare throw below then passes on the original failure.
                try {
                    p.closePrinterPort();
                } catch (...) {
                }
                throw;
            }
            p.closePrinterPort();
        };
    };

    auto openFailure = worker.run(printer, page(badPort));
    // Does not close the port after its write fails, so the next job's open meets a printer whose
    // port is still open.
    auto writeFailure = worker.run(printer, [](PrinterCommand& p) {
        p.openPrinterPort("/dev/full");
        p.printText(u"x");
    });
    auto success = worker.run(printer, page(goodPort));

    try {
        std::rethrow_exception(failureOf(std::move(openFailure)));
    } catch (const ZelboException& error) {
        // Also checks the log's form of the message, with its "Exception: " prefix before the text
        // of the port error.
        EXPECT_EQ(log::describe(error),
                  "Exception: Could not open printer port: " + badPort + " — No such file or directory");
    } catch (...) {
        ADD_FAILURE() << "opening a missing folder should fail with the application's own error";
    }
    try {
        std::rethrow_exception(failureOf(std::move(writeFailure)));
    } catch (const std::system_error& error) {
        EXPECT_EQ(error.code(), std::errc::no_space_on_device);
    } catch (...) {
        ADD_FAILURE() << "writing to a full device should fail with the system's error";
    }
    EXPECT_EQ(failureOf(std::move(success)), nullptr);
    // The successful page in bytes: 1B 40 from initialize, "ok", then 1B 77 from the cut.
    EXPECT_TRUE(test::bytesMatch({0x1B, 0x40, 'o', 'k', 0x1B, 0x77}, test::readFileBytes(goodPort)));
}

TEST(PrinterWorkerTest, destroyingTheWorkerFinishesQueuedJobs)
{
    auto command = std::make_shared<RecordingCommand>();
    std::vector<QFuture<void>> futures;
    {
        // The inner scope destroys the worker right after the three submissions, with no wait in
        // the test.
        PrinterWorker worker;
        for (int i = 0; i < 3; ++i)
            futures.push_back(worker.enqueue(command, twoLineJob(std::to_string(i))));
    }
    // Read straight after the scope ends, so all 3 x 2 lines are there only if the destructor
    // waited for the queue.
    EXPECT_EQ(command->texts().size(), 6u);
    for (auto& f : futures) {
        EXPECT_TRUE(f.isFinished());
        // A dropped promise also leaves its future finished, but cancelled, so isFinished alone
        // would not prove that the job ran.
        EXPECT_FALSE(f.isCanceled());
    }
}

}  // namespace
}  // namespace zelbo
