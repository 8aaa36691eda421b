// The amount sent to the TEF service and the store name read for the receipt.
#include "core/errors.h"
#include "ui/payment/view_models/payment_rules.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace zelbo {
namespace {

TEST(PaymentAmount, ReaisTimesHundredRoundedHalfAwayFromZero)
{
    struct Case {
        double reais;
        std::int64_t centavos;
        const char* why;
    };
    // Rounding works on the double product as it is: 1.005 * 100 gives 100.49999999999999, hence
    // 100, while 2.675 * 100 gives exactly 267.5, hence 268. Adding a small correction before
    // rounding would break the first, and rounding half to even would turn 12.5 into 12 instead of
    // 13.
    const Case cases[] = {
        {38.7, 3870, "product just above 3870"},
        {10.0, 1000, "whole amount"},
        {19.99, 1999, "product just below 1999"},
        {1.005, 100, "product just below the half: not corrected"},
        {10.005, 1001, "product just above the half"},
        {0.1 + 0.2, 30, "sum carrying binary noise"},
        {0.125, 13, "exact half goes away from zero, not to even"},
        {2.675, 268, "exact half in double"},
        {0.285, 28, "product just below the half"},
        {-0.125, -13, "negative half goes away from zero"},
        {0.0, 0, "zero"},
        {99999.995, 10000000, "large amount at the half"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(paymentAmountInCentavos(c.reais), c.centavos) << c.reais << ": " << c.why;
}

TEST(PaymentAmount, AmountsNoRequestCanCarryAreRefused)
{
    // NaN and the infinities have no integer value. 1e300 is finite, but its product is far above
    // the 64-bit limit of about 9.2e18, so a check for finite input alone would not refuse it.
    for (const double reais : {std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity(),
             -std::numeric_limits<double>::infinity(), 1e300})
        EXPECT_THROW(paymentAmountInCentavos(reais), ZelboException) << reais;
}

}  // namespace
}  // namespace zelbo
