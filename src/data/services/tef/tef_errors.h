#pragma once
// Failures of a TEF call: transport failures of the HTTP exchange (HttpError), and replies that
// cannot be read.

#include "core/errors.h"
#include "data/services/http/http_error.h"

#include <string>

namespace zelbo {

// A reply that is not a JSON object or has a member of the wrong type.
class TefFormatError : public ZelboException {
public:
    explicit TefFormatError(const std::string& message) : ZelboException(message) {}
};

}  // namespace zelbo
