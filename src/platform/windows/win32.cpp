/*
 * Wraps the Win32 calls that the platform layer shares, each turning a system convention into a
 * plain C++ result. Text conversion and the SID query ask for the size first and fetch the data
 * second. OwnerOnlySecurity builds on currentUserSid() and turns the SID into an access list, a
 * descriptor and attributes that point at one another. The module map and the unwinder work only
 * in memory the caller supplies, so they never touch the heap themselves.
 */
#include "platform/windows/win32.h"

#include <algorithm>
#include <iterator>

#include <aclapi.h>
#include <psapi.h>

#include <cerrno>

namespace zelbo::platform::win32 {

std::wstring wide(const std::string& utf8Text)
{
    if (utf8Text.empty())
        return {};
    const int size = ::MultiByteToWideChar(CP_UTF8, 0, utf8Text.data(), static_cast<int>(utf8Text.size()), nullptr, 0);
    std::wstring out(static_cast<size_t>(size), L'\0');
    ::MultiByteToWideChar(CP_UTF8, 0, utf8Text.data(), static_cast<int>(utf8Text.size()), out.data(), size);
    return out;
}

// A negative length means zero-terminated text. The system then counts the terminator in its
// result, and it is removed again at the end; with an explicit length nothing is removed. A length
// of 0 makes the sizing call fail and gives an empty string.
std::string utf8(const wchar_t* text, int length)
{
    const int size = ::WideCharToMultiByte(CP_UTF8, 0, text, length, nullptr, 0, nullptr, nullptr);
    if (size <= 0)
        return {};
    std::string out(static_cast<size_t>(size), '\0');
    ::WideCharToMultiByte(CP_UTF8, 0, text, length, out.data(), size, nullptr, nullptr);
    if (length < 0 && !out.empty() && out.back() == '\0')
        out.pop_back();
    return out;
}

// Groups many Win32 codes under the few errno values that callers tell apart. A code without a
// case, ERROR_SUCCESS included, becomes EIO, so call this only after a failure.
int errnoFromWin32(DWORD error)
{
    switch (error) {
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
    case ERROR_INVALID_DRIVE:
    case ERROR_BAD_NETPATH:
    case ERROR_BAD_NET_NAME:
    case ERROR_INVALID_NAME:
    case ERROR_BAD_PATHNAME:
        return ENOENT;
    case ERROR_ACCESS_DENIED:
    case ERROR_NETWORK_ACCESS_DENIED:
        return EACCES;
    case ERROR_SHARING_VIOLATION:
    case ERROR_LOCK_VIOLATION:
    case ERROR_BUSY:
        return EBUSY;
    case ERROR_DISK_FULL:
    case ERROR_HANDLE_DISK_FULL:
        return ENOSPC;
    case ERROR_FILE_EXISTS:
    case ERROR_ALREADY_EXISTS:
        return EEXIST;
    case ERROR_INVALID_PARAMETER:
        return EINVAL;
    case ERROR_DEV_NOT_EXIST:
    case ERROR_NOT_READY:
        return ENODEV;
    case ERROR_SEM_TIMEOUT:
    case WAIT_TIMEOUT:
        return ETIMEDOUT;
    default:
        return EIO;
    }
}

std::vector<unsigned char> currentUserSid()
{
    HANDLE token = nullptr;
    if (!::OpenProcessToken(::GetCurrentProcess(), TOKEN_QUERY, &token))
        return {};
    // The first query is expected to fail: its purpose is to store the needed size in `size`.
    DWORD size = 0;
    ::GetTokenInformation(token, TokenUser, nullptr, 0, &size);
    std::vector<unsigned char> buffer(size);
    std::vector<unsigned char> sid;
    if (size > 0 && ::GetTokenInformation(token, TokenUser, buffer.data(), size, &size)) {
        // The SID pointer leads into `buffer`, which ends with this function, so the bytes are
        // copied into a vector of their own.
        PSID user = reinterpret_cast<TOKEN_USER*>(buffer.data())->User.Sid;
        const DWORD length = ::GetLengthSid(user);
        sid.resize(length);
        ::CopySid(length, sid.data(), user);
    }
    ::CloseHandle(token);
    return sid;
}

// A non-null _acl is what valid() reports, so every early return leaves it null. The attributes
// point at the descriptor and the descriptor at the ACL, all owned by this object: it must outlive
// each call that is given them.
OwnerOnlySecurity::OwnerOnlySecurity(bool folder)
{
    std::vector<unsigned char> sid = currentUserSid();
    if (sid.empty())
        return;
    EXPLICIT_ACCESS_W access{};
    access.grfAccessPermissions = GENERIC_ALL;
    access.grfAccessMode = SET_ACCESS;
    access.grfInheritance = folder ? (OBJECT_INHERIT_ACE | CONTAINER_INHERIT_ACE) : NO_INHERITANCE;
    access.Trustee.TrusteeForm = TRUSTEE_IS_SID;
    access.Trustee.TrusteeType = TRUSTEE_IS_USER;
    // With TRUSTEE_IS_SID this field carries a SID pointer despite its string type. `sid` has to
    // live until SetEntriesInAclW has built the list.
    access.Trustee.ptstrName = reinterpret_cast<LPWSTR>(sid.data());
    // No old list is passed in, so the new one holds this single entry and nobody else is granted
    // access.
    if (::SetEntriesInAclW(1, &access, nullptr, &_acl) != ERROR_SUCCESS) {
        _acl = nullptr;
        return;
    }
    // Protected: the rules of the folder above do not apply.
    if (!::InitializeSecurityDescriptor(&_descriptor, SECURITY_DESCRIPTOR_REVISION) ||
        !::SetSecurityDescriptorDacl(&_descriptor, TRUE, _acl, FALSE) ||
        !::SetSecurityDescriptorControl(&_descriptor, SE_DACL_PROTECTED, SE_DACL_PROTECTED)) {
        ::LocalFree(_acl);
        // Cleared after freeing, so that valid() turns false and the destructor does not free the
        // list a second time.
        _acl = nullptr;
        return;
    }
    _attributes.nLength = sizeof _attributes;
    _attributes.lpSecurityDescriptor = &_descriptor;
    _attributes.bInheritHandle = FALSE;
}

OwnerOnlySecurity::~OwnerOnlySecurity()
{
    // SetEntriesInAclW allocates the list with LocalAlloc, hence LocalFree.
    if (_acl)
        ::LocalFree(_acl);
}

void writeModuleMap(ModuleMapBuffers& buffers, WriteText writeTo, void* target)
{
    HMODULE* modules = buffers.modules;
    wchar_t* name = buffers.name;
    char* name8 = buffers.name8;
    auto write = [writeTo, target](const char* data, std::size_t size) { writeTo(target, data, size); };
    DWORD needed = 0;
    const HANDLE self = ::GetCurrentProcess();
    if (!::K32EnumProcessModules(self, modules, sizeof buffers.modules, &needed))
        return;
    // `needed` covers all loaded modules, even those that did not fit: with 1100 loaded, only the
    // 1024 handles actually stored are read.
    const DWORD count = std::min<DWORD>(needed / sizeof(HMODULE), std::size(buffers.modules));
    auto writeString = [&write](const char* text) { write(text, std::char_traits<char>::length(text)); };
    // Digits come out lowest first and are then reversed: 0x1a2b is collected as b, 2, a, 1 and
    // written as "1a2b". The do-while still writes "0" for zero, and 16 places hold any 64-bit
    // value.
    auto writeHexDigits = [&write](std::uint64_t value) {
        char digits[16];
        int n = 0;
        do {
            digits[n++] = "0123456789abcdef"[value & 0xf];
            value >>= 4;
        } while (value != 0);
        char out[16];
        for (int i = 0; i < n; ++i)
            out[i] = digits[n - 1 - i];
        write(out, static_cast<std::size_t>(n));
    };
    for (DWORD i = 0; i < count; ++i) {
        MODULEINFO info{};
        if (!::K32GetModuleInformation(self, modules[i], &info, sizeof info))
            continue;
        const DWORD length = ::GetModuleFileNameW(modules[i], name, static_cast<DWORD>(std::size(buffers.name)));
        if (length == 0)
            continue;
        // The room always suffices: a UTF-16 unit needs at most 3 UTF-8 bytes, and 520 units times
        // 3 are the 1560 bytes of name8.
        const int bytes = ::WideCharToMultiByte(CP_UTF8, 0, name, static_cast<int>(length), name8,
                                                static_cast<int>(sizeof buffers.name8), nullptr, nullptr);
        if (bytes <= 0)
            continue;
        const auto start = reinterpret_cast<std::uint64_t>(info.lpBaseOfDll);
        writeHexDigits(start);
        writeString("-");
        writeHexDigits(start + info.SizeOfImage);
        writeString(" r-xp 00000000 00:00 0 ");
        write(name8, static_cast<std::size_t>(bytes));
        writeString("\n");
    }
}

void unwindOneFrame(CONTEXT& context)
{
    DWORD64 imageBase = 0;
    PRUNTIME_FUNCTION function = ::RtlLookupFunctionEntry(context.Rip, &imageBase, nullptr);
    // Popping by hand does what the function's own return would do: with Rsp at 0x1000, Rip takes
    // the value stored there and Rsp becomes 0x1008.
    if (!function) {  // a leaf function: the return address is on top of the stack
        context.Rip = *reinterpret_cast<DWORD64*>(context.Rsp);
        context.Rsp += 8;
    } else {
        // Required outputs of the unwind call, not used afterwards; the result that matters is
        // `context`, which is changed in place.
        void* handlerData = nullptr;
        DWORD64 establisherFrame = 0;
        ::RtlVirtualUnwind(UNW_FLAG_NHANDLER, imageBase, context.Rip, function, &context, &handlerData,
                           &establisherFrame, nullptr);
    }
}

}  // namespace zelbo::platform::win32
