/*
 * Turns commands and text into bytes for the single port held in _port. Both write and printText
 * check that the port is open, build the whole byte string and hand it to _writeRaw in one call;
 * initialize and horizontalLine go through write. The port's calls return an error number, zero
 * for success, and a nonzero one becomes an exception here.
 */
#include "printer/printer_command_base.h"

#include "printer/printer_errors.h"

#include <system_error>

namespace zelbo {

void PrinterCommandBase::openPrinterPort(const std::string& portPath)
{
    if (const int error = _port.open(portPath))
        throw PrinterPortError("Could not open printer port: " + portPath + " — " + platform::errorText(error));
}

void PrinterCommandBase::closePrinterPort()
{
    // The port is closed before a failure can leave, so a second close does nothing.
    if (const int error = _port.close())
        throw PrinterPortError("Error closing printer port — " + platform::errorText(error));
}

void PrinterCommandBase::write(const std::vector<int>& bytes)
{
    if (!_port.isOpen())
        throw PrinterPortMissingError();
    std::string raw;
    raw.reserve(bytes.size());
    for (int value : bytes)
        raw.push_back(static_cast<char>(value & 0xFF));
    _writeRaw(reinterpret_cast<const unsigned char*>(raw.data()), raw.size());
}

void PrinterCommandBase::printText(std::u16string_view text)
{
    if (!_port.isOpen())
        throw PrinterPortMissingError();
    std::string raw;
    raw.reserve(text.size());
    // U+00E9 goes out as 0xE9, while U+20AC loses its high byte and goes out as 0xAC.
    for (char16_t unit : text)
        raw.push_back(static_cast<char>(unit & 0xFF));
    _writeRaw(reinterpret_cast<const unsigned char*>(raw.data()), raw.size());
}

void PrinterCommandBase::initialize()
{
    write({0x1B, 0x40});
}

void PrinterCommandBase::horizontalLine()
{
    write({0x1D, 0x2D, 0x01, 0x04, 0x01});
}

void PrinterCommandBase::_writeRaw(const unsigned char* data, std::size_t size)
{
    if (const int error = _port.write(data, size))
        throw std::system_error(error, std::generic_category());
}

}  // namespace zelbo
