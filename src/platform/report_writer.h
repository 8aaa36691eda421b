#pragma once
// Number formatting for the crash report, without allocation or locale: usable inside fatal handlers.

#include <cstddef>
#include <cstdint>

namespace zelbo::platform::report {

// Writes through `write(const char*, size_t)`.
template <typename Write>
void hex(Write&& write, std::uint64_t value)
{
    char buffer[19] = "0x";
    char digits[16];
    int n = 0;
    do {
        digits[n++] = "0123456789abcdef"[value & 0xf];
        value >>= 4;
    } while (value != 0);
    int at = 2;
    while (n > 0)
        buffer[at++] = digits[--n];
    write(buffer, static_cast<std::size_t>(at));
}

template <typename Write>
void decimal(Write&& write, std::uint64_t value)
{
    char digits[24];
    int n = 0;
    do {
        digits[n++] = static_cast<char>('0' + value % 10);
        value /= 10;
    } while (value != 0);
    char buffer[24];
    int at = 0;
    while (n > 0)
        buffer[at++] = digits[--n];
    write(buffer, static_cast<std::size_t>(at));
}

}  // namespace zelbo::platform::report
