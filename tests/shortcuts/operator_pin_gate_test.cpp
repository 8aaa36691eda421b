// The operator PIN: where it is read from, that it is never logged, the refusal after wrong tries,
// and what the PIN page says under its field.
#include "ui/shortcuts/operator_pin_gate.h"

#include "support/log_capture.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>

#include <vector>

namespace zelbo {
namespace {

using Verdict = OperatorPinGate::Verdict;
using Kind = OperatorPinSetting::Kind;

// Starts from an empty environment, so variables set on the machine running the tests cannot
// change a result.
QProcessEnvironment environmentWith(const QString& pin)
{
    QProcessEnvironment environment;
    environment.insert(QStringLiteral("ZELBO_OPERATOR_PIN"), pin);
    return environment;
}

TEST(OperatorPinSetting, EnvironmentOrFileAndNeverTheLog)
{
    QTemporaryDir dir;
    // The file object closes when the lambda returns, so the content is written out before a
    // caller uses the name. The check is an EXPECT because an ASSERT cannot be used in a function
    // that returns a value.
    const auto writeFile = [&](const char* name, const QByteArray& content) {
        QFile file(dir.filePath(QString::fromLatin1(name)));
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(content);
        return file.fileName();
    };
    // The line end must not become part of the PIN: the gate has to accept plain "4711" for this
    // file.
    const QString pinFile = writeFile("pin", "4711\r\n");
    const QString emptyFile = writeFile("empty", "\n");
    struct Case {
        const char* name;
        QStringList arguments;
        QProcessEnvironment environment;
        Kind kind;
        QString rightPin;
    };
    // An empty environment value counts as no PIN, but a file that was named and gives none counts
    // as unreadable. The difference matters, since the first leaves the pages open and the second
    // keeps them shut.
    const std::vector<Case> cases = {
        {"nothing set", {}, QProcessEnvironment(), Kind::none, {}},
        {"empty environment value", {}, environmentWith(""), Kind::none, {}},
        {"environment", {}, environmentWith("2468"), Kind::pin, "2468"},
        {"file wins over the environment", {"--operator-pin-file=" + pinFile}, environmentWith("2468"), Kind::pin,
         "4711"},
        {"empty file argument is ignored", {"--operator-pin-file="}, environmentWith("2468"), Kind::pin, "2468"},
        {"missing file keeps the pages shut", {"--operator-pin-file=" + dir.filePath("missing")},
         QProcessEnvironment(), Kind::unreadable, {}},
        {"empty file keeps the pages shut", {"--operator-pin-file=" + emptyFile}, QProcessEnvironment(),
         Kind::unreadable, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Created before the setting is read, so the search below covers the lines logged while
        // reading it as well as those from the gate.
        test::LogCapture log;
        const OperatorPinSetting setting = operatorPinSettingFrom(c.arguments, c.environment);
        EXPECT_EQ(setting.kind, c.kind);
        OperatorPinGate gate(setting);
        // An unreadable setting still requires a PIN; only a setting of kind none lifts the
        // requirement.
        EXPECT_EQ(gate.required(), c.kind != Kind::none);
        EXPECT_EQ(gate.unavailable(), c.kind == Kind::unreadable);
        if (c.kind == Kind::pin) {
            EXPECT_EQ(gate.verify(c.rightPin), Verdict::accepted);
            EXPECT_EQ(gate.verify(c.rightPin + "0"), Verdict::rejected);
        }
        if (c.kind == Kind::unreadable) {
            // With no PIN known, an empty entry must not pass as a match for it.
            EXPECT_EQ(gate.verify(QString()), Verdict::unavailable);
        }
        for (const std::string& line : log.lines()) {
            // Both PINs are looked for in every row, so the environment's PIN is also caught where
            // the file overrides it.
            EXPECT_EQ(line.find("4711"), std::string::npos) << line;
            EXPECT_EQ(line.find("2468"), std::string::npos) << line;
        }
    }
}

class PinGate : public testing::Test {
protected:
    // Declared before _gate because the gate's clock reads it, and members are initialised in
    // order of declaration.
    std::chrono::steady_clock::time_point _now{};
    // The clock returns the current _now on each call, so a test moves the gate's time by adding
    // to _now and never has to wait.
    OperatorPinGate _gate{operatorPinSettingFrom({}, environmentWith("1234")), [this] { return _now; }};
};

TEST_F(PinGate, WithoutASettingEverythingIsAccepted)
{
    OperatorPinGate open(OperatorPinSetting{});
    EXPECT_FALSE(open.required());
    EXPECT_EQ(open.verify(QString()), Verdict::accepted);
}

TEST_F(PinGate, FiveWrongTriesRefuseEvenTheRightPinForAMinute)
{
    QSignalSpy changes(&_gate, &OperatorPinGate::contentChanged);
    // Stops one short of the limit. With five tries allowed, attempts 1 to 4 are rejected and
    // leave 4, 3, 2 and 1.
    for (int attempt = 1; attempt < OperatorPinGate::maxAttempts; ++attempt) {
        EXPECT_EQ(_gate.verify(QStringLiteral("0000")), Verdict::rejected);
        EXPECT_EQ(_gate.attemptsLeft(), OperatorPinGate::maxAttempts - attempt);
    }
    // The last allowed wrong try already answers locked, not rejected.
    EXPECT_EQ(_gate.verify(QStringLiteral("0000")), Verdict::locked);
    EXPECT_TRUE(_gate.locked());
    EXPECT_EQ(_gate.secondsLeft(), 60);
    EXPECT_EQ(_gate.verify(QStringLiteral("1234")), Verdict::locked);

    _now += std::chrono::seconds(59);
    // The right PIN tried during the lockout did not start the minute again: 60 - 59 leaves 1.
    EXPECT_EQ(_gate.secondsLeft(), 1);
    EXPECT_EQ(_gate.verify(QStringLiteral("1234")), Verdict::locked);

    // Exactly 60 seconds after the lockout began the gate is open again, with all its tries
    // restored.
    _now += std::chrono::seconds(1);
    EXPECT_FALSE(_gate.locked());
    EXPECT_EQ(_gate.attemptsLeft(), OperatorPinGate::maxAttempts);
    EXPECT_EQ(_gate.verify(QStringLiteral("1234")), Verdict::accepted);
    // A lower bound, as each of the five wrong tries has to announce a change while other changes
    // may be announced too.
    EXPECT_GE(changes.count(), OperatorPinGate::maxAttempts);
}

TEST_F(PinGate, TheRightPinStartsTheCountAgain)
{
    for (int attempt = 1; attempt < OperatorPinGate::maxAttempts; ++attempt)
        EXPECT_EQ(_gate.verify(QStringLiteral("12345")), Verdict::rejected);
    // Given on the last remaining try, so the count is at its lowest when it is reset.
    EXPECT_EQ(_gate.verify(QStringLiteral("1234")), Verdict::accepted);
    EXPECT_EQ(_gate.attemptsLeft(), OperatorPinGate::maxAttempts);
    // Prefixes, longer texts and blanks are all wrong.
    for (const char* wrong : {"123", "12340", " 1234", ""})
        EXPECT_EQ(_gate.verify(QString::fromLatin1(wrong)), Verdict::rejected) << wrong;
    // Four wrong entries out of five leave 1. Without the reset above, the first of them would
    // have been the fifth wrong try and answered locked.
    EXPECT_EQ(_gate.attemptsLeft(), 1);
}

// What the PIN page shows under its field, try after try, with the lockout counting down.
TEST_F(PinGate, TheMessageTellsTheTriesLeftAndTheLockout)
{
    _gate.openPrompt();
    EXPECT_EQ(_gate.message(), "");
    const struct {
        const char* pin;
        bool opens;
        const char* message;
    } tries[] = {
        {"0000", false, "Wrong PIN. 4 tries left."},
        {"0000", false, "Wrong PIN. 3 tries left."},
        {"0000", false, "Wrong PIN. 2 tries left."},
        {"0000", false, "Wrong PIN. 1 try left."},
        {"0000", false, "Too many wrong PINs. Try again in 60 s."},
        {"1234", false, "Too many wrong PINs. Try again in 60 s."},
    };
    for (const auto& t : tries) {
        EXPECT_EQ(_gate.unlock(QString::fromLatin1(t.pin)), t.opens) << t.message;
        EXPECT_EQ(_gate.message(), QString::fromUtf8(t.message));
    }
    // After 20.5 seconds 39.5 remain, and the message rounds up to 40, so it does not show 0 while
    // the gate is still shut.
    _now += std::chrono::milliseconds(20'500);
    EXPECT_EQ(_gate.message(), "Too many wrong PINs. Try again in 40 s.");
    // A page opened meanwhile shows the lockout at once.
    _gate.openPrompt();
    EXPECT_EQ(_gate.message(), "Too many wrong PINs. Try again in 40 s.");

    _now += std::chrono::seconds(40);
    // Attached after the clock has moved, so the single change counted below comes from
    // refreshLock alone.
    QSignalSpy messages(&_gate, &OperatorPinGate::contentChanged);
    _gate.refreshLock();  // what the gate's own timer does at the end of the lockout
    EXPECT_EQ(_gate.message(), "");
    EXPECT_EQ(messages.count(), 1);
    EXPECT_TRUE(_gate.unlock(QStringLiteral("1234")));
    EXPECT_EQ(_gate.message(), "");
}

TEST_F(PinGate, AnUnreadableSettingSaysSoAndOpensNothing)
{
    OperatorPinSetting setting;
    setting.kind = OperatorPinSetting::Kind::unreadable;
    OperatorPinGate shut(setting);
    shut.openPrompt();
    const QString unreadable = QStringLiteral("The operator PIN setting could not be read. See the kiosk's log.");
    EXPECT_EQ(shut.message(), unreadable);
    // A refused entry here leaves the message as it was; no count of tries replaces it.
    EXPECT_FALSE(shut.unlock(QString()));
    EXPECT_EQ(shut.message(), unreadable);
}

TEST_F(PinGate, TheInstructionNamesThePageItGuards)
{
    // The argument is a short page key, and the sentence carries the full name of the page it
    // stands for.
    EXPECT_EQ(_gate.instruction(QStringLiteral("status")), "Enter the operator PIN to open the service status page.");
    EXPECT_EQ(_gate.instruction(QStringLiteral("config")), "Enter the operator PIN to open the configuration page.");
}

}  // namespace
}  // namespace zelbo
