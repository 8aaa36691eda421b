#include "platform/platform.h"

#include <dlfcn.h>
#include <execinfo.h>
#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>

namespace zelbo::platform {
namespace {

constexpr int kThrowDepth = 64;
std::atomic<ThrowObserver> g_throwObserver{nullptr};

}  // namespace

// The index of the first frame after the one that returns to `caller`: backtrace() may have frames
// of its own above ours (a sanitizer's interceptor does), so counting frames from the top is not
// enough. `fallback` when the address is not found.
static int framesAbove(void* const* frames, int count, const void* caller, int fallback)
{
    for (int i = 0; i < count; ++i) {
        if (frames[i] == caller)
            return i;
    }
    return fallback;
}

std::vector<std::uint64_t> stackAddresses(int skip)
{
    void* frames[128];
    const int count = ::backtrace(frames, 128);
    // The caller's frame is the one returning to __builtin_return_address(0).
    const int first = framesAbove(frames, count, __builtin_return_address(0), 1) + skip;
    std::vector<std::uint64_t> result;
    for (int i = first; i < count; ++i)
        result.push_back(reinterpret_cast<std::uint64_t>(frames[i]));
    return result;
}

std::string moduleMap()
{
    // size() is 0 for proc files: read to the end.
    const int fd = ::open("/proc/self/maps", O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return {};
    std::string text;
    char buffer[16384];
    for (ssize_t n; (n = ::read(fd, buffer, sizeof buffer)) > 0;)
        text.append(buffer, static_cast<size_t>(n));
    ::close(fd);
    return text;
}

bool observeThrows(ThrowObserver observer)
{
    g_throwObserver.store(observer);
    return true;
}

// Not inlined: its return address is inside the throw hook, whose frame is the last one skipped.
__attribute__((noinline)) void reportThrow(const void* object)
{
    const ThrowObserver observer = g_throwObserver.load();
    if (!observer)
        return;
    void* frames[kThrowDepth];
    const int count = ::backtrace(frames, kThrowDepth);
    std::uint64_t addresses[kThrowDepth];
    int kept = 0;
    // The frame returning into the hook is this one; the next one returns into the thrower.
    for (int i = framesAbove(frames, count, __builtin_return_address(0), 1) + 1; i < count; ++i)
        addresses[kept++] = reinterpret_cast<std::uint64_t>(frames[i]);
    observer(object, addresses, kept);
}

}  // namespace zelbo::platform

// Every throw of the program passes here first (this definition takes the place of the C++ runtime's
// one), reports its stack, and goes on to the runtime's own. The type is declared as the compiler
// declares the function itself for throw expressions (void*, where the runtime has std::type_info*).
extern "C" [[noreturn]] void __cxa_throw(void* thrown, void* type, void (*destructor)(void*))
{
    using Throw = void (*)(void*, void*, void (*)(void*));
    static const Throw runtimeThrow = reinterpret_cast<Throw>(::dlsym(RTLD_NEXT, "__cxa_throw"));
    if (!runtimeThrow)  // only with a statically linked C++ runtime, which this program does not use
        std::abort();
    zelbo::platform::reportThrow(thrown);
    runtimeThrow(thrown, type, destructor);
    __builtin_unreachable();
}
