#include "platform/platform.h"
#include "platform/windows/win32.h"

#include <aclapi.h>
#include <fcntl.h>
#include <io.h>
#include <sddl.h>

#include <cerrno>
#include <filesystem>

namespace zelbo::platform {
namespace {

bool isDirectory(const std::wstring& path)
{
    const DWORD attributes = ::GetFileAttributesW(path.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

// The descriptor is set on the object itself (SetFileSecurityW: nothing merged from the folder above).
// A folder's content gets it too, as inheritance would have given it: files an older version left
// there would otherwise keep the access they had, and Windows lets anyone reach a file whose path
// they know whatever the folders above allow.
bool applyOwnerOnly(const std::wstring& path, bool folder)
{
    win32::OwnerOnlySecurity security(folder);
    if (!security.valid())
        return false;
    if (folder) {
        std::error_code error;
        for (const auto& entry : std::filesystem::directory_iterator(std::filesystem::path(path), error))
            applyOwnerOnly(entry.path().wstring(), entry.is_directory(error));
    }
    return ::SetFileSecurityW(path.c_str(), DACL_SECURITY_INFORMATION | PROTECTED_DACL_SECURITY_INFORMATION,
                              security.descriptor()) != 0;
}

}  // namespace

std::optional<OwnerOnlyStream> openOwnerOnly(const std::string& path, bool append)
{
    win32::OwnerOnlySecurity security(false);
    // Shared for renames and removal, as a file on Linux: the log is rotated while it is open.
    const HANDLE handle = ::CreateFileW(win32::wide(path).c_str(), append ? FILE_APPEND_DATA : GENERIC_WRITE,
                                       FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                       security.attributes(), append ? OPEN_ALWAYS : CREATE_ALWAYS,
                                       FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle == INVALID_HANDLE_VALUE) {
        errno = win32::errnoFromWin32(::GetLastError());
        return std::nullopt;
    }
    LARGE_INTEGER size{};
    ::GetFileSizeEx(handle, &size);
    const int fd = ::_open_osfhandle(reinterpret_cast<intptr_t>(handle), append ? _O_APPEND : 0);
    if (fd < 0) {
        ::CloseHandle(handle);
        return std::nullopt;
    }
    std::FILE* file = ::_fdopen(fd, append ? "ab" : "wb");
    if (!file) {
        ::_close(fd);
        return std::nullopt;
    }
    return OwnerOnlyStream{file, static_cast<std::int64_t>(size.QuadPart)};
}

bool createOwnerOnly(const std::string& path)
{
    win32::OwnerOnlySecurity security(false);
    const HANDLE handle = ::CreateFileW(win32::wide(path).c_str(), GENERIC_READ | GENERIC_WRITE,
                                       FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                       security.attributes(), OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle == INVALID_HANDLE_VALUE)
        return false;
    ::CloseHandle(handle);
    return true;
}

bool restrictToOwner(const std::string& path)
{
    const std::wstring native = win32::wide(path);
    if (::GetFileAttributesW(native.c_str()) == INVALID_FILE_ATTRIBUTES)
        return false;
    if (isOwnerOnly(path))
        return true;
    return applyOwnerOnly(native, isDirectory(native));
}

bool makeOwnerOnlyFolder(const std::string& path)
{
    const std::wstring native = win32::wide(path);
    std::error_code error;
    std::filesystem::create_directories(std::filesystem::path(native), error);
    if (!isDirectory(native))
        return false;
    return isOwnerOnly(path) || applyOwnerOnly(native, true);
}

bool isOwnerOnly(const std::string& path)
{
    PACL dacl = nullptr;
    PSID owner = nullptr;
    PSECURITY_DESCRIPTOR descriptor = nullptr;
    if (::GetNamedSecurityInfoW(win32::wide(path).c_str(), SE_FILE_OBJECT,
                                DACL_SECURITY_INFORMATION | OWNER_SECURITY_INFORMATION, &owner, nullptr, &dacl,
                                nullptr, &descriptor) != ERROR_SUCCESS)
        return false;
    const std::vector<unsigned char> user = win32::currentUserSid();
    unsigned char systemSid[SECURITY_MAX_SID_SIZE];
    DWORD systemSize = sizeof systemSid;
    ::CreateWellKnownSid(WinLocalSystemSid, nullptr, systemSid, &systemSize);
    // No list at all grants everyone everything.
    bool ownerOnly = dacl != nullptr;
    for (DWORD i = 0; ownerOnly && i < dacl->AceCount; ++i) {
        void* ace = nullptr;
        if (!::GetAce(dacl, i, &ace))
            return ::LocalFree(descriptor), false;
        const auto* header = static_cast<ACE_HEADER*>(ace);
        if (header->AceType != ACCESS_ALLOWED_ACE_TYPE)
            continue;  // denials take nothing away from owner-only
        PSID sid = &static_cast<ACCESS_ALLOWED_ACE*>(ace)->SidStart;
        const bool allowed = (!user.empty() && ::EqualSid(sid, const_cast<unsigned char*>(user.data()))) ||
                             (owner && ::EqualSid(sid, owner)) || ::EqualSid(sid, systemSid);
        ownerOnly = allowed;
    }
    ::LocalFree(descriptor);
    return ownerOnly;
}

void syncFolder(const std::string&)
{
    // NTFS commits renames and removals in its own journal; there is no folder handle to sync.
}

}  // namespace zelbo::platform
