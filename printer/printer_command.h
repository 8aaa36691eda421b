#pragma once
// The operations of a thermal printer command set, whatever the printer's brand.

#include <string>
#include <string_view>
#include <vector>

namespace zelbo {

// Everything a receipt or a test page is written with: the port, raw bytes, text and the commands.
// Calling order: openPrinterPort, initialize, commands and texts, cutPaper, closePrinterPort (also after
// a failure). Every operation blocks until the bytes are handed to the operating system.
class PrinterCommand {
public:
    virtual ~PrinterCommand() = default;

    // Opens the port path for writing, as an ordinary file (created if absent, truncated if present).
    virtual void openPrinterPort(const std::string& portPath) = 0;
    // Closes the open port, if any; afterwards no port is open, even when the close failed.
    virtual void closePrinterPort() = 0;

    // Writes the low eight bits of each value in one write; an empty list writes nothing.
    virtual void write(const std::vector<int>& bytes) = 0;
    // Sends one byte per UTF-16 code unit (its low eight bits); no code page, no translation.
    virtual void printText(std::u16string_view text) = 0;

    // Resets the printer to its start-up settings.
    virtual void initialize() = 0;
    // Prints a horizontal rule across the paper.
    virtual void horizontalLine() = 0;
    // Centres the following lines.
    virtual void center() = 0;
    // Aligns the following lines to the left.
    virtual void cancelCenter() = 0;
    // Turns bold on.
    virtual void enableBold() = 0;
    // Turns bold off.
    virtual void disableBold() = 0;
    // Ends the line with a single line feed (never a carriage return).
    virtual void lineFeed() = 0;
    // Waits for the paper to settle, then cuts it.
    virtual void cutPaper() = 0;

protected:
    PrinterCommand() = default;
    PrinterCommand(const PrinterCommand&) = default;
    PrinterCommand& operator=(const PrinterCommand&) = default;
};

}  // namespace zelbo
