// The kiosk's voice itself: a machine that cannot speak says so once and stays silent, and the
// volume moves in bounded steps.
#include "data/services/speech/recording_speech.h"
#include "data/services/speech/speech.h"
#include "support/log_capture.h"

#include <gtest/gtest.h>

#include <QTest>

namespace zelbo {
namespace {

std::size_t speechLines(const test::LogCapture& log)
{
    std::size_t count = 0;
    for (const std::string& line : log.lines())
        count += line.rfind("Speech: ", 0) == 0;
    return count;
}

TEST(Speech, WithoutAnEngineOneLineIsLoggedAndNothingElseHappens)
{
    test::LogCapture log;
    std::shared_ptr<Speech> speech = makeSystemSpeech(QStringLiteral("no-such-engine"));
    speech->say(QStringLiteral("Bem-vindo"), QStringLiteral("pt"));
    speech->say(QStringLiteral("Welcome"), QStringLiteral("en"));
    speech->louder();
    speech->stop();
    speech->say(QStringLiteral("Bienvenido"), QStringLiteral("es"));
    // The engine is set up on the voice's own thread: its line comes when it has tried.
    EXPECT_TRUE(QTest::qWaitFor([&] { return speechLines(log) >= 1; }, 10000));
    QTest::qWait(100);
    EXPECT_EQ(speechLines(log), 1u);
    ASSERT_FALSE(log.lines().empty());
    EXPECT_NE(log.lines().front().find("audio guidance stays silent"), std::string::npos) << log.lines().front();
}

TEST(Speech, TheEngineNamedNoneIsSilentAndSaysSoOnce)
{
    test::LogCapture log;
    std::shared_ptr<Speech> speech = makeSystemSpeech(QString::fromLatin1(noSpeechEngine));
    speech->say(QStringLiteral("Bem-vindo"), QStringLiteral("pt"));
    speech->say(QStringLiteral("Welcome"), QStringLiteral("en"));
    EXPECT_EQ(speechLines(log), 1u);
    ASSERT_FALSE(log.lines().empty());
    EXPECT_NE(log.lines().front().find("turned off"), std::string::npos) << log.lines().front();
}

TEST(Speech, VolumeMovesInStepsBetweenTheEnds)
{
    RecordingSpeech speech;
    EXPECT_EQ(speech.level(), Speech::defaultLevel);
    for (int i = 0; i < 20; ++i)
        speech.louder();
    EXPECT_EQ(speech.level(), Speech::maxLevel);
    EXPECT_DOUBLE_EQ(speech.volume(), 1.0);
    for (int i = 0; i < 20; ++i)
        speech.quieter();
    EXPECT_EQ(speech.level(), Speech::minLevel);
    EXPECT_DOUBLE_EQ(speech.volume(), 0.1);
    EXPECT_EQ(speech.louder(), Speech::minLevel + 1);
}

}  // namespace
}  // namespace zelbo
