#include "utils/local_config.h"

#include "support/log_capture.h"

#include <gtest/gtest.h>

using namespace zelbo;

TEST(LocalFlags, UnsetKeyYieldsNothingAndSetValueIsReplaced)
{
    EXPECT_FALSE(getConfigValue("never-set").has_value());
    EXPECT_FALSE(getConfigValueTyped<bool>("never-set").has_value());
    setLocalConfigValue("flag", true);
    setLocalConfigValue("flag", false);
    ASSERT_TRUE(getConfigValueTyped<bool>("flag").has_value());
    EXPECT_FALSE(*getConfigValueTyped<bool>("flag"));
}

TEST(LocalFlags, ValueOfAnotherTypeLogsTheErrorLineAndYieldsNothing)
{
    test::LogCapture capture;
    setLocalConfigValue("show-payment-simulation", std::string("yes"));
    EXPECT_FALSE(getConfigValueTyped<bool>("show-payment-simulation").has_value());
    ASSERT_EQ(capture.lines().size(), 1u);
    EXPECT_EQ(capture.lines()[0].rfind("Error trying to get config for key show-payment-simulation: ", 0), 0u);
}
