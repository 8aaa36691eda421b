#pragma once
// The failures the printer command set raises on its own (write errors come from the system unchanged).

#include <stdexcept>
#include <string>

namespace zelbo {

// A port that could not be opened or closed; its message names the port or the close and the cause.
class PrinterPortError : public std::runtime_error {
public:
    explicit PrinterPortError(const std::string& message) : std::runtime_error(message) {}
};

// A write or command attempted while no port is open: a fault in the caller's order of calls.
class PrinterPortMissingError : public std::logic_error {
public:
    PrinterPortMissingError() : std::logic_error("Printer port is not open") {}
};

}  // namespace zelbo
