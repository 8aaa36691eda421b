#pragma once
// Installation settings of the TEF service: where it listens and the key it expects.

#include <QProcessEnvironment>
#include <QString>
#include <QStringList>
#include <QUrl>

namespace zelbo {

// The TEF service's address and API key, fixed for the run of the program.
struct TefSettings {
    QUrl baseUrl;
    QString apiKey;  // a secret: never log it

    bool operator==(const TefSettings&) const = default;
};

// The address used when no setting names one: the service on this machine, on its usual port.
inline constexpr const char* defaultTefUrl = "http://localhost:8080";

// Reads ZELBO_TEF_URL and ZELBO_TEF_API_KEY from the environment; "--tef-url=" and "--tef-api-key="
// in the arguments override them (the first of each wins, an empty value counts as absent). An
// address without a scheme gets "http://".
TefSettings tefSettingsFrom(const QStringList& arguments,
    const QProcessEnvironment& environment = QProcessEnvironment::systemEnvironment());

}  // namespace zelbo
