#pragma once
// The console lines kept on disk for the operator: a size-capped set of rotated files, each line
// with its local time, secrets filtered before anything is written.

#include "core/log.h"

#include <QString>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <cstdio>
#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <thread>

namespace zelbo::log {

// While set, every block of lines written by log::line / log::lines (each line ending in '\n') is
// also handed to the sink, in the order written, under the console's lock (LogFile sets it).
void setFileSink(Sink sink);

// While it lives, every line written by log::line also goes to `path` as "2025-03-07 11:05:09.250 " +
// the line. A file that would grow past `maxBytes` becomes `path`.1 (the older ones move up, the
// last is dropped), so at most `keptFiles` files exist. Lines are filtered and written on a thread
// of their own, so logging never waits for the disk; the destructor writes what is still queued.
// A file that cannot be written (its folder deleted or replaced, the disk full, no descriptor
// left) costs only the file's lines: the console goes on, and the file is opened again, its folder
// made again, once it can be, trying at most once per `retryInterval`.
class LogFile {
public:
    struct Options {
        QString path;
        std::int64_t maxBytes = 2 * 1024 * 1024;
        int keptFiles = 5;
        // Applied to every line before it is written (the crash reports' secret filter).
        std::function<std::string(std::string)> scrub;
        // How often a lost file is looked for and opened again.
        std::chrono::milliseconds retryInterval{1000};
    };

    // Opens the file (creating its folder, readable by its owner only) and starts taking lines; on
    // failure logs why and opens it once it can.
    explicit LogFile(Options options);
    ~LogFile();
    LogFile(const LogFile&) = delete;
    LogFile& operator=(const LogFile&) = delete;

    // Whether the file is open now (lines logged while it is not are the console's only).
    bool isOpen() const { return _isOpen; }
    const QString& path() const { return _options.path; }
    // Returns once every line logged before the call is on disk.
    void flush();

    // "logs/zelbo.log" under the application's local data folder.
    static QString defaultPath();

private:
    struct Block {
        std::chrono::system_clock::time_point time;
        std::string text;  // whole lines, each ending in '\n'
    };

    void _take(const std::string& text);
    void _run();
    void _write(const Block& block);
    void _rotate();
    bool _open(const char* mode);
    void _close();
    // Writer thread: whether the file is open, opening it again (and its folder) when it was lost
    // or deleted and the retry interval has passed.
    bool _ensureOpen();

    Options _options;
    std::FILE* _file = nullptr;
    std::int64_t _size = 0;
    std::atomic<bool> _isOpen{false};
    // Writer thread: when the file may next be looked for or opened again.
    std::chrono::steady_clock::time_point _nextCheck{};

    std::mutex _mutex;
    std::condition_variable _wake;
    std::condition_variable _drained;
    std::deque<Block> _queue;
    std::uint64_t _queued = 0;
    std::uint64_t _written = 0;
    bool _stopping = false;
    std::thread _writer;
};

}  // namespace zelbo::log
