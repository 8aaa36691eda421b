#include "data/services/crash_reporting/throw_stacks.h"

#include "platform/platform.h"

#include <algorithm>
#include <array>
#include <mutex>

namespace zelbo::throw_stacks {
namespace {

constexpr int kDepth = 64;
constexpr size_t kKept = 16;

struct Record {
    const void* object = nullptr;
    int count = 0;
    std::uint64_t frames[kDepth];
};

std::mutex g_mutex;
std::array<Record, kKept> g_records;
size_t g_next = 0;

// Every throw of the program passes here with its stack, which starts at the throwing function.
void remember(const void* object, const std::uint64_t* frames, int count)
{
    Record record;
    record.object = object;
    record.count = std::min(count, kDepth);
    std::copy(frames, frames + record.count, record.frames);
    std::lock_guard lock(g_mutex);
    g_records[g_next] = record;
    g_next = (g_next + 1) % kKept;
}

// Throws are watched from the start of the program, as long as this file is linked.
const bool g_observing = platform::observeThrows(remember);

}  // namespace

std::vector<std::uint64_t> stackOf(const std::exception& error)
{
    // The thrown object is the most-derived one; a base-class reference may point inside it.
    const void* object = dynamic_cast<const void*>(&error);
    std::lock_guard lock(g_mutex);
    for (const Record& record : g_records) {
        if (record.object != object || record.count == 0)
            continue;
        return std::vector<std::uint64_t>(record.frames, record.frames + record.count);
    }
    return {};
}

}  // namespace zelbo::throw_stacks
