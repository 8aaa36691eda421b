/*
 * Settles the TEF service's address and key, asking the command line first, then the environment,
 * then a built-in fallback.
 */
#include "data/services/tef/tef_settings.h"

#include <optional>

namespace zelbo {
namespace {

// The first argument with the prefix decides, even when empty: "--tef-url=" followed by
// "--tef-url=localhost:9000" yields nothing, and the environment is used.
std::optional<QString> argumentValue(const QStringList& arguments, const QString& prefix)
{
    for (const QString& argument : arguments) {
        if (argument.startsWith(prefix)) {
            const QString value = argument.mid(prefix.size());
            if (value.isEmpty())
                return std::nullopt;
            return value;
        }
    }
    return std::nullopt;
}

std::optional<QString> environmentValue(const QProcessEnvironment& environment, const QString& name)
{
    // An unset variable and an empty one both read as an empty string here.
    const QString value = environment.value(name);
    if (value.isEmpty())
        return std::nullopt;
    return value;
}

QUrl toServiceUrl(QString text)
{
    text = text.trimmed();
    // Without a scheme, QUrl would take the "localhost" of "localhost:9000" for one. Strict mode
    // makes a malformed address an invalid URL instead of a silently corrected one.
    if (!text.contains(QLatin1String("://")))
        text.prepend(QLatin1String("http://"));
    return QUrl(text, QUrl::StrictMode);
}

}  // namespace

TefSettings tefSettingsFrom(const QStringList& arguments, const QProcessEnvironment& environment)
{
    const QString url = argumentValue(arguments, QStringLiteral("--tef-url="))
                            .value_or(environmentValue(environment, QStringLiteral("ZELBO_TEF_URL"))
                                          .value_or(QString::fromLatin1(defaultTefUrl)));
    const QString apiKey = argumentValue(arguments, QStringLiteral("--tef-api-key="))
                               .value_or(environmentValue(environment, QStringLiteral("ZELBO_TEF_API_KEY"))
                                             .value_or(QString()));
    return TefSettings{toServiceUrl(url), apiKey};
}

}  // namespace zelbo
