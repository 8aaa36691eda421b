// Crash report files read back, and stacks turned into frames with function names.
#include "data/services/crash_reporting/crash_files.h"
#include "data/services/crash_reporting/stack_symbolizer.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <csignal>

namespace zelbo {
namespace {

// Follows a crash report from its text to the finished event: the text becomes a record, its maps
// become a list of mappings, its addresses become named frames, and the record joined with a
// context becomes the event JSON. Tests that need real names capture this process's own stack
// through one function that is never inlined, then look for its name, so the test binary has to
// keep its symbols. The last tests work on a whole folder: they write report and context files
// under a process id and check what collectCrashEvents() returns, removes and leaves.
__attribute__((noinline)) std::vector<std::uint64_t> stackOfAKnownFunction()
{
    auto stack = captureStackAddresses(0);
    asm volatile("" ::: "memory");  // keeps the call from becoming a tail call
    return stack;
}

std::string appExecutable()
{
    // The kernel's link gives the absolute path of the running binary. The tests compare it with
    // each image's code_file and use it as a key into the build ids, so another spelling of the
    // same file would not match.
    return QFile::symLinkTarget(QStringLiteral("/proc/self/exe")).toStdString();
}

// Searches for a part of the name because full names carry namespaces and parameters around it.
// The first match in array order wins, and inApp is written only on a match, so the caller sets
// its starting value.
bool anyFrameNamed(const nlohmann::json& frames, const std::string& part, bool* inApp = nullptr)
{
    for (const auto& frame : frames) {
        if (frame.value("function", "").find(part) != std::string::npos) {
            if (inApp)
                *inApp = frame.value("in_app", false);
            return true;
        }
    }
    return false;
}

TEST(CrashFilesTest, ReportTextIsReadBackOnlyWhenARunCrashed)
{
    EXPECT_FALSE(parseCrashReport(""));                       // the run ended normally
    EXPECT_FALSE(parseCrashReport("frame 0x1\nmaps\n"));      // cut short before the signal line

    const auto record = parseCrashReport(
        "exception-type std::runtime_error\nexception-value lost it\nsignal 6\nfault 0x0\npc 0x4010\n"
        "time 1765872000 45\nframe 0x10\nframe 0x4010\nframe 0x4020\nmaps\n00400000-00401000 r-xp 00000000 08:01 1 /bin/x\n");
    ASSERT_TRUE(record);
    EXPECT_EQ(record->signal, SIGABRT);
    EXPECT_EQ(record->programCounter, 0x4010u);
    // The two numbers after "time" are whole seconds and milliseconds: 1765872000 + 45/1000 gives
    // .045, not .45.
    EXPECT_DOUBLE_EQ(record->time, 1765872000.045);
    // The parser keeps all the frames in file order, including 0x10, which stands before the
    // program counter 0x4010. Cutting the list at the program counter is left to crashEvent().
    EXPECT_EQ(record->frames, (std::vector<std::uint64_t>{0x10, 0x4010, 0x4020}));
    EXPECT_EQ(record->exceptionType, "std::runtime_error");
    EXPECT_EQ(record->exceptionValue, "lost it");
    // Everything after the "maps" line is kept as it stands, with its final newline, in the form
    // parseMemoryMaps() reads.
    EXPECT_EQ(record->maps, "00400000-00401000 r-xp 00000000 08:01 1 /bin/x\n");
}

TEST(CrashFilesTest, MemoryMapsKeepFileMappingsOnly)
{
    const auto maps = parseMemoryMaps(
        "55d0c0000000-55d0c0001000 r--p 00000000 08:01 12 /usr/bin/zelbo kiosk\n"
        "55d0c0001000-55d0c0005000 r-xp 00001000 08:01 12 /usr/bin/zelbo kiosk\n"
        "7ffd0000-7ffd1000 rw-p 00000000 00:00 0 [stack]\n"
        "7f0000000000-7f0000001000 r-xp 00000000 08:01 99 /tmp/gone.so (deleted)\n"
        "garbage line\n");
    // Five lines go in and three come out: [stack] has no file behind it and the last line does
    // not parse. The count is asserted because the entries are indexed next.
    ASSERT_EQ(maps.size(), 3u);
    EXPECT_EQ(maps[1].start, 0x55d0c0001000u);
    // The offset turns an address into a place in the file: 0x55d0c0001234 lies 0x234 into this
    // mapping, so at 0x1000 + 0x234 = 0x1234 in the file.
    EXPECT_EQ(maps[1].fileOffset, 0x1000u);
    // The path contains a space, so it has to be read to the end of the line and not as one more
    // space-separated field.
    EXPECT_EQ(maps[1].path, "/usr/bin/zelbo kiosk");
    // Linux adds " (deleted)" to the path of a file removed while still mapped. The suffix is not
    // part of the path and is cut off.
    EXPECT_EQ(maps[2].path, "/tmp/gone.so");
}

TEST(CrashFilesTest, MemoryMapsOfAWindowsRunKeepItsModules)
{
    // The module list a crashed Windows run writes (platform layer): one line per module, offset 0.
    const auto maps = parseMemoryMaps(
        "140000000-140929000 r-xp 00000000 00:00 0 C:\\Program Files\\Zelbo\\zelbo-kiosk.exe\n"
        "7ffb0000-7ffb1000 r-xp 00000000 00:00 0 no path\n"
        "170000000-170361000 r-xp 00000000 00:00 0 C:\\Windows\\System32\\ntdll.dll\n");
    // The middle line has well-formed addresses, but "no path" is not a file path, so the line is
    // dropped and ntdll.dll moves up to index 1.
    ASSERT_EQ(maps.size(), 2u);
    EXPECT_EQ(maps[0].start, 0x140000000u);
    EXPECT_EQ(maps[0].end, 0x140929000u);
    EXPECT_EQ(maps[0].path, "C:\\Program Files\\Zelbo\\zelbo-kiosk.exe");
    EXPECT_EQ(maps[1].path, "C:\\Windows\\System32\\ntdll.dll");
}

TEST(CrashFilesTest, StackFramesNameTheFunctionsOfThisProgram)
{
    const auto stack = stackOfAKnownFunction();
    // Stack and maps must come from the same process, since modules can be loaded at other
    // addresses in each run.
    StackSymbolizer symbolizer(parseMemoryMaps(currentMemoryMaps()), appExecutable());
    const nlohmann::json frames = symbolizer.frames(stack);
    bool inApp = false;
    EXPECT_TRUE(anyFrameNamed(frames, "stackOfAKnownFunction", &inApp)) << frames.dump(1);
    EXPECT_TRUE(inApp);
    // Oldest first: the test body comes before the function it called.
    EXPECT_NE(frames.back().value("function", ""), "");
    // The capture lists the innermost call first and the symbolizer turns the order round, so the
    // capturing function moves from the front to the back.
    EXPECT_NE(frames.back()["function"].get<std::string>().find("stackOfAKnownFunction"), std::string::npos);

    const nlohmann::json images = symbolizer.debugMeta()["images"];
    // Without this flag the checks inside the loop would pass unrun if no image had the
    // executable's path.
    bool sawApp = false;
    for (const auto& image : images)
        if (image["code_file"] == appExecutable()) {
            sawApp = true;
            EXPECT_EQ(image.value("code_id", "").size(), 40u);  // GNU build id (SHA-1)
            // A UUID in text form: 32 hexadecimal digits and 4 hyphens.
            EXPECT_EQ(image.value("debug_id", "").size(), 36u);
        }
    EXPECT_TRUE(sawApp) << images.dump(1);
}

TEST(CrashFilesTest, CrashEventStartsAtTheInterruptedCodeAndKeepsTheCrashedRunsContext)
{
    const auto stack = stackOfAKnownFunction();
    CrashRecord record;
    record.signal = SIGSEGV;
    record.faultAddress = 0x10;
    // Found again as the third entry of the frames, which tells crashEvent() where the interrupted
    // code starts. The two entries before it are dropped, so the event has stack.size() frames and
    // not two more.
    record.programCounter = stack.front();
    record.frames = {0x1111, 0x2222};  // the handler and the signal trampoline
    record.frames.insert(record.frames.end(), stack.begin(), stack.end());
    record.maps = currentMemoryMaps();
    const nlohmann::json context =
        crashContext({{"event_id", "e1"}, {"release", "kiosk@1.0"}, {"level", "info"}}, appExecutable());

    const nlohmann::json event = crashEvent(record, context);
    EXPECT_EQ(event["event_id"], "e1");
    EXPECT_EQ(event["release"], "kiosk@1.0");
    // The context was saved with level "info". A crash overrides that one, while event_id and
    // release pass through unchanged.
    EXPECT_EQ(event["level"], "fatal");
    const auto& value = event["exception"]["values"][0];
    EXPECT_EQ(value["type"], "SIGSEGV");
    EXPECT_EQ(value["value"], "Segmentation fault at 0x10");
    EXPECT_EQ(value["mechanism"]["type"], "signalhandler");
    EXPECT_EQ(value["mechanism"]["handled"], false);
    EXPECT_EQ(value["mechanism"]["meta"]["signal"]["number"], SIGSEGV);
    const auto& frames = value["stacktrace"]["frames"];
    EXPECT_EQ(frames.size(), stack.size());
    EXPECT_TRUE(anyFrameNamed(frames, "stackOfAKnownFunction"));
}

TEST(CrashFilesTest, AWindowsRunsReportBecomesTheSameEvent)
{
    // Written by the Windows platform layer under Wine (an access violation at 0x10 in a test
    // program, whose path is replaced by the kiosk's): the same lines, the module list as the maps.
    QFile file(QStringLiteral(ZELBO_TEST_DIR "/crash_reporting/fixtures/windows-access-violation.report"));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const auto record = parseCrashReport(file.readAll().toStdString());
    ASSERT_TRUE(record);
    const std::string kiosk = "C:\\Program Files\\Zelbo\\zelbo-kiosk.exe";
    // The context says which program is the kiosk. The test binary runs from another path, and
    // in_app still has to follow the path given here.
    const nlohmann::json event = crashEvent(*record, crashContext({{"event_id", "e2"}}, kiosk));

    const auto& value = event["exception"]["values"][0];
    EXPECT_EQ(value["type"], "SIGSEGV");
    EXPECT_EQ(value["value"], "Segmentation fault at 0x10");
    const auto& frames = value["stacktrace"]["frames"];
    ASSERT_EQ(frames.size(), 6u);  // the failing instruction first in the file, last in the event
    EXPECT_EQ(frames.back()["instruction_addr"], "0x140001542");
    EXPECT_EQ(frames.back()["package"], kiosk);
    EXPECT_EQ(frames.back()["image_addr"], "0x140000000");
    EXPECT_EQ(frames.back()["in_app"], true);
    // Frames run from the oldest call inwards, so a low index is a system module that called into
    // the program, and not in_app.
    EXPECT_EQ(frames[1]["package"], "C:\\windows\\system32\\kernel32.dll");
    EXPECT_EQ(frames[1]["in_app"], false);
    EXPECT_EQ(event["debug_meta"]["images"].size(), 3u);  // the modules the frames are in
}

TEST(CrashFilesTest, NamesComeOnlyFromTheBuildThatCrashed)
{
    const auto stack = stackOfAKnownFunction();
    CrashRecord record;
    record.signal = SIGABRT;
    record.programCounter = stack.front();
    record.frames = stack;
    record.maps = currentMemoryMaps();
    const std::string currentId = loadedModuleBuildIds()[appExecutable()];
    // Stops the test if the executable has no build id, since the cases below compare against it.
    ASSERT_EQ(currentId.size(), 40u);
    const std::string otherId(40, 'a');

    // The recorded ids belong to the modules of the crashed run. With no id, or the same one,
    // names are looked up in the file on disk. With another id that file is not the code that
    // crashed, and its names would be wrong for these addresses, so the frame stays unnamed and
    // the image reports the recorded id.
    const struct {
        const char* name;
        std::map<std::string, std::string> recorded;
        bool named;
        std::string codeId;
    } cases[] = {
        {"nothing recorded", {}, true, currentId},
        {"same build", {{appExecutable(), currentId}}, true, currentId},
        {"updated since the crash", {{appExecutable(), otherId}}, false, otherId},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const nlohmann::json event = crashEvent(record, crashContext({{"event_id", "e"}}, appExecutable(), c.recorded));
        EXPECT_EQ(anyFrameNamed(event["exception"]["values"][0]["stacktrace"]["frames"], "stackOfAKnownFunction"),
                  c.named);
        for (const auto& image : event["debug_meta"]["images"]) {
            if (image["code_file"] == appExecutable()) {
                EXPECT_EQ(image["code_id"], c.codeId);
            }
        }
    }
}

// The sending thread reads the folder while its own run is starting: the run's report, not locked
// yet for a moment or locked already, is never taken for a finished run's and removed.
TEST(CrashFilesTest, TheReadingRunsOwnReportIsLeftAlone)
{
    QTemporaryDir dir;
    const CrashFilePaths own = crashFilePathsFor(dir.path(), static_cast<qint64>(::getpid()));
    QFile report(own.report);
    ASSERT_TRUE(report.open(QIODevice::WriteOnly));
    // This line alone would count as a crash, and the file is closed and unlocked, so only the
    // process id in its name tells that it belongs to the reading run.
    report.write("signal 11\n");
    report.close();

    EXPECT_TRUE(collectCrashEvents(dir.path()).empty());
    EXPECT_TRUE(QFile::exists(own.report));
}

TEST(CrashFilesTest, DamagedFilesOfEarlierRunsAreReadAsFarAsTheyGoAndRemoved)
{
    const struct {
        const char* name;
        QByteArray report;
        QByteArray context;
        bool event;
    } cases[] = {
        {"clean exit", "", "{}", false},
        {"cut off after the signal", "signal 11\nfault 0x", "{\"event\":{\"event_id\":\"x\"}}", true},
        {"garbage maps and context", QByteArray("signal 7\npc zz\nframe 0xffffffffffffffff\nmaps\n") + QByteArray(3000, '\xff'),
         "{not json", true},
        {"binary noise", QByteArray(5000, '\0'), QByteArray(), false},
        {"no context file", "signal 4\nframe 0x1\n", QByteArray(), true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir dir;
        const CrashFilePaths paths = crashFilePathsFor(dir.path(), 4242);
        QFile report(paths.report);
        ASSERT_TRUE(report.open(QIODevice::WriteOnly));
        report.write(c.report);
        report.close();
        // A null array means that no context file is written at all, while "{}" and "{not json"
        // create one. The block closes the file, and so flushes it, before the folder is read.
        if (!c.context.isNull()) {
            QFile context(paths.context);
            ASSERT_TRUE(context.open(QIODevice::WriteOnly));
            context.write(c.context);
        }
        const auto events = collectCrashEvents(dir.path());
        EXPECT_EQ(events.size(), c.event ? 1u : 0u);
        for (const auto& event : events) {
            EXPECT_EQ(event["level"], "fatal");
            // Holds also where the context is missing or unreadable and supplies no id, so the
            // conversion has to provide one.
            EXPECT_EQ(event["event_id"].get<std::string>().empty(), false);
        }
        // Report and context are both gone, whether or not an event came out, so a damaged file is
        // not read again at every start.
        EXPECT_TRUE(QDir(dir.path()).isEmpty());
    }
}

}  // namespace
}  // namespace zelbo
