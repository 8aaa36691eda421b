#pragma once
// The system's own failures. They print as "Exception: " followed by their message.

#include <stdexcept>
#include <string>

namespace zelbo {

// An expected failure raised by the system's own code (a refused input, a missing service...).
class ZelboException : public std::runtime_error {
public:
    explicit ZelboException(const std::string& message) : std::runtime_error(message) {}
};

// A fault in the program itself: never retried by the service container.
class ProgrammingError : public std::logic_error {
public:
    explicit ProgrammingError(const std::string& message) : std::logic_error(message) {}
};

}  // namespace zelbo
