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

std::vector<std::uint64_t> stackAddresses(int skip)
{
    void* frames[128];
    const int count = ::backtrace(frames, 128);
    std::vector<std::uint64_t> result;
    for (int i = skip + 1; i < count; ++i)  // +1: this function itself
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

// Not inlined: the frames to skip (this function and the throw hook) must be exactly two.
__attribute__((noinline)) void reportThrow(const void* object)
{
    const ThrowObserver observer = g_throwObserver.load();
    if (!observer)
        return;
    void* frames[kThrowDepth];
    const int count = ::backtrace(frames, kThrowDepth);
    std::uint64_t addresses[kThrowDepth];
    int kept = 0;
    for (int i = 2; i < count; ++i)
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
