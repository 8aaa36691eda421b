#pragma once
// The port handling and the commands every supported printer shares.

#include "printer/printer_command.h"

#include "platform/platform.h"

namespace zelbo {

// Owns the open port (the system's printer port, platform.h) and implements the port operations, raw writes, text,
// initialize and horizontalLine. Created with no port open. One instance serves one job at a time;
// it has no locks.
class PrinterCommandBase : public PrinterCommand {
public:
    PrinterCommandBase() = default;
    // Closes a port left open, ignoring any failure.
    ~PrinterCommandBase() override = default;
    PrinterCommandBase(const PrinterCommandBase&) = delete;
    PrinterCommandBase& operator=(const PrinterCommandBase&) = delete;

    void openPrinterPort(const std::string& portPath) override;
    void closePrinterPort() override;
    void write(const std::vector<int>& bytes) override;
    void printText(std::u16string_view text) override;
    void initialize() override;
    void horizontalLine() override;

    // True between a successful open and the next close.
    bool isPortOpen() const { return _port.isOpen(); }

private:
    void _writeRaw(const unsigned char* data, std::size_t size);

    platform::PrinterPort _port;
};

}  // namespace zelbo
