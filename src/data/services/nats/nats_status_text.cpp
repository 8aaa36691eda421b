/*
 * Turns a nats.c status into one line of log text, preferring the library's detailed message.
 */
#include "data/services/nats/nats_status_text.h"

#include <algorithm>

namespace zelbo::nats_detail {

std::string cleanErrorText(std::string text)
{
    if (text.starts_with('(')) {
        // "(a.c:12): Timeout" has its match at 7, so 10 characters go and "Timeout" remains.
        const auto end = text.find("): ");
        if (end != std::string::npos)
            text.erase(0, end + 3);
    }
    std::erase_if(text, [](char c) { return c == '\r' || c == '\n'; });
    return text;
}

std::string failureText(natsStatus status)
{
    natsStatus last = NATS_OK;
    const char* text = nats_GetLastError(&last);
    // The stored error may belong to another failure.
    if (text && *text && last == status)
        return cleanErrorText(text);
    return natsStatus_GetText(status);
}

}  // namespace zelbo::nats_detail
