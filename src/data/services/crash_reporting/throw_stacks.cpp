#include "data/services/crash_reporting/throw_stacks.h"

#include <dlfcn.h>
#include <execinfo.h>

#include <array>
#include <cstdlib>
#include <mutex>
#include <typeinfo>

namespace zelbo::throw_stacks {
namespace {

constexpr int kDepth = 64;
constexpr size_t kKept = 16;

struct Record {
    const void* object = nullptr;
    int count = 0;
    void* frames[kDepth];
};

std::mutex g_mutex;
std::array<Record, kKept> g_records;
size_t g_next = 0;

// Not inlined: the frames to skip (this function and the throw hook) must be exactly two.
__attribute__((noinline)) void remember(const void* object)
{
    Record record;
    record.object = object;
    record.count = ::backtrace(record.frames, kDepth);
    std::lock_guard lock(g_mutex);
    g_records[g_next] = record;
    g_next = (g_next + 1) % kKept;
}

}  // namespace

std::vector<std::uint64_t> stackOf(const std::exception& error)
{
    // The thrown object is the most-derived one; a base-class reference may point inside it.
    const void* object = dynamic_cast<const void*>(&error);
    std::lock_guard lock(g_mutex);
    for (const Record& record : g_records) {
        if (record.object != object || record.count == 0)
            continue;
        // Skip the recording itself and the throw hook: the first frame kept is the throwing function.
        std::vector<std::uint64_t> stack;
        for (int i = 2; i < record.count; ++i)
            stack.push_back(reinterpret_cast<std::uint64_t>(record.frames[i]));
        return stack;
    }
    return {};
}

}  // namespace zelbo::throw_stacks

// Every throw of the program passes here first (this definition takes the place of the C++ runtime's
// one), records its stack, and goes on to the runtime's own.
extern "C" [[noreturn]] void __cxa_throw(void* thrown, std::type_info* type, void (*destructor)(void*))
{
    using Throw = void (*)(void*, std::type_info*, void (*)(void*));
    static const Throw runtimeThrow = reinterpret_cast<Throw>(::dlsym(RTLD_NEXT, "__cxa_throw"));
    if (!runtimeThrow)  // only with a statically linked C++ runtime, which this program does not use
        std::abort();
    zelbo::throw_stacks::remember(thrown);
    runtimeThrow(thrown, type, destructor);
    __builtin_unreachable();
}
