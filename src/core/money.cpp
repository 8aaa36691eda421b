#include "core/money.h"

namespace zelbo {

QString formatAmount(double reais)
{
    // QString::number ignores the process locale and rounds an exact half cent away from zero;
    // printf-style formatting would do neither (it follows LC_NUMERIC and rounds 2.125 to 2.12).
    return QString::number(reais, 'f', 2);
}

QString formatMoney(double reais)
{
    return QStringLiteral("R$ ") + formatAmount(reais);
}

}  // namespace zelbo
