/*
 * Answers questions about the running process and its machine from /proc, libc and the C++ ABI
 * library. The functions keep no state between calls and need no order. Most report an unknown
 * answer as an empty optional or string, while typeName() falls back to the raw name.
 */
#include "platform/platform.h"

#include <cxxabi.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <system_error>

namespace zelbo::platform {

std::int64_t processId()
{
    return static_cast<std::int64_t>(::getpid());
}

std::string executablePath()
{
    std::error_code error;
    const std::filesystem::path target = std::filesystem::read_symlink("/proc/self/exe", error);
    return error ? std::string() : target.lexically_normal().string();
}

std::optional<double> processStartSeconds()
{
    // From the kernel's process table: the start in clock ticks after boot, and the boot time.
    std::ifstream stat("/proc/self/stat", std::ios::binary);
    std::ifstream system("/proc/stat", std::ios::binary);
    if (!stat || !system)
        return std::nullopt;
    const std::string self((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
    // Fields after the command name (which may hold spaces) start after the last ')'.
    const size_t close = self.rfind(')');
    if (close == std::string::npos)
        return std::nullopt;
    std::istringstream fields(self.substr(close + 2));
    std::string field;
    // Twenty reads leave the last one in `field`: the first is field 3 of the line, so the
    // twentieth is field 22, the start in ticks. A shorter line fails the stream.
    for (int i = 0; i <= 19 && fields >> field; ++i) {
    }
    if (!fields)
        return std::nullopt;
    long long bootTime = 0;
    for (std::string line; std::getline(system, line);)
        if (line.rfind("btime ", 0) == 0)
            bootTime = std::atoll(line.c_str() + 6);
    const long ticks = ::sysconf(_SC_CLK_TCK);
    if (bootTime <= 0 || ticks <= 0)
        return std::nullopt;
    // With a boot time of 1700000000, 12345 ticks and 100 ticks per second, the result is
    // 1700000123.45.
    return static_cast<double>(bootTime) + std::strtod(field.c_str(), nullptr) / static_cast<double>(ticks);
}

std::optional<std::int64_t> physicalMemoryBytes()
{
    const long pages = ::sysconf(_SC_PHYS_PAGES);
    const long pageSize = ::sysconf(_SC_PAGESIZE);
    // sysconf() gives -1 for an unknown value. Widening before the multiplication keeps the
    // product from overflowing where long has 32 bits.
    if (pages > 0 && pageSize > 0)
        return static_cast<std::int64_t>(pages) * pageSize;
    return std::nullopt;
}

std::tm localTime(std::time_t seconds)
{
    std::tm local{};
    ::localtime_r(&seconds, &local);
    return local;
}

std::string typeName(const char* rawName)
{
    int status = 0;
    // The demangler allocates the name with malloc(), hence the copy and the free() below.
    char* out = abi::__cxa_demangle(rawName, nullptr, nullptr, &status);
    if (status != 0 || !out)
        return rawName;
    std::string result(out);
    std::free(out);
    return result;
}

std::string currentExceptionTypeName()
{
    const std::type_info* info = abi::__cxa_current_exception_type();
    // The type is null when no exception is being handled.
    return info ? typeName(info->name()) : std::string();
}

std::string errorText(int error)
{
    return std::generic_category().message(error);
}

}  // namespace zelbo::platform
