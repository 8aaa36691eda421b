#include "printer/printer_command_base.h"

#include "printer/printer_errors.h"

#include <cerrno>
#include <system_error>

namespace zelbo {
namespace {

std::string systemErrorText(int error)
{
    return std::generic_category().message(error);
}

}  // namespace

void PrinterCommandBase::openPrinterPort(const std::string& portPath)
{
    errno = 0;
    std::FILE* file = std::fopen(portPath.c_str(), "wb");
    if (!file) {
        const int error = errno;
        throw PrinterPortError("Could not open printer port: " + portPath + " — " + systemErrorText(error));
    }
    // Unbuffered, so that every write reaches the device at once, as one write.
    std::setvbuf(file, nullptr, _IONBF, 0);
    _port.reset(file);
}

void PrinterCommandBase::closePrinterPort()
{
    // The field is cleared before a failure can leave, so a second close does nothing.
    std::FILE* file = _port.release();
    if (!file)
        return;
    errno = 0;
    if (std::fclose(file) != 0) {
        const int error = errno;
        throw PrinterPortError("Error closing printer port — " + systemErrorText(error));
    }
}

void PrinterCommandBase::write(const std::vector<int>& bytes)
{
    if (!_port)
        throw PrinterPortMissingError();
    std::string raw;
    raw.reserve(bytes.size());
    for (int value : bytes)
        raw.push_back(static_cast<char>(value & 0xFF));
    _writeRaw(reinterpret_cast<const unsigned char*>(raw.data()), raw.size());
}

void PrinterCommandBase::printText(std::u16string_view text)
{
    if (!_port)
        throw PrinterPortMissingError();
    std::string raw;
    raw.reserve(text.size());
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
    if (size == 0)
        return;
    errno = 0;
    const std::size_t written = std::fwrite(data, 1, size, _port.get());
    if (written != size) {
        const int error = errno != 0 ? errno : EIO;
        std::clearerr(_port.get());
        throw std::system_error(error, std::generic_category());
    }
}

}  // namespace zelbo
