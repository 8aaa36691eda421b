#include "core/money.h"

#include <cmath>

namespace zelbo {

QString formatAmount(double reais)
{
    double value = reais;
    // Only multiples of 1/8 can sit exactly halfway between two cents (x.125, x.375, ...); the
    // formatter rounds those to even, while a customer expects the half cent to go up.
    const double eighths = std::fabs(value) * 8.0;
    if (std::isfinite(eighths) && eighths < 9007199254740992.0 && eighths == std::floor(eighths)
        && std::fmod(eighths, 2.0) == 1.0) {
        value += std::copysign(0.0001, value);
    }
    return QString::number(value, 'f', 2);
}

QString formatMoney(double reais)
{
    return QStringLiteral("R$ ") + formatAmount(reais);
}

}  // namespace zelbo
