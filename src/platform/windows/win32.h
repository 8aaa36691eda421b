#pragma once
// What the Windows files of the platform layer share: text conversion, error mapping, owner-only
// security descriptors and the module list.

#include <windows.h>

#include <cstdint>
#include <string>
#include <vector>

namespace zelbo::platform::win32 {

std::wstring wide(const std::string& utf8);
std::string utf8(const wchar_t* text, int length = -1);

// The errno value that stands for a Win32 error (GetLastError()).
int errnoFromWin32(DWORD error);

// A security descriptor that gives this process's user alone full access, not inheriting anything
// from the folder above. `folder`: the rule is inherited by what is created inside.
class OwnerOnlySecurity {
public:
    explicit OwnerOnlySecurity(bool folder);
    ~OwnerOnlySecurity();
    OwnerOnlySecurity(const OwnerOnlySecurity&) = delete;
    OwnerOnlySecurity& operator=(const OwnerOnlySecurity&) = delete;

    bool valid() const { return _acl != nullptr; }
    PACL acl() const { return _acl; }
    PSECURITY_DESCRIPTOR descriptor() { return valid() ? &_descriptor : nullptr; }
    // For CreateFileW / CreateDirectoryW; null when the descriptor could not be made.
    SECURITY_ATTRIBUTES* attributes() { return valid() ? &_attributes : nullptr; }

private:
    PACL _acl = nullptr;
    SECURITY_DESCRIPTOR _descriptor{};
    SECURITY_ATTRIBUTES _attributes{};
};

// The SID of this process's user, in a buffer of its own (empty when the token cannot be read).
std::vector<unsigned char> currentUserSid();

// Writes the loaded modules as "start-end r-xp 00000000 00:00 0 path\n" lines through `write`
// without allocating from the heap (usable in a crash filter).
// `buffers` is the room it works in: one per caller that may run at the same time.
struct ModuleMapBuffers {
    HMODULE modules[1024];
    wchar_t name[MAX_PATH * 2];
    char name8[MAX_PATH * 6];
};
using WriteText = void (*)(void* target, const char* data, std::size_t size);
void writeModuleMap(ModuleMapBuffers& buffers, WriteText write, void* target);

// Moves `context` one frame out, to its caller, by the module's unwind data (a leaf function has
// none: its return address is on top of the stack). No heap: usable in a crash filter.
void unwindOneFrame(CONTEXT& context);

}  // namespace zelbo::platform::win32
