/*
 * Resolves two start-up settings from the command line and the environment and stores them with
 * setLocalConfigValue. Idle seconds come from idleResetSecondsFrom, which has parseIdleSeconds
 * check each candidate; the payment simulation choice is worked out in applyLocalFlags itself. For
 * both, a usable argument beats the variable, and with no usable value from either nothing is
 * stored.
 */
#include "app/local_flags.h"

#include "core/log.h"
#include "ui/app/idle_reset_view_model.h"
#include "ui/payment/view_models/payment_effects.h"
#include "utils/local_config.h"

namespace zelbo {

namespace {

constexpr int maxIdleResetSeconds = 24 * 60 * 60;

// A whole number of seconds within range, or nothing with a log line naming `source`.
std::optional<int> parseIdleSeconds(const QString& source, const QString& text)
{
    bool ok = false;
    // toInt clears ok for empty text, fractions and numbers too big for int, so "1.5" is refused
    // while " 90 " passes once trimmed.
    const int seconds = text.trimmed().toInt(&ok);
    if (ok && seconds >= 0 && seconds <= maxIdleResetSeconds)
        return seconds;
    log::line(QStringLiteral("⚠️  ") + source + QStringLiteral(" ignored: expected whole seconds from 0 (off) to ")
              + QString::number(maxIdleResetSeconds) + QStringLiteral(", got \"") + text + QStringLiteral("\""));
    return std::nullopt;
}

}  // namespace

std::optional<int> idleResetSecondsFrom(const QStringList& args, const QProcessEnvironment& environment)
{
    const QString option = QStringLiteral("--idle-reset-seconds=");
    for (const QString& arg : args) {
        if (!arg.startsWith(option))
            continue;
        if (auto seconds = parseIdleSeconds(QStringLiteral("--idle-reset-seconds"), arg.mid(option.size())))
            return seconds;
        // A refused argument falls back to the environment variable, not to a later argument:
        // given "x" and then "30", the 30 is not read.
        break;  // the first such argument counts
    }
    const QString variable = QStringLiteral("ZELBO_IDLE_RESET_SECONDS");
    if (!environment.contains(variable) || environment.value(variable).trimmed().isEmpty())
        return std::nullopt;
    return parseIdleSeconds(variable, environment.value(variable));
}

void applyLocalFlags(const QStringList& args, const QProcessEnvironment& environment)
{
    if (const auto idleSeconds = idleResetSecondsFrom(args, environment)) {
        // Zero is stored as well, since it is a real choice (off) and differs from nullopt; only
        // the log line is skipped.
        setLocalConfigValue(QString::fromLatin1(idleResetFlag), *idleSeconds);
        if (*idleSeconds > 0)
            log::line(QStringLiteral("Idle reset on: back to the welcome page after ") + QString::number(*idleSeconds)
                      + QStringLiteral(" s without a touch (and a 20 s question)"));
    }

    const QString flag = QString::fromLatin1(paymentSimulationFlag);
    // Empty means no choice was made, which must stay distinct from false because false is written
    // to the configuration.
    std::optional<bool> simulation;
    const QString variable = QStringLiteral("ZELBO_SHOW_PAYMENT_SIMULATION");
    if (environment.contains(variable)) {
        // A variable that is set but blank counts as false here, whereas a blank idle variable
        // counts as unset.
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
