// The printer command set against real files: exact bytes, text encoding, port errors.
#include "printer/brands/bematech_printer_command.h"
#include "printer/printer_errors.h"
#include "printer_golden_bytes.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

#include <chrono>
#include <functional>
#include <string>
#include <system_error>
#include <vector>

namespace zelbo {
namespace {

using test::Bytes;
using test::bytesMatch;
using test::readFileBytes;

// Each test drives a BematechPrinterCommand against a path in a temporary folder, closes the port
// and compares the bytes left in the file with the expected ones. The fixture owns that folder and
// the list of recorded pauses, so a test needs neither a device nor real waiting. Jobs follow the
// order open, write, close. The later tests turn to failures: a port that can't be opened, output
// without a port, and a device that refuses every write.
const std::string fixtures = std::string(ZELBO_TEST_DIR) + "/printer/fixtures/";

class PrinterCommandTest : public ::testing::Test {
protected:
    // An empty name gives the folder itself, which unopenablePortNamesPathAndCause uses as a path
    // that exists but can't be opened for writing.
    std::string portPath(const char* name = "port") const { return _dir.filePath(name).toStdString(); }

    // A command set whose pause before the cut returns at once but is remembered.
    BematechPrinterCommand fastPrinter()
    {
        // The callback captures the fixture, so the returned printer must not outlive the test
        // that made it.
        return BematechPrinterCommand([this](std::chrono::milliseconds pause) { pauses.push_back(pause); });
    }

