// The idle reset inside the real shell: the question with its accessible names, "Continuar", and
// the way back to the welcome page in Portuguese when nobody answers. Time moves on fake timers.
#include "images/config_database.h"
#include "support/fake_timers.h"
#include "ui/app/idle_reset_view_model.h"
#include "ui/shell_harness.h"
#include "utils/local_config.h"

#include <gtest/gtest.h>

#include <chrono>

namespace zelbo {
namespace {

using namespace std::chrono_literals;
using test::ShellHarness;

class IdleResetScreen : public testing::Test {
protected:
    void SetUp() override
    {
        // A short wait; the shell's idle reset reads it when it is made.
        setLocalConfigValue(QString::fromLatin1(idleResetFlag), 1);
        _database.attach(_container);
        ASSERT_TRUE(_shell.start());
    }
    void TearDown() override { setLocalConfigValue(QString::fromLatin1(idleResetFlag), 0); }

    void openMenu()
    {
        ASSERT_TRUE(_shell.click(QStringLiteral("startOrderButton")));
        ASSERT_TRUE(_shell.waitForPage(QStringLiteral("productListScreen")));
    }
    bool dialogShown() { return test::isShown(_shell.find(QStringLiteral("idleContinueButton"))); }
    bool accessibleNamed(const QString& name)
    {
        for (const test::AccessibleNode& node : _shell.accessibleNodes())
            if (node.name == name)
                return true;
        return false;
    }

    std::shared_ptr<test::FakeTimers> _timers = std::make_shared<test::FakeTimers>();
    ProviderContainer _container{_timers};
    test::ConfigDatabase _database;
    ShellHarness _shell{_container};
};

TEST_F(IdleResetScreen, QuestionShowsWithItsNamesAndContinuarClosesIt)
{
    // Nothing on the welcome page.
    _timers->advance(1h);
    EXPECT_FALSE(dialogShown());

    openMenu();
    _timers->advance(1s);
    ASSERT_TRUE(_shell.waitForItem(QStringLiteral("idleContinueButton")));
    EXPECT_TRUE(_shell.waitForText(QStringLiteral("Ainda está aí?")));
    EXPECT_TRUE(_shell.waitForText(QStringLiteral("20")));
    EXPECT_TRUE(ShellHarness::waitUntil([&] {
        return accessibleNamed(QStringLiteral("Ainda está aí?")) && accessibleNamed(QStringLiteral("Continuar"))
               && accessibleNamed(QStringLiteral("20"));
    }));
    _timers->advance(3s);
    EXPECT_TRUE(_shell.waitForText(QStringLiteral("17")));

    ASSERT_TRUE(_shell.click(QStringLiteral("idleContinueButton")));
    EXPECT_TRUE(_shell.waitForTextGone(QStringLiteral("Ainda está aí?")));
    EXPECT_TRUE(ShellHarness::waitUntil([&] { return !dialogShown(); }));
    // The wait starts again: the page stays until the next question's countdown runs out.
    _timers->advance(900ms);
    EXPECT_FALSE(dialogShown());
    EXPECT_EQ(_shell.currentPage(), QStringLiteral("productListScreen"));
    _timers->advance(100ms);
    EXPECT_TRUE(_shell.waitForText(QStringLiteral("Ainda está aí?")));
}

TEST_F(IdleResetScreen, NobodyAnswersBackToTheWelcomePageInPortuguese)
{
    ASSERT_TRUE(_shell.click(QStringLiteral("languageButton_en")));
    openMenu();
    _timers->advance(1s);
    EXPECT_TRUE(_shell.waitForText(QStringLiteral("Are you still there?")));
    EXPECT_TRUE(_shell.waitForText(QStringLiteral("Continue")));

    _timers->advance(20s);
    ASSERT_TRUE(_shell.waitForPage(QStringLiteral("welcomePage")));
    EXPECT_EQ(_shell.depth(), 1);
    EXPECT_TRUE(_shell.waitForText(QStringLiteral("Bem-vindo")));
    EXPECT_TRUE(ShellHarness::waitUntil([&] { return !dialogShown(); }));
    // Held on the welcome page.
    _timers->advance(1h);
    EXPECT_FALSE(dialogShown());
}

}  // namespace
}  // namespace zelbo
