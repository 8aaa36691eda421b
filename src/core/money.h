#pragma once
// Money as shown to customers: "R$ " and the amount in reais with two decimals, the same in every language.

#include <QString>

namespace zelbo {

// The amount with exactly two decimals, a full stop and no thousands separator (1234.5 -> "1234.50").
// An amount exactly halfway between two cents rounds away from zero (2.125 -> "2.13").
QString formatAmount(double reais);

// "R$ " followed by formatAmount(reais).
QString formatMoney(double reais);

}  // namespace zelbo