    std::vector<std::chrono::milliseconds> pauses;

private:
    QTemporaryDir _dir;
};

TEST_F(PrinterCommandTest, everyCommandWritesItsExactBytes)
{
    const std::string path = portPath();
    BematechPrinterCommand printer = fastPrinter();
    printer.openPrinterPort(path);
    printer.initialize();
    printer.center();
    printer.enableBold();
    printer.printText(u"Pão");
    printer.lineFeed();
    printer.disableBold();
    printer.printText(u"A€");
    printer.lineFeed();
    printer.cancelCenter();
    printer.horizontalLine();
    // write takes ints, and 0x150 does not fit in one byte, so the golden file also pins down what
    // is sent for an oversized value.
    printer.write({0x1B, 0x0F, 'O', 'b', 's', 0x0A, 0x1B, 0x150});
    printer.cutPaper();
    printer.closePrinterPort();

    // Read only after the close, so the file holds the whole job.
    EXPECT_TRUE(bytesMatch(test::readHexGolden(fixtures + "every_command.hex"), readFileBytes(path)));
    // Exactly one entry: the single cutPaper waits 1000 ms, and a pause in any other command would
    // make the list longer.
    EXPECT_EQ(pauses, std::vector<std::chrono::milliseconds>{std::chrono::milliseconds(1000)});
}

TEST_F(PrinterCommandTest, textGoesOutAsTheLowByteOfEachUtf16Unit)
{
    struct Case {
        const char* name;
        std::u16string text;
        Bytes expected;
    };
    // Worked example for the last kind of character: U+1F354 is the UTF-16 pair D83C DF54, whose
    // low bytes are 3C and 54. In the same way U+20AC leaves AC and U+0100 leaves 00.
    const std::vector<Case> cases = {
        {"empty text writes nothing", u"", {}},
        {"ascii", u"Test OK", {'T', 'e', 's', 't', ' ', 'O', 'K'}},
        {"latin-1 letters are single bytes", u"Pão ç", {0x50, 0xE3, 0x6F, 0x20, 0xE7}},
        {"euro sign keeps its low byte", u"€", {0xAC}},
        {"U+0100 wraps to zero", u"\u0100", {0x00}},
        {"a character outside the basic plane gives two bytes", u"\U0001F354", {0x3C, 0x54}},
        {"line breaks are sent unchanged", u"a\r\nb\n", {'a', 0x0D, 0x0A, 'b', 0x0A}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The cases share one path; each open truncates it, so no case sees bytes of the one
        // before.
        const std::string path = portPath();
        BematechPrinterCommand printer = fastPrinter();
        printer.openPrinterPort(path);
        printer.printText(c.text);
        printer.closePrinterPort();
        EXPECT_TRUE(bytesMatch(c.expected, readFileBytes(path)));
    }
}

TEST_F(PrinterCommandTest, cutIsSentOnlyAfterThePause)
{
    const std::string path = portPath();
    Bytes seenDuringPause;
    // Reads the file through a second handle while the printer's port is still open. The line feed
    // must therefore have left the program before the pause starts, not merely sit in a buffer
    // until the close.
    BematechPrinterCommand printer([&](std::chrono::milliseconds) { seenDuringPause = readFileBytes(path); });
    printer.openPrinterPort(path);
    printer.lineFeed();
    printer.cutPaper();
    printer.closePrinterPort();

    EXPECT_TRUE(bytesMatch({0x0A}, seenDuringPause));
    // The first expectation had only 0A; the two bytes of the cut, 1B 77, appear once the pause is
    // over.
    EXPECT_TRUE(bytesMatch({0x0A, 0x1B, 0x77}, readFileBytes(path)));
}

TEST_F(PrinterCommandTest, everyOpenTruncatesSoTheFileHoldsOnlyTheLastJob)
{
    const std::string path = portPath();
    BematechPrinterCommand printer = fastPrinter();
    printer.openPrinterPort(path);
    // Twenty bytes, longer than the second job on purpose: without truncation, writing "2nd" over
    // them would leave 17 old bytes behind it.
    printer.printText(u"a long first receipt");
    printer.closePrinterPort();
    printer.openPrinterPort(path);
    printer.printText(u"2nd");
    printer.closePrinterPort();

    EXPECT_TRUE(bytesMatch({'2', 'n', 'd'}, readFileBytes(path)));
}

TEST_F(PrinterCommandTest, closingTwiceOrWithoutOpenDoesNothing)
{
    BematechPrinterCommand printer = fastPrinter();
    EXPECT_NO_THROW(printer.closePrinterPort());
    printer.openPrinterPort(portPath());
    EXPECT_TRUE(printer.isPortOpen());
    EXPECT_NO_THROW(printer.closePrinterPort());
    EXPECT_FALSE(printer.isPortOpen());
    EXPECT_NO_THROW(printer.closePrinterPort());
}

TEST_F(PrinterCommandTest, unopenablePortNamesPathAndCause)
{
    struct Case {
        std::string path;
        std::string cause;
    };
    // The first path lacks its parent folder, the second is a folder. The causes are the system's
    // own messages for these errors.
    const std::vector<Case> cases = {
        {portPath("missing-folder/port"), "No such file or directory"},
        {portPath(""), "Is a directory"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        BematechPrinterCommand printer = fastPrinter();
        try {
            printer.openPrinterPort(c.path);
            FAIL() << "the open should have failed";
        } catch (const PrinterPortError& error) {
            // Compares the whole message, so the path must appear exactly as it was passed in.
            EXPECT_EQ(std::string(error.what()), "Could not open printer port: " + c.path + " — " + c.cause);
        }
        EXPECT_FALSE(printer.isPortOpen());
        // The failed open leaves no port behind: the next write reports the missing port.
        EXPECT_THROW(printer.write({0x1B, 0x40}), PrinterPortMissingError);
    }
}

TEST_F(PrinterCommandTest, everyOutputNeedsAnOpenPort)
{
    BematechPrinterCommand printer = fastPrinter();
    // The empty write and empty text are listed because they have no bytes to send: the port has
    // to be checked before the length.
    const std::vector<std::pair<const char*, std::function<void()>>> outputs = {
        {"empty write", [&] { printer.write({}); }},
        {"empty text", [&] { printer.printText(u""); }},
        {"initialize", [&] { printer.initialize(); }},
        {"horizontalLine", [&] { printer.horizontalLine(); }},
        {"center", [&] { printer.center(); }},
        {"enableBold", [&] { printer.enableBold(); }},
        {"lineFeed", [&] { printer.lineFeed(); }},
        {"cutPaper", [&] { printer.cutPaper(); }},
    };
    for (const auto& [name, output] : outputs) {
        SCOPED_TRACE(name);
        EXPECT_THROW(output(), PrinterPortMissingError);
    }
}

TEST_F(PrinterCommandTest, failedWriteRaisesTheSystemErrorAndKeepsThePortOpen)
{
    BematechPrinterCommand printer = fastPrinter();
    // This Linux device opens normally and fails each write with "no space left", so the error
    // comes from initialize and not from the open.
    printer.openPrinterPort("/dev/full");
    try {
        printer.initialize();
        FAIL() << "writing to a full device should fail";
    } catch (const std::system_error& error) {
        // Comparing with std::errc matches by meaning, so the test does not depend on the raw
        // error number.
        EXPECT_EQ(error.code(), std::errc::no_space_on_device);
    }
    // A failed write does not release the port; the caller still has to close it, and that close
    // must not throw.
    EXPECT_TRUE(printer.isPortOpen());
    EXPECT_THROW(printer.printText(u"again"), std::system_error);
    printer.closePrinterPort();
    EXPECT_FALSE(printer.isPortOpen());
}

}  // namespace
}  // namespace zelbo
