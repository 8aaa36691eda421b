/*
 * Gathers log text through the log module's capture sink, which is set on construction and
 * replaced by an empty one on destruction. The sink and the readers take the same mutex, so lines
 * may arrive from another thread while a test looks at them.
 */
#pragma once
// Collects the console lines written while it lives.

#include "core/log.h"

#include <mutex>
#include <string>
#include <vector>

namespace zelbo::test {

class LogCapture {
public:
    LogCapture()
    {
        log::setCaptureSink([this](const std::string& text) {
            std::lock_guard lock(_mutex);
            _lines.push_back(text);
        });
    }
    ~LogCapture() { log::setCaptureSink({}); }
    // The sink holds this object's address, so a copy would receive no lines and its destructor
    // would end the original's capture.
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;

    std::vector<std::string> lines() const
    {
        std::lock_guard lock(_mutex);
        return _lines;
    }
    bool contains(const std::string& text) const
    {
        std::lock_guard lock(_mutex);
        for (const auto& l : _lines)
            if (l == text)
                return true;
        return false;
    }
    bool containsPrefix(const std::string& prefix) const
    {
        std::lock_guard lock(_mutex);
        // With start position 0, rfind can match only at the beginning of the line.
        for (const auto& l : _lines)
            if (l.rfind(prefix, 0) == 0)
                return true;
        return false;
    }
    // Every line, one per line of the text (for failure messages).
    std::string text() const
    {
        std::lock_guard lock(_mutex);
        std::string all;
        for (const auto& l : _lines)
            all += l + '\n';
        return all;
    }
    void clear()
    {
        std::lock_guard lock(_mutex);
        _lines.clear();
    }

private:
    mutable std::mutex _mutex;
    std::vector<std::string> _lines;
};

}  // namespace zelbo::test
