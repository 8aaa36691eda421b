/*
 * Sends raw bytes to a printer device or file through a stdio stream kept in _handle. open() comes
 * first, then write(), then close(), each returning 0 or an errno value.
 */
#include "platform/platform.h"

#include <cerrno>

namespace zelbo::platform {

PrinterPort::~PrinterPort()
{
    if (_handle)
        std::fclose(static_cast<std::FILE*>(_handle));
}

int PrinterPort::open(const std::string& name)
{
    errno = 0;
    std::FILE* file = std::fopen(name.c_str(), "wb");
    if (!file)
        return errno != 0 ? errno : EIO;
    // Unbuffered, so that every write reaches the device at once, as one write.
    std::setvbuf(file, nullptr, _IONBF, 0);
    _handle = file;
    return 0;
}

int PrinterPort::write(const unsigned char* data, std::size_t size)
{
    if (size == 0)
        return 0;
    auto* file = static_cast<std::FILE*>(_handle);
    errno = 0;
    const std::size_t written = std::fwrite(data, 1, size, file);
    if (written != size) {
        // errno was zeroed before the write, so a short write that sets none counts as EIO.
        const int error = errno != 0 ? errno : EIO;
        std::clearerr(file);
        return error;
    }
    return 0;
}

int PrinterPort::close()
{
    auto* file = static_cast<std::FILE*>(_handle);
    // Cleared first, because fclose() ends the stream even when it fails and the destructor must
    // not close it again.
    _handle = nullptr;
    if (!file)
        return 0;
    errno = 0;
    if (std::fclose(file) != 0)
        return errno != 0 ? errno : EIO;
    return 0;
}

}  // namespace zelbo::platform
