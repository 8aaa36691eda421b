// The platform layer on the system it was built for: Linux here, Windows under Wine in CI
// (scripts/run-windows-tests.sh). The crash cases run this executable again as a child that dies.
#include "platform/platform.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <sstream>
#include <stdexcept>
#include <string>
#include <thread>

#ifdef _WIN32
#include <windows.h>
#include <aclapi.h>
#include <csignal>
#endif

namespace fs = std::filesystem;

namespace zelbo::platform {
namespace {

#ifdef _WIN32
// Wine keeps no access lists of its own: it turns them into Unix permission bits and back, always
// listing SYSTEM and never marking a list protected.
bool runningUnderWine()
{
    // Wine's ntdll exports this function and the one in Windows does not, so finding it is enough.
    return ::GetProcAddress(::GetModuleHandleW(L"ntdll.dll"), "wine_get_version") != nullptr;
}
#endif

// A fresh folder per test, removed afterwards.
class TempFolder {
public:
    TempFolder()
    {
        static int counter = 0;
        // The process id keeps parallel runs apart, and the counter keeps the folders of one run
        // apart.
        _path = fs::temp_directory_path() /
                ("zelbo-platform-" + std::to_string(processId()) + "-" + std::to_string(++counter));
        fs::create_directories(_path);
    }
    ~TempFolder()
    {
        // The overload with an error code does not throw on a failed removal, which in a
        // destructor would end the program.
        std::error_code ignored;
        fs::remove_all(_path, ignored);
    }
    std::string file(const std::string& name) const { return (_path / name).string(); }
    const fs::path& path() const { return _path; }

private:
    fs::path _path;
};

// Binary mode returns the bytes as stored, without line-end translation on Windows. A file that
// cannot be opened reads as an empty string.
std::string contentOf(const std::string& path)
{
    std::ifstream in(fs::path(path), std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// The module of the map that holds `address`, and the offset of the address in it.
struct ModuleOffset {
    std::string path;
    std::uint64_t offset = 0;
};
// Reads lines of the form "start-end perms offset device inode path", as in Linux's
// /proc/self/maps. The result is the distance into the mapping plus the mapping's own offset:
// address 0x5234 in "5000-7000 r-xp 00001000 ..." gives 0x234 + 0x1000 = 0x1234.
std::optional<ModuleOffset> moduleOffsetOf(const std::string& map, std::uint64_t address)
{
    std::istringstream lines(map);
    for (std::string line; std::getline(lines, line);) {
        std::uint64_t start = 0, end = 0;
        char dash = 0;
        std::istringstream fields(line);
        fields >> std::hex >> start >> dash >> end;
        // The end address is exclusive, so an address on the border of two mappings belongs to the
        // second. Lines that do not begin with a range are skipped.
        if (!fields || dash != '-' || address < start || address >= end)
            continue;
        std::string perms, offset, device, inode;
        fields >> perms >> offset >> device >> inode;
        std::string path;
        // The rest of the line is taken whole, because a path may contain spaces.
        std::getline(fields >> std::ws, path);
        return ModuleOffset{path, address - start + std::stoull(offset, nullptr, 16)};
    }
    return std::nullopt;
}

// Compares the files themselves and not the spelling, so a link or another form of the same path
// still matches. A path that does not exist gives false instead of an exception.
bool sameFile(const std::string& a, const std::string& b)
{
    std::error_code error;
    return fs::equivalent(fs::path(a), fs::path(b), error);
}

// ---------------------------------------------------------------------------------------------
// The process

TEST(PlatformProcessTest, DescribesTheRunningProgram)
{
    const std::string exe = executablePath();
    ASSERT_FALSE(exe.empty());
    EXPECT_TRUE(fs::path(exe).is_absolute()) << exe;
    EXPECT_NE(fs::path(exe).filename().string().find("platform_tests"), std::string::npos) << exe;
    EXPECT_TRUE(fs::exists(fs::path(exe))) << exe;

    const double now = std::chrono::duration<double>(std::chrono::system_clock::now().time_since_epoch()).count();
    const std::optional<double> start = processStartSeconds();
    ASSERT_TRUE(start.has_value());
    // The extra second allows for a start time that is rounded or derived from another clock.
    EXPECT_LE(*start, now + 1);
    // The lower limit catches a value counted from boot instead of from 1970.
    EXPECT_GT(*start, now - 3600);

    ASSERT_TRUE(physicalMemoryBytes().has_value());
    // The floor of 64 MiB also catches a wrong unit: 8 GiB given in KiB would be 8388608, well
    // below it.
    EXPECT_GT(*physicalMemoryBytes(), 64LL * 1024 * 1024);
    EXPECT_GT(processId(), 0);
}

TEST(PlatformProcessTest, NamesTypesAndErrorsAsOnLinux)
{
    EXPECT_EQ(typeName(typeid(std::runtime_error).name()), "std::runtime_error");
    EXPECT_EQ(errorText(ENOENT), "No such file or directory");
    EXPECT_EQ(errorText(EACCES), "Permission denied");
    EXPECT_EQ(errorText(ENOSPC), "No space left on device");
    EXPECT_EQ(errorText(EIO), "Input/output error");
    // With no exception being handled the name is empty; inside the catch block below it is the
    // thrown type.
    EXPECT_EQ(currentExceptionTypeName(), "");
    try {
        throw std::out_of_range("x");
    } catch (...) {
        EXPECT_EQ(currentExceptionTypeName(), "std::out_of_range");
    }
}

// ---------------------------------------------------------------------------------------------
// Owner-only files

TEST(PlatformOwnerOnlyTest, FilesAreCreatedAndTightenedOwnerOnly)
{
    TempFolder folder;
    const std::string log = folder.file("kiosk.log");
    // The flag chooses between appending (true) and emptying (false). The caller owns the returned
    // FILE and must close it.
    auto opened = openOwnerOnly(log, true);
    ASSERT_TRUE(opened);
    EXPECT_EQ(opened->size, 0);
    std::fputs("first\n", opened->file);
    std::fclose(opened->file);
    EXPECT_TRUE(isOwnerOnly(log));

    opened = openOwnerOnly(log, true);  // appends, and says how long the file is
    ASSERT_TRUE(opened);
    // "first\n" is five letters and a newline, so 6 on Windows too: the newline must not be
    // written as two characters.
    EXPECT_EQ(opened->size, 6);
    std::fputs("second\n", opened->file);
    std::fclose(opened->file);
    EXPECT_EQ(contentOf(log), "first\nsecond\n");

    opened = openOwnerOnly(log, false);  // empties
    ASSERT_TRUE(opened);
    std::fclose(opened->file);
    EXPECT_EQ(contentOf(log), "");

    EXPECT_FALSE(openOwnerOnly(folder.file("missing/kiosk.log"), true));
    // errno is read straight after the failed open, before another call can change it.
    EXPECT_EQ(errno, ENOENT);

    // A file made the ordinary way is tightened; creating leaves an existing file's content alone.
    const std::string database = folder.file("kiosk.db");
    { std::ofstream(fs::path(database)) << "data"; }
#ifndef _WIN32
    // The mode is set explicitly, since a strict umask could have made the file owner-only already
    // and the check below would then fail. Windows is left out because its standard library maps
    // these permissions to little more than the read-only attribute.
    fs::permissions(fs::path(database), fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read |
                                            fs::perms::others_read);
    EXPECT_FALSE(isOwnerOnly(database));
#endif
    EXPECT_TRUE(restrictToOwner(database));
    EXPECT_TRUE(isOwnerOnly(database));
    EXPECT_TRUE(createOwnerOnly(database));
    EXPECT_EQ(contentOf(database), "data");
    EXPECT_FALSE(restrictToOwner(folder.file("kiosk.db-wal")));  // missing: nothing to do

    const std::string created = folder.file("new.db");
    EXPECT_TRUE(createOwnerOnly(created));
    EXPECT_TRUE(isOwnerOnly(created));
}

TEST(PlatformOwnerOnlyTest, FoldersAreCreatedOwnerOnly)
{
    TempFolder folder;
    // Neither "cache" nor "pictures" exists yet, so the call has to create the parent as well.
    const std::string pictures = folder.file("cache/pictures");
    ASSERT_TRUE(makeOwnerOnlyFolder(pictures));
    EXPECT_TRUE(fs::is_directory(fs::path(pictures)));
    EXPECT_TRUE(isOwnerOnly(pictures));
    EXPECT_TRUE(makeOwnerOnlyFolder(pictures));  // again: still fine
#ifdef _WIN32
    // Files made inside inherit the folder's rule (Wine does not carry access rules over to new files).
    if (runningUnderWine())
        return;
    const std::string picture = (fs::path(pictures) / "a.png").string();
    { std::ofstream(fs::path(picture)) << "png"; }
    EXPECT_TRUE(isOwnerOnly(picture));
#endif
    syncFolder(pictures);  // no failure to report; must not disturb the folder
    EXPECT_TRUE(fs::is_directory(fs::path(pictures)));
}

#ifdef _WIN32
// The access list read back with the system's own calls, not through the layer's check.
struct AccessList {
    // Stays false both when the file has no list, which Windows treats as access for everyone, and
    // when reading it failed.
    bool present = false;
    bool isProtected = false;
    // Each SID is kept as a copy of its bytes beside its access mask, so two SIDs compare with ==.
    std::vector<std::pair<std::vector<unsigned char>, ACCESS_MASK>> allowed;
    // Counts each entry that is not a plain allow entry, whatever its type.
    int denied = 0;
};

AccessList accessListOf(const std::string& path)
{
    AccessList list;
    PACL dacl = nullptr;
    PSECURITY_DESCRIPTOR descriptor = nullptr;
    const std::wstring wide = fs::path(path).wstring();
    // On failure the default list goes back, and its present == false makes the caller's assertion
    // fail.
    if (::GetNamedSecurityInfoW(wide.c_str(), SE_FILE_OBJECT, DACL_SECURITY_INFORMATION, nullptr, nullptr, &dacl,
                                nullptr, &descriptor) != ERROR_SUCCESS)
        return list;
    SECURITY_DESCRIPTOR_CONTROL control = 0;
    DWORD revision = 0;
    ::GetSecurityDescriptorControl(descriptor, &control, &revision);
    list.present = dacl != nullptr;
    list.isProtected = (control & SE_DACL_PROTECTED) != 0;
    for (DWORD i = 0; dacl && i < dacl->AceCount; ++i) {
        void* ace = nullptr;
        ::GetAce(dacl, i, &ace);
        const auto* header = static_cast<ACE_HEADER*>(ace);
        if (header->AceType == ACCESS_ALLOWED_ACE_TYPE) {
            auto* allowed = static_cast<ACCESS_ALLOWED_ACE*>(ace);
            // SidStart is just the first word of a SID of variable length, so the real length has
            // to come from GetLengthSid.
            auto* sid = reinterpret_cast<unsigned char*>(&allowed->SidStart);
            // The entries lie inside the descriptor, which is freed at the end, so the SID must be
            // copied out here.
            list.allowed.emplace_back(std::vector<unsigned char>(sid, sid + ::GetLengthSid(sid)), allowed->Mask);
        } else {
            ++list.denied;
        }
    }
    ::LocalFree(descriptor);
    return list;
}

// Asks twice: the first call has no buffer and only reports the size needed, the second fills a
// buffer of that size.
std::vector<unsigned char> userSid()
{
    HANDLE token = nullptr;
    ::OpenProcessToken(::GetCurrentProcess(), TOKEN_QUERY, &token);
    DWORD size = 0;
    ::GetTokenInformation(token, TokenUser, nullptr, 0, &size);
    std::vector<unsigned char> buffer(size);
    ::GetTokenInformation(token, TokenUser, buffer.data(), size, &size);
    ::CloseHandle(token);
    // The Sid pointer leads into the local buffer, so its bytes are copied before the buffer goes.
    auto* sid = static_cast<unsigned char*>(reinterpret_cast<TOKEN_USER*>(buffer.data())->User.Sid);
    return std::vector<unsigned char>(sid, sid + ::GetLengthSid(sid));
}

std::vector<unsigned char> systemSid()
{
    unsigned char sid[SECURITY_MAX_SID_SIZE];
    // Goes in as the room available and comes back as the length really used.
    DWORD size = sizeof sid;
    ::CreateWellKnownSid(WinLocalSystemSid, nullptr, sid, &size);
    return std::vector<unsigned char>(sid, sid + size);
}

TEST(PlatformOwnerOnlyTest, TheAccessListGivesTheUserAloneFullAccess)
{
    TempFolder folder;
    const std::string file = folder.file("secrets.db");
    const std::string tightened = folder.file("old.db");
    const std::string pictures = folder.file("pictures");
    const std::string oldPicture = folder.file("pictures/old.png");
    ASSERT_TRUE(createOwnerOnly(file));
    { std::ofstream(fs::path(tightened)) << "x"; }
    // An ordinary file already has a list, so restrictToOwner is tested on replacing one and not
    // just on adding one.
    ASSERT_TRUE(accessListOf(tightened).present);
    ASSERT_TRUE(restrictToOwner(tightened));
    fs::create_directories(fs::path(pictures));
    { std::ofstream(fs::path(oldPicture)) << "x"; }  // left by an older version, readable by others
    // The old picture was put in the folder before this call, so the call must also tighten what
    // the folder already holds.
    ASSERT_TRUE(makeOwnerOnlyFolder(pictures));
    const std::vector<unsigned char> user = userSid();
    const std::vector<unsigned char> system = systemSid();
    for (const std::string& path : {file, tightened, pictures, oldPicture}) {
        SCOPED_TRACE(path);
        const AccessList list = accessListOf(path);
        ASSERT_TRUE(list.present);  // no list at all would let everyone in
        EXPECT_EQ(list.denied, 0);
        bool userHasFullAccess = false;
        for (const auto& [sid, mask] : list.allowed) {
            // Wine lists SYSTEM in any case, so that SID is accepted there. On Windows a single
            // foreign SID fails the test.
            EXPECT_TRUE(sid == user || (runningUnderWine() && sid == system)) << "a SID other than the user's";
            // GENERIC_ALL is stored as the file's full rights.
            if (sid == user)
                userHasFullAccess = mask == GENERIC_ALL || (mask & FILE_ALL_ACCESS) == FILE_ALL_ACCESS;
        }
        EXPECT_TRUE(userHasFullAccess);
        if (!runningUnderWine()) {
            EXPECT_TRUE(list.isProtected);  // nothing inherited from the folder above
            EXPECT_EQ(list.allowed.size(), 1u);
        }
    }
}
#endif

// ---------------------------------------------------------------------------------------------
// Stacks

__attribute__((noinline)) std::vector<std::uint64_t> stackOfAKnownFunction()
{
    auto stack = stackAddresses(0);
    asm volatile("" ::: "memory");  // keeps the call from becoming a tail call
    return stack;
}

TEST(PlatformStackTest, StacksStartAtTheCallerAndResolveToTheProgram)
{
    const std::vector<std::uint64_t> stack = stackOfAKnownFunction();
    ASSERT_GE(stack.size(), 2u);
    const auto function = reinterpret_cast<std::uint64_t>(&stackOfAKnownFunction);
    // A return address lies after the call, so it is strictly above the function's first byte.
    // Together with the limit of 512 bytes this shows that frame 0 is the function itself and not
    // the stack walker or a caller further out. It relies on the function not being inlined.
    EXPECT_GT(stack[0], function);
    EXPECT_LT(stack[0], function + 512);

    const std::string map = moduleMap();
    const auto module = moduleOffsetOf(map, stack[0]);
    ASSERT_TRUE(module) << map;
    EXPECT_TRUE(sameFile(module->path, executablePath())) << module->path;
}

// The observer below captures nothing, so it leaves what it saw in these two globals for the test
// to read.
const void* g_observedObject = nullptr;
std::vector<std::uint64_t> g_observedFrames;

__attribute__((noinline)) void throwAKnownError()
{
    throw std::runtime_error("known");
}

TEST(PlatformStackTest, EveryThrowIsObservedWithTheThrowersStack)
{
    ASSERT_TRUE(observeThrows([](const void* object, const std::uint64_t* frames, int count) {
        g_observedObject = object;
        // The addresses are copied, so the test does not depend on the array living on after the
        // observer returns.
        g_observedFrames.assign(frames, frames + count);
    }));
    const void* caught = nullptr;
    try {
        throwAKnownError();
    } catch (const std::runtime_error& error) {
        // Caught by reference, so this is the address of the thrown object itself. Catching by
        // value would give the address of a copy, and the comparison below would fail.
        caught = &error;
    }
    // The observer is removed before the checks, so a later throw cannot replace what it recorded.
    observeThrows(nullptr);
    EXPECT_EQ(g_observedObject, caught);
    ASSERT_FALSE(g_observedFrames.empty());
    const auto thrower = reinterpret_cast<std::uint64_t>(&throwAKnownError);
    // Frame 0 must be the function containing the throw, not the runtime's own throwing code.
    EXPECT_GT(g_observedFrames[0], thrower);
    EXPECT_LT(g_observedFrames[0], thrower + 256) << std::hex << g_observedFrames[0] << " " << thrower;
}

// ---------------------------------------------------------------------------------------------
// The printer port

TEST(PlatformPrinterPortTest, WritesAFileThroughOpenWriteClose)
{
    TempFolder folder;
    const std::string port = folder.file("port.bin");
    { std::ofstream(fs::path(port)) << "an earlier receipt, longer than this one"; }
    PrinterPort printer;
    EXPECT_FALSE(printer.isOpen());
    // The file already holds a longer text, so open has to empty it; otherwise the tail of the old
    // text would follow the new bytes and the comparison at the end would fail.
    ASSERT_EQ(printer.open(port), 0);
    EXPECT_TRUE(printer.isOpen());
    // The zero byte, 0xFF and the newline show that the data goes out unchanged: not cut at a zero
    // and without line-end translation.
    const unsigned char bytes[] = {0x1B, 0x40, 'O', 'K', 0x00, 0xFF, '\n'};
    EXPECT_EQ(printer.write(bytes, sizeof bytes), 0);
    // Writing nothing counts as success.
    EXPECT_EQ(printer.write(bytes, 0), 0);
    EXPECT_EQ(printer.close(), 0);
    EXPECT_FALSE(printer.isOpen());
    EXPECT_EQ(printer.close(), 0);  // a second close does nothing
    EXPECT_EQ(contentOf(port), std::string(reinterpret_cast<const char*>(bytes), sizeof bytes));
}

TEST(PlatformPrinterPortTest, AMissingPortFailsAsOnLinux)
{
    TempFolder folder;
    // The Windows names cover the forms a port can be given in: plain, lower case with a colon,
    // and the full device path. They are high numbers because the test needs ports that do not
    // exist.
    const std::string missing[] = {
        folder.file("no-such-folder/port"),
#ifdef _WIN32
        "COM97",
        "com98:",
        "\\\\.\\COM99",
        "LPT9",
#endif
    };
    for (const std::string& name : missing) {
        SCOPED_TRACE(name);
        PrinterPort printer;
        const int error = printer.open(name);
        // The error comes back as an errno value on both systems, so one expected text serves for
        // both.
        EXPECT_EQ(error, ENOENT);
        EXPECT_EQ(errorText(error), "No such file or directory");
        EXPECT_FALSE(printer.isOpen());
    }
}

#ifdef _WIN32
// A COM port that Wine maps to a file (scripts/run-windows-tests.sh makes one): the device name is
// turned into "\\.\COMn" and written like the serial line of a printer.
TEST(PlatformPrinterPortTest, WritesToAComPort)
{
    const char* port = std::getenv("ZELBO_TEST_COM_PORT");
    const char* capture = std::getenv("ZELBO_TEST_COM_CAPTURE");
    if (!port || !capture)
        GTEST_SKIP() << "no COM port mapped for the test (ZELBO_TEST_COM_PORT, ZELBO_TEST_COM_CAPTURE)";
    // The short name and the full device path must reach the same port.
    for (const std::string& name : {std::string(port), std::string("\\\\.\\") + port}) {
        SCOPED_TRACE(name);
        PrinterPort printer;
        ASSERT_EQ(printer.open(name), 0);
        const unsigned char bytes[] = {0x1B, 0x40, 'C', 'O', 'M', '\n'};
        EXPECT_EQ(printer.write(bytes, sizeof bytes), 0);
        EXPECT_EQ(printer.close(), 0);
        // The bytes are searched for, not compared with the whole capture. The \x1B escape ends at
        // '@', which is no hex digit.
        EXPECT_NE(contentOf(capture).find("\x1B@COM\n"), std::string::npos);
        // Emptied after each round; otherwise the bytes of the first name would satisfy the check
        // for the second.
        std::ofstream(fs::path(capture), std::ios::trunc).close();
    }
}

// ---------------------------------------------------------------------------------------------
// Crash capture: a child process opens its report, installs the handlers and fails.

__attribute__((noinline)) void crashWithAccessViolation()
{
    // volatile hides the constant from the compiler, which could otherwise drop or replace a write
    // it knows to be invalid. The address returns in the report as fault "0x10".
    volatile std::uintptr_t address = 0x10;
    *reinterpret_cast<volatile int*>(address) = 1;
}

__attribute__((noinline)) int crashWithDivision(int divisor)
{
    // Read through volatile so that the division really runs with a zero divisor and is not folded
    // away beforehand.
    volatile int value = divisor;
    return 1000 / value;
}

__attribute__((noinline)) void throwUncaught()
{
    // With no handler up the stack, this ends in the terminate handler that runCrashChild sets.
    throw std::length_error("nobody catches this");
}

// The body of the child process. The return values 90 (the report could not be opened) and 91 (the
// chosen failure did not end the process) differ from the exit codes the tests expect, so either
// one shows up as a failed comparison.
int runCrashChild(const std::string& report, const std::string& mode)
{
    if (crash::openReport(report) != crash::OpenResult::opened)
        return 90;
    crash::installHandlers();
    // The application's terminate handler does the same: the exception's type and text, then abort().
    std::set_terminate([] {
        crash::writeText("exception-type ");
        // The exception is still the current one inside a terminate handler, so its type can be
        // read here. The abort that follows is why this case expects SIGABRT and not a signal of
        // its own.
        crash::writeText(currentExceptionTypeName().c_str());
        crash::writeText("\n");
        std::abort();
    });
    if (mode == "access-violation")
        crashWithAccessViolation();
    else if (mode == "divide")
        return crashWithDivision(0);
    else if (mode == "abort")
        std::abort();
    else if (mode == "terminate")
        throwUncaught();
    else if (mode == "hold")
        ::Sleep(60000);
    return 91;
}

struct ChildRun {
    DWORD exitCode = 0;
    // Stays false when the child could not be started or did not end within the minute. The exit
    // code means something only when this is true.
    bool finished = false;
};

// Starts this program as a crash child; `whileRunning` runs before the child is waited for.
ChildRun runChild(const std::string& report, const std::string& mode,
                  const std::function<void(HANDLE)>& whileRunning = {})
{
    // The quotes keep paths with spaces in one piece, so that main sees exactly four arguments.
    std::wstring command = L"\"" + fs::path(executablePath()).wstring() + L"\" --crash-child \"" +
                           fs::path(report).wstring() + L"\" " + fs::path(mode).wstring();
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process{};
    // CreateProcessW may write into the command line, so it gets the string's own modifiable
    // buffer.
    if (!::CreateProcessW(nullptr, command.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &process))
        return {};
    // The child is already running here and its handle is still open, so the callback may watch it
    // or end it.
    if (whileRunning)
        whileRunning(process.hProcess);
    ChildRun run;
    run.finished = ::WaitForSingleObject(process.hProcess, 60000) == WAIT_OBJECT_0;
    ::GetExitCodeProcess(process.hProcess, &run.exitCode);
    ::CloseHandle(process.hThread);
    ::CloseHandle(process.hProcess);
    return run;
}

struct Report {
    // Holds the keys expected once; if one repeats, the last value stays.
    std::map<std::string, std::string> fields;
    // "frame" repeats, so its values are kept in the order of the report, innermost first.
    std::vector<std::uint64_t> frames;
    std::string maps;
};

// Splits each line at its first space: "signal 11" becomes fields["signal"] = "11". A line that is
// just "maps" ends the fields, and what follows it is kept unparsed for moduleOffsetOf.
Report parse(const std::string& text)
{
    Report report;
    std::istringstream lines(text);
    for (std::string line; std::getline(lines, line);) {
        if (line == "maps") {
            report.maps.assign(std::istreambuf_iterator<char>(lines), std::istreambuf_iterator<char>());
            break;
        }
        const size_t space = line.find(' ');
        const std::string key = line.substr(0, space);
        // A key without a space after it gets an empty value.
        const std::string value = space == std::string::npos ? std::string() : line.substr(space + 1);
        if (key == "frame")
            report.frames.push_back(std::stoull(value, nullptr, 16));
        else
            report.fields[key] = value;
    }
    return report;
}

// The child may load the program at another base address, so addresses of the two processes cannot
// be compared directly. The distance from the module's base is the same in both.
std::uint64_t offsetInProgram(const void* function)
{
    return reinterpret_cast<std::uint64_t>(function) - reinterpret_cast<std::uint64_t>(::GetModuleHandleW(nullptr));
}

TEST(PlatformCrashTest, AFailingChildLeavesItsReport)
{
    // Windows ends a process with the code of its unhandled exception, while abort() in its C
    // runtime exits with 3. The signal numbers are what the report must say in either case, so
    // that it reads as on Linux.
    const struct {
        const char* mode;
        DWORD exitCode;
        int signal;
        const char* fault;
        const void* function;  // where the failure is, or nullptr
        const char* exceptionType;
    } cases[] = {
        {"access-violation", EXCEPTION_ACCESS_VIOLATION, SIGSEGV, "0x10",
         reinterpret_cast<const void*>(&crashWithAccessViolation), nullptr},
        {"divide", EXCEPTION_INT_DIVIDE_BY_ZERO, SIGFPE, "0x0", reinterpret_cast<const void*>(&crashWithDivision),
         nullptr},
        {"abort", 3, SIGABRT, "0x0", nullptr, nullptr},
        {"terminate", 3, SIGABRT, "0x0", nullptr, "std::length_error"},
    };
    // Taken once before the four children, so the upper limit of 120 seconds below covers all of
    // them together.
    const double before = std::chrono::duration<double>(std::chrono::system_clock::now().time_since_epoch()).count();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.mode);
        TempFolder folder;
        const std::string report = folder.file("crash-1.report");
        const ChildRun run = runChild(report, c.mode);
        ASSERT_TRUE(run.finished);
        EXPECT_EQ(run.exitCode, c.exitCode) << std::hex << run.exitCode;
        // No leftover under the ".new" name may remain beside the finished report.
        EXPECT_FALSE(fs::exists(fs::path(report + ".new")));
        EXPECT_TRUE(isOwnerOnly(report));

        auto finished = crash::FinishedReport::take(report);
        ASSERT_TRUE(finished);  // the child is gone, and its lock with it
        const std::string text = finished->readAll();
        const Report parsed = parse(text);
        // A missing field becomes -1 here instead of an exception from at(), so the failure
        // message can still show the report's text.
        EXPECT_EQ(parsed.fields.count("signal") ? std::stoi(parsed.fields.at("signal")) : -1, c.signal) << text;
        EXPECT_EQ(parsed.fields.count("fault") ? parsed.fields.at("fault") : "", c.fault);
        if (c.exceptionType) {
            EXPECT_EQ(parsed.fields.count("exception-type") ? parsed.fields.at("exception-type") : "",
                      c.exceptionType);
        }
        // A missing time counts as 0 and fails the lower limit.
        const double time = std::stod(parsed.fields.count("time") ? parsed.fields.at("time") : "0");
        EXPECT_GE(time, before - 1);
        EXPECT_LE(time, before + 120);

        // Every frame resolves to a module through the map; the program's own frames are there.
        ASSERT_FALSE(parsed.frames.empty()) << text;
        // Counts frames that lie in this executable and not in a system library.
        int inProgram = 0;
        for (std::uint64_t frame : parsed.frames) {
            const auto module = moduleOffsetOf(parsed.maps, frame);
            ASSERT_TRUE(module) << std::hex << frame << "\n" << parsed.maps;
            inProgram += sameFile(module->path, executablePath()) ? 1 : 0;
        }
        // Two are required so that the walk is shown to go on past the innermost function of the
        // program into its callers.
        EXPECT_GE(inProgram, 2) << text;
        if (c.function) {
            // The failing instruction first, as module and offset: inside the failing function.
            const std::uint64_t pc = std::stoull(parsed.fields.at("pc"), nullptr, 16);
            EXPECT_EQ(parsed.frames[0], pc);
            const auto module = moduleOffsetOf(parsed.maps, pc);
            ASSERT_TRUE(module);
            EXPECT_TRUE(sameFile(module->path, executablePath())) << module->path;
            // Both sides are offsets from the module's base, and the 256 bytes allowed from the
            // function's start keep the match to the small function that fails.
            EXPECT_GE(module->offset, offsetInProgram(c.function));
            EXPECT_LT(module->offset, offsetInProgram(c.function) + 256);
        }
    }
}

TEST(PlatformCrashTest, ALiveRunsReportIsNotTaken)
{
    TempFolder folder;
    const std::string report = folder.file("crash-2.report");
    bool heldWhileAlive = false;
    const ChildRun run = runChild(report, "hold", [&](HANDLE child) {
        // Waits up to 300 × 50 ms = 15 seconds for the child to create its report.
        for (int i = 0; i < 300 && !fs::exists(fs::path(report)); ++i)
            ::Sleep(50);
        // The file must exist first, or a child that never opened its report would pass as one
        // that holds it. take() then has to fail while the child lives.
        heldWhileAlive = fs::exists(fs::path(report)) && !crash::FinishedReport::take(report);
        ::TerminateProcess(child, 7);
    });
    ASSERT_TRUE(run.finished);
    EXPECT_TRUE(heldWhileAlive);
    auto finished = crash::FinishedReport::take(report);
    // The same call that failed above must succeed now, the only difference being that the child
    // has ended.
    ASSERT_TRUE(finished);
    EXPECT_EQ(finished->readAll(), "");  // killed from outside: nothing to tell
    // The next start removes the files while it holds the report.
    EXPECT_TRUE(fs::remove(fs::path(report)));
}
#endif

}  // namespace
}  // namespace zelbo::platform

int main(int argc, char** argv)
{
#ifdef _WIN32
    // Tested before GoogleTest starts, so that the child goes straight to its failure and does not
    // run the whole suite, which would start children of its own. An ordinary run does not match
    // this form and goes on below.
    if (argc == 4 && std::strcmp(argv[1], "--crash-child") == 0)
        return zelbo::platform::runCrashChild(argv[2], argv[3]);
#endif
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
