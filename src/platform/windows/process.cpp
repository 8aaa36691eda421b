/*
 * Answers questions about the running process, its machine and its errors through Win32 and the
 * C++ runtime. The path, start time and memory queries report failure as an empty string or
 * nullopt. The functions share no state and need no call order; the one link between them is that
 * currentExceptionTypeName() hands the runtime's raw name to typeName().
 */
#include "platform/platform.h"
#include "platform/windows/win32.h"

#include <cerrno>
#include <cstdlib>
#include <exception>
#include <iterator>
#include <system_error>
#include <typeinfo>

#if defined(__GNUC__)
#include <cxxabi.h>
#endif

namespace zelbo::platform {

std::int64_t processId()
{
    return static_cast<std::int64_t>(::GetCurrentProcessId());
}

std::string executablePath()
{
    wchar_t buffer[32768];
    const DWORD length = ::GetModuleFileNameW(nullptr, buffer, static_cast<DWORD>(std::size(buffer)));
    // A path that does not fit is cut and reported as the full buffer size, so that length counts
    // as a failure too.
    if (length == 0 || length >= std::size(buffer))
        return {};
    return win32::utf8(buffer, static_cast<int>(length));
}

std::optional<double> processStartSeconds()
{
    FILETIME created{}, exited{}, kernel{}, user{};
    if (!::GetProcessTimes(::GetCurrentProcess(), &created, &exited, &kernel, &user))
        return std::nullopt;
    // 100-nanosecond intervals since 1601-01-01.
    const std::uint64_t ticks = (static_cast<std::uint64_t>(created.dwHighDateTime) << 32) | created.dwLowDateTime;
    constexpr std::uint64_t kUnixEpoch = 116444736000000000ULL;
    // Keeps the unsigned subtraction from wrapping. Worked example: 116444736015000000 ticks leave
    // 15000000, which is 1.5 seconds.
    if (ticks < kUnixEpoch)
        return std::nullopt;
    return static_cast<double>(ticks - kUnixEpoch) / 1e7;
}

std::optional<std::int64_t> physicalMemoryBytes()
{
    MEMORYSTATUSEX status{};
    // The call fails unless the structure's size is filled in first.
    status.dwLength = sizeof status;
    if (!::GlobalMemoryStatusEx(&status))
        return std::nullopt;
    return static_cast<std::int64_t>(status.ullTotalPhys);
}

std::tm localTime(std::time_t seconds)
{
    std::tm local{};
    ::localtime_s(&local, &seconds);
    return local;
}

std::string typeName(const char* rawName)
{
#if defined(__GNUC__)
    int status = 0;
    char* out = abi::__cxa_demangle(rawName, nullptr, nullptr, &status);
    // A name that cannot be demangled is returned as it came.
    if (status != 0 || !out)
        return rawName;
    std::string result(out);
    // The demangler allocates with malloc, so the text is copied and then released with free, not
    // delete.
    std::free(out);
    return result;
#else
    // The Microsoft runtime's names are readable already ("class std::runtime_error").
    std::string name = rawName;
    for (const char* prefix : {"class ", "struct "})
        if (name.rfind(prefix, 0) == 0)
            name.erase(0, std::char_traits<char>::length(prefix));
    return name;
#endif
}

std::string currentExceptionTypeName()
{
#if defined(__GNUC__)
    const std::type_info* info = abi::__cxa_current_exception_type();
    return info ? typeName(info->name()) : std::string();
#else
    const std::exception_ptr current = std::current_exception();
    if (!current)
        return {};
    try {
        std::rethrow_exception(current);
    } catch (const std::exception& error) {
        // std::exception is polymorphic, so typeid through the reference names the type actually
        // thrown. Anything not derived from it, such as a thrown int, ends as an empty string.
        return typeName(typeid(error).name());
    } catch (...) {
    }
    return {};
#endif
}

// Each errno value that win32::errnoFromWin32() returns has its own case here; keep the two in
// step.
std::string errorText(int error)
{
    // The C libraries of Windows word some of these differently: the texts are the ones the kiosk
    // shows and logs on Linux.
    switch (error) {
    case ENOENT: return "No such file or directory";
    case EACCES: return "Permission denied";
    case EBUSY: return "Device or resource busy";
    case ENOSPC: return "No space left on device";
    case EEXIST: return "File exists";
    case EINVAL: return "Invalid argument";
    case ENODEV: return "No such device";
    case ETIMEDOUT: return "Connection timed out";
    case EIO: return "Input/output error";
    default: return std::generic_category().message(error);
    }
}

}  // namespace zelbo::platform
