#include "core/log_file.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

#include "platform/platform.h"

#include <utility>

namespace zelbo::log {
namespace {

// "2025-03-07 11:05:09.250 " in local time.
std::string localStamp(std::chrono::system_clock::time_point time)
{
    const auto sinceEpoch = time.time_since_epoch();
    const std::time_t seconds = std::chrono::system_clock::to_time_t(time);
    const auto millis = std::chrono::duration_cast<std::chrono::milliseconds>(sinceEpoch).count() % 1000;
    const std::tm local = platform::localTime(seconds);
    char text[40];
    const int n = std::snprintf(text, sizeof text, "%04d-%02d-%02d %02d:%02d:%02d.%03d ", local.tm_year + 1900,
                                local.tm_mon + 1, local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec,
                                static_cast<int>(millis < 0 ? millis + 1000 : millis));
    return std::string(text, n > 0 ? static_cast<std::size_t>(n) : 0);
}

QString rotatedPath(const QString& path, int index)
{
    return path + QLatin1Char('.') + QString::number(index);
}

}  // namespace

QString LogFile::defaultPath()
{
    return QDir(QStandardPaths::writableLocation(QStandardPaths::AppLocalDataLocation))
        .filePath(QStringLiteral("logs/zelbo.log"));
}

LogFile::LogFile(Options options) : _options(std::move(options))
{
    if (_options.keptFiles < 1)
        _options.keptFiles = 1;
    if (!QDir().mkpath(QFileInfo(_options.path).absolutePath()) || !_open("a")) {
        line("❌ Log file not written: cannot open " + _options.path.toStdString());
        _nextCheck = std::chrono::steady_clock::now() + _options.retryInterval;
    }
    _writer = std::thread([this] { _run(); });
    setFileSink([this](const std::string& text) { _take(text); });
}

LogFile::~LogFile()
{
    if (!_writer.joinable())
        return;
    setFileSink({});
    {
        std::lock_guard lock(_mutex);
        _stopping = true;
    }
    _wake.notify_all();
    _writer.join();
    _close();
}

void LogFile::_close()
{
    if (_file)
        std::fclose(_file);
    _file = nullptr;
    _isOpen = false;
}

bool LogFile::_ensureOpen()
{
    const auto now = std::chrono::steady_clock::now();
    if (now < _nextCheck)
        return _file != nullptr;
    _nextCheck = now + _options.retryInterval;
    // A deleted file (or folder) would swallow every line until the next rotation.
    if (_file && QFileInfo::exists(_options.path))
        return true;
    const bool wasOpen = _file != nullptr;
    _close();
    if (!QDir().mkpath(QFileInfo(_options.path).absolutePath()) || !_open("a"))
        return false;
    // Logged from this thread: the line comes back through the sink into the reopened file.
    line(wasOpen ? "⚠️  Log file " + _options.path.toStdString() + " was removed; writing a new one"
                 : "✅ Log file " + _options.path.toStdString() + " can be written again");
    return true;
}

bool LogFile::_open(const char* mode)
{
    const auto opened = platform::openOwnerOnly(_options.path.toStdString(), mode[0] == 'a');
    if (!opened)
        return false;
    _file = opened->file;
    _size = opened->size;
    _isOpen = true;
    return true;
}

void LogFile::_take(const std::string& text)
{
    // Called under the console's lock: only the time is taken here, the rest waits for the writer.
    {
        std::lock_guard lock(_mutex);
        _queue.push_back({std::chrono::system_clock::now(), text});
        ++_queued;
    }
    _wake.notify_one();
}

void LogFile::flush()
{
    if (!_writer.joinable())
        return;
    std::unique_lock lock(_mutex);
    const std::uint64_t target = _queued;
    _drained.wait(lock, [&] { return _written >= target; });
}

void LogFile::_run()
{
    std::unique_lock lock(_mutex);
    for (;;) {
        _wake.wait(lock, [&] { return _stopping || !_queue.empty(); });
        if (_queue.empty() && _stopping)
            return;
        std::deque<Block> batch;
        batch.swap(_queue);
        lock.unlock();
        for (const Block& block : batch)
            _write(block);
        if (_file && std::fflush(_file) != 0)
            _close();
        lock.lock();
        _written += batch.size();
        _drained.notify_all();
    }
}

void LogFile::_write(const Block& block)
{
    const std::string stamp = localStamp(block.time);
    std::size_t start = 0;
    while (start < block.text.size()) {
        std::size_t end = block.text.find('\n', start);
        if (end == std::string::npos)
            end = block.text.size();
        std::string text = block.text.substr(start, end - start);
        start = end + 1;
        if (_options.scrub)
            text = _options.scrub(std::move(text));
        const std::string out = stamp + text + '\n';
        if (!_ensureOpen())
            continue;
        if (_size > 0 && _size + static_cast<std::int64_t>(out.size()) > _options.maxBytes) {
            _rotate();
            if (!_file)
                continue;
        }
        if (std::fwrite(out.data(), 1, out.size(), _file) == out.size()) {
            _size += static_cast<std::int64_t>(out.size());
        } else {
            // A full disk or a file gone bad: looked at again after the retry interval.
            _close();
        }
    }
}

void LogFile::_rotate()
{
    _close();
    const QString& path = _options.path;
    QFile::remove(rotatedPath(path, _options.keptFiles - 1));
    for (int i = _options.keptFiles - 2; i >= 1; --i)
        QFile::rename(rotatedPath(path, i), rotatedPath(path, i + 1));
    if (_options.keptFiles > 1)
        QFile::rename(path, rotatedPath(path, 1));
    // Reopened empty; should that fail (the folder is gone), _ensureOpen makes it again later.
    if (!_open("w") && !_open("a"))
        _nextCheck = std::chrono::steady_clock::now() + _options.retryInterval;
}

}  // namespace zelbo::log
