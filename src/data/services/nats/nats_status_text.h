#pragma once
// The texts of nats.c failures, shared by the client's source files.

#include <nats/nats.h>

#include <string>

namespace zelbo::nats_detail {

// The library's error text without its source location and the protocol's line ends.
std::string cleanErrorText(std::string text);

// The calling thread's text for a failure `status`, as precise as the library can tell it.
std::string failureText(natsStatus status);

}  // namespace zelbo::nats_detail
