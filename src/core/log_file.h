#pragma once
// The console lines kept on disk for the operator: a size-capped set of rotated files, each line
// with its local time, secrets filtered before anything is written.

#include "core/log.h"

#include <QString>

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
class LogFile {
public:
    struct Options {
        QString path;
        std::int64_t maxBytes = 2 * 1024 * 1024;
        int keptFiles = 5;
        // Applied to every line before it is written (the crash reports' secret filter).
        std::function<std::string(std::string)> scrub;
    };

    // Opens the file (creating its folder, readable by its owner only) and starts taking lines; on
    // failure logs why and takes none.
    explicit LogFile(Options options);
    ~LogFile();
    LogFile(const LogFile&) = delete;
    LogFile& operator=(const LogFile&) = delete;

    // Whether lines are being taken (the file could be opened).
    bool isOpen() const { return _writer.joinable(); }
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

    Options _options;
    std::FILE* _file = nullptr;
    std::int64_t _size = 0;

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
