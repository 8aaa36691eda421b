#include "core/log.h"

#include "core/errors.h"

#include <cstdio>
#include <mutex>

namespace zelbo::log {
namespace {

std::mutex& logMutex()
{
    static std::mutex mutex;
    return mutex;
}

Sink& captureSink()
{
    static Sink sink;
    return sink;
}

}  // namespace

void line(std::string_view text)
{
    std::string out(text);
    for (char& c : out) {
        if (c == '\n' || c == '\r')
            c = ' ';
    }
    std::lock_guard lock(logMutex());
    out.push_back('\n');
    std::fwrite(out.data(), 1, out.size(), stdout);
    std::fflush(stdout);
    if (captureSink()) {
        out.pop_back();
        captureSink()(out);
    }
}

void line(const QString& text)
{
    const QByteArray utf8 = text.toUtf8();
    line(std::string_view(utf8.constData(), static_cast<size_t>(utf8.size())));
}

void setCaptureSink(Sink sink)
{
    std::lock_guard lock(logMutex());
    captureSink() = std::move(sink);
}

std::string describe(const std::exception& error)
{
    if (dynamic_cast<const ZelboException*>(&error))
        return "Exception: " + std::string(error.what());
    return error.what();
}

std::string describe(const std::exception_ptr& error)
{
    if (!error)
        return "unknown error";
    try {
        std::rethrow_exception(error);
    } catch (const std::exception& e) {
        return describe(e);
    } catch (...) {
        return "unknown error";
    }
}

}  // namespace zelbo::log
