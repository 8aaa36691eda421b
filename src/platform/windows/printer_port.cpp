/*
 * Sends raw bytes to a port, a shared printer or a plain file through a Win32 handle kept in
 * _handle. open() has deviceName() turn the name into a path, whose prefix then decides between
 * opening something that exists and creating a file. Results are 0 or an errno value, translated
 * from the Win32 error where there is one.
 */
#include "platform/platform.h"
#include "platform/windows/win32.h"

#include <cwctype>

namespace zelbo::platform {
namespace {

// "COM3", "com10:" and "LPT1" name devices; CreateFileW reaches COM10 and above only as "\\.\COM10",
// and takes that form for every port.
std::wstring deviceName(const std::string& name)
{
    std::wstring text = win32::wide(name);
    if (!text.empty() && text.back() == L':')
        text.pop_back();
    auto startsWithPort = [&text](const wchar_t* prefix) {
        // More than three characters are required, so a bare "COM" stays a file name.
        return text.size() > 3 && std::towupper(text[0]) == prefix[0] && std::towupper(text[1]) == prefix[1] &&
               std::towupper(text[2]) == prefix[2];
    };
    if (startsWithPort(L"COM") || startsWithPort(L"LPT")) {
        bool digits = true;
        for (size_t i = 3; i < text.size(); ++i)
            digits = digits && std::iswdigit(text[i]);
        // "COM3:" becomes "\\.\COM3", while "common.txt" fails the digit test.
        if (digits)
            return L"\\\\.\\" + text;
    }
    // Converted afresh, since `text` may have lost a colon.
    return win32::wide(name);
}

bool startsWith(const std::wstring& text, const wchar_t* prefix)
{
    return text.rfind(prefix, 0) == 0;
}

}  // namespace

PrinterPort::~PrinterPort()
{
    if (_handle)
        ::CloseHandle(static_cast<HANDLE>(_handle));
}

int PrinterPort::open(const std::string& name)
{
    const std::wstring path = deviceName(name);
    // A device or a shared printer must exist; anything else is a file, made anew as on Linux.
    const bool device = startsWith(path, L"\\\\.\\");
    // "\\server\queue" is a share, but "\\?\C:\out.prn" is a local path in its long form and gets
    // created.
    const bool share = !device && startsWith(path, L"\\\\") && !startsWith(path, L"\\\\?\\");
    const HANDLE handle = ::CreateFileW(path.c_str(), GENERIC_WRITE, device ? 0 : FILE_SHARE_READ, nullptr,
                                        device || share ? OPEN_EXISTING : CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL,
                                        nullptr);
    if (handle == INVALID_HANDLE_VALUE)
        return win32::errnoFromWin32(::GetLastError());
    _handle = handle;
    return 0;
}

int PrinterPort::write(const unsigned char* data, std::size_t size)
{
    while (size > 0) {
        // WriteFile() takes a 32-bit length, so 3 GiB goes out in at least three passes.
        const DWORD chunk = size > 0x40000000 ? 0x40000000 : static_cast<DWORD>(size);
        DWORD written = 0;
        if (!::WriteFile(static_cast<HANDLE>(_handle), data, chunk, &written, nullptr))
            return win32::errnoFromWin32(::GetLastError());
        // Success without progress would otherwise loop forever.
        if (written == 0)
            return EIO;
        data += written;
        size -= written;
    }
    return 0;
}

int PrinterPort::close()
{
    const HANDLE handle = static_cast<HANDLE>(_handle);
    // Forgotten before closing, so neither a second close() nor the destructor closes the handle
    // again.
    _handle = nullptr;
    if (!handle)
        return 0;
    return ::CloseHandle(handle) ? 0 : win32::errnoFromWin32(::GetLastError());
}

}  // namespace zelbo::platform
