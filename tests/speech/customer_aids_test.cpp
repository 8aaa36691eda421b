// One customer's aids: the time multiplier follows them, and the next customer finds them off.
#include "ui/app/customer_aids.h"

#include <gtest/gtest.h>

#include <QSignalSpy>

namespace zelbo {
namespace {

TEST(CustomerAids, EitherAidTriplesTheTimesAndTheNextCustomerFindsBothOff)
{
    CustomerAids aids;
    QSignalSpy multiplier(&aids, &CustomerAids::timeMultiplierChanged);
    QSignalSpy audio(&aids, &CustomerAids::audioGuidanceChanged);
    EXPECT_EQ(aids.timeMultiplier(), 1);

    aids.setAudioGuidance(true);
    EXPECT_EQ(aids.timeMultiplier(), CustomerAids::slowerTimes);
    aids.setLargerText(true);
    // Still three times, not nine: the multiplier did not change again.
    EXPECT_EQ(aids.timeMultiplier(), CustomerAids::slowerTimes);
    EXPECT_EQ(multiplier.count(), 1);
    aids.setAudioGuidance(true);
    EXPECT_EQ(audio.count(), 1);

    aids.setAudioGuidance(false);
    EXPECT_EQ(aids.timeMultiplier(), CustomerAids::slowerTimes);
    aids.setAudioGuidance(true);

    aids.endForNextCustomer();
    EXPECT_FALSE(aids.audioGuidance());
    EXPECT_FALSE(aids.largerText());
    EXPECT_EQ(aids.timeMultiplier(), 1);
    EXPECT_EQ(multiplier.count(), 2);
    EXPECT_EQ(audio.count(), 4);
}

}  // namespace
}  // namespace zelbo
