#include "app/local_flags.h"

#include "core/log.h"
#include "ui/payment/view_models/payment_effects.h"
#include "utils/local_config.h"

namespace zelbo {

void applyLocalFlags(const QStringList& args, const QProcessEnvironment& environment)
{
    const QString flag = QString::fromLatin1(paymentSimulationFlag);
    std::optional<bool> simulation;
    const QString variable = QStringLiteral("ZELBO_SHOW_PAYMENT_SIMULATION");
    if (environment.contains(variable)) {
        const QString value = environment.value(variable).trimmed().toLower();
        if (value == QLatin1String("1") || value == QLatin1String("true"))
            simulation = true;
        else if (value == QLatin1String("0") || value == QLatin1String("false") || value.isEmpty())
            simulation = false;
        else
            log::line(QStringLiteral("⚠️  ") + variable + QStringLiteral(" ignored: expected 1, true, 0 or false"));
    }
    if (args.contains(QStringLiteral("--show-payment-simulation")))
        simulation = true;  // the command line wins
    if (!simulation)
        return;
    setLocalConfigValue(flag, *simulation);
    if (*simulation)
        log::line(QStringLiteral("⚠️  Payment simulation on: payments are simulated, nothing is charged, recorded or printed"));
}

}  // namespace zelbo
