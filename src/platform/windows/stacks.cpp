#include "platform/platform.h"
#include "platform/windows/win32.h"

#include <atomic>
#include <algorithm>
#include <iterator>
#include <memory>

#if defined(__GNUC__)
#include <cxxabi.h>
#include <unwind.h>
#endif

namespace zelbo::platform {
namespace {

constexpr int kThrowDepth = 64;
// The codes C++ throws are raised with: the Microsoft runtime's, and GCC's on SEH unwinding.
constexpr DWORD kMicrosoftThrow = 0xE06D7363;
constexpr DWORD kGccThrow = 0x20474343;

std::atomic<ThrowObserver> g_throwObserver{nullptr};

// Walks the stack from `context` (unwound in place), innermost first, at most `capacity` frames.
int walk(CONTEXT& context, std::uint64_t* frames, int capacity)
{
    int count = 0;
    while (count < capacity && context.Rip != 0) {
        frames[count++] = context.Rip;
        win32::unwindOneFrame(context);
    }
    return count;
}

// The function a code address lies in, as its start (0 when unknown).
std::uint64_t functionStart(std::uint64_t address)
{
    DWORD64 imageBase = 0;
    PRUNTIME_FUNCTION function = ::RtlLookupFunctionEntry(address, &imageBase, nullptr);
    return function ? imageBase + function->BeginAddress : 0;
}

HMODULE moduleOf(std::uint64_t address)
{
    HMODULE module = nullptr;
    ::GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                         reinterpret_cast<LPCWSTR>(address), &module);
    return module;
}

// The throw machinery between RaiseException and the throwing function: the system's modules that
// raise exceptions and the runtime's throw functions.
bool isThrowMachinery(std::uint64_t address)
{
    static const HMODULE systemModules[] = {::GetModuleHandleW(L"kernelbase.dll"), ::GetModuleHandleW(L"kernel32.dll"),
                                            ::GetModuleHandleW(L"ntdll.dll")};
    static const std::uint64_t runtimeFunctions[] = {
#if defined(__GNUC__)
        functionStart(reinterpret_cast<std::uint64_t>(&abi::__cxa_throw)),
        functionStart(reinterpret_cast<std::uint64_t>(&_Unwind_RaiseException)),
        functionStart(reinterpret_cast<std::uint64_t>(&abi::__cxa_rethrow)),
#endif
        0};
    const HMODULE module = moduleOf(address);
    for (HMODULE system : systemModules)
        if (module && module == system)
            return true;
    const std::uint64_t start = functionStart(address);
    for (std::uint64_t runtime : runtimeFunctions)
        if (start != 0 && start == runtime)
            return true;
    return false;
}

const void* thrownObject(const EXCEPTION_RECORD& record)
{
    if (record.ExceptionCode == kMicrosoftThrow && record.NumberParameters >= 3)
        return reinterpret_cast<const void*>(record.ExceptionInformation[1]);
#if defined(__GNUC__)
    // GCC raises its unwind header, which ends the runtime's record of a thrown object: the object
    // follows it. Only for a first throw ("GNUCC++\0"); a rethrown exception_ptr is recorded elsewhere.
    constexpr std::uint64_t kPrimaryException = 0x474e5543432b2b00ULL;
    if (record.ExceptionCode == kGccThrow && record.NumberParameters >= 1) {
        auto* header = reinterpret_cast<_Unwind_Exception*>(record.ExceptionInformation[0]);
        if (header && header->exception_class == kPrimaryException)
            return header + 1;
    }
#endif
    return nullptr;
}

LONG CALLBACK onFirstChance(EXCEPTION_POINTERS* pointers)
{
    const ThrowObserver observer = g_throwObserver.load();
    const EXCEPTION_RECORD& record = *pointers->ExceptionRecord;
    if (!observer || (record.ExceptionCode != kMicrosoftThrow && record.ExceptionCode != kGccThrow))
        return EXCEPTION_CONTINUE_SEARCH;
    CONTEXT context = *pointers->ContextRecord;
    std::uint64_t frames[kThrowDepth + 8];
    const int count = walk(context, frames, static_cast<int>(std::size(frames)));
    int first = 0;
    while (first < count && isThrowMachinery(frames[first]))
        ++first;
    observer(thrownObject(record), frames + first, std::min(count - first, kThrowDepth));
    return EXCEPTION_CONTINUE_SEARCH;
}

}  // namespace

std::vector<std::uint64_t> stackAddresses(int skip)
{
    void* frames[128];
    // +1: this function itself.
    const USHORT count = ::RtlCaptureStackBackTrace(static_cast<DWORD>(skip + 1), 128, frames, nullptr);
    std::vector<std::uint64_t> result;
    for (USHORT i = 0; i < count; ++i)
        result.push_back(reinterpret_cast<std::uint64_t>(frames[i]));
    return result;
}

std::string moduleMap()
{
    auto buffers = std::make_unique<win32::ModuleMapBuffers>();
    std::string text;
    win32::writeModuleMap(*buffers, [](void* target, const char* data, std::size_t size) {
        static_cast<std::string*>(target)->append(data, size);
    }, &text);
    return text;
}

bool observeThrows(ThrowObserver observer)
{
    static const bool added = ::AddVectoredExceptionHandler(1, onFirstChance) != nullptr;
    g_throwObserver.store(observer);
    return added;
}

}  // namespace zelbo::platform
