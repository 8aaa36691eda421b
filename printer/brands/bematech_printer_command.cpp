/*
 * Sends every command through the inherited write or printText, so each throws
 * PrinterPortMissingError when no port is open.
 */
#include "printer/brands/bematech_printer_command.h"

#include <thread>
#include <utility>

namespace zelbo {

BematechPrinterCommand::BematechPrinterCommand(Pause pause) : _pause(std::move(pause))
{
    // Calling an empty std::function throws std::bad_function_call; filling in the default here
    // lets cutPaper call _pause unchecked.
    if (!_pause)
        _pause = [](std::chrono::milliseconds duration) { std::this_thread::sleep_for(duration); };
}

void BematechPrinterCommand::center()
{
    write({0x1B, 0x61, 0x01});
}

void BematechPrinterCommand::cancelCenter()
{
    write({0x1B, 0x61, 0x00});
}

void BematechPrinterCommand::enableBold()
{
    write({0x1B, 0x45});
}

void BematechPrinterCommand::disableBold()
{
    write({0x1B, 0x46});
}

void BematechPrinterCommand::lineFeed()
{
    printText(u"\n");
}

void BematechPrinterCommand::cutPaper()
{
    _pause(cutPause);
    write({0x1B, 0x77});
}

}  // namespace zelbo
