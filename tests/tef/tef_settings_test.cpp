// Where the TEF address and key come from: environment, overridden by the command line.
#include "data/services/tef/tef_settings.h"

#include <gtest/gtest.h>

#include <ostream>

namespace zelbo {
namespace {

// One row of the table: the two sources going in and the address and key that must come out. An
// entry that is left out of a source and one that is there but empty are separate cases.
struct SettingsCase {
    const char* name;
    QStringList arguments;
    QStringList environment;  // NAME=value
    const char* url;
    const char* apiKey;
};

// Names the case in test output instead of dumping its bytes.
void PrintTo(const SettingsCase& c, std::ostream* out)
{
    *out << c.name;
}

class TefSettingsSources : public testing::TestWithParam<SettingsCase> {};

TEST_P(TefSettingsSources, Resolve)
{
    const SettingsCase& c = GetParam();
    // Starts empty and receives only the case's entries, so variables set on the machine running
    // the tests cannot change the outcome.
    QProcessEnvironment environment;
    // Splits at the first equals sign only: section 0 to 0 is the name, and section 1 onwards is
    // the rest with any later signs kept. "A=b=c" gives the name "A" and the value "b=c".
    for (const QString& entry : c.environment)
        environment.insert(entry.section(QLatin1Char('='), 0, 0), entry.section(QLatin1Char('='), 1));
    const TefSettings settings = tefSettingsFrom(c.arguments, environment);
    EXPECT_EQ(settings.baseUrl, QUrl(QString::fromLatin1(c.url)));
    EXPECT_EQ(settings.apiKey, QString::fromLatin1(c.apiKey));
}

// Each setting is resolved by itself: a non-empty argument, then a non-empty variable, then the
// default. When an argument is repeated, 11111 before 22222, the first one counts. The address
// without a scheme needs care because QUrl would take the "tef-server" in "tef-server:8080" for
// the scheme.
INSTANTIATE_TEST_SUITE_P(Cases, TefSettingsSources,
    testing::Values(
        SettingsCase{"NothingSetUsesLocalServiceWithoutKey", {"zelbo-kiosk"}, {}, "http://localhost:8080", ""},
        SettingsCase{"EnvironmentOnly", {},
            {"ZELBO_TEF_URL=http://10.0.0.5:8080", "ZELBO_TEF_API_KEY=12345"}, "http://10.0.0.5:8080", "12345"},
        SettingsCase{"ArgumentsOverrideEnvironment",
            {"zelbo-kiosk", "--tef-url=http://192.168.1.20:8080", "--tef-api-key=99999"},
            {"ZELBO_TEF_URL=http://10.0.0.5:8080", "ZELBO_TEF_API_KEY=12345"}, "http://192.168.1.20:8080", "99999"},
        SettingsCase{"FirstArgumentWins", {"--tef-api-key=11111", "--tef-api-key=22222"}, {},
            "http://localhost:8080", "11111"},
        SettingsCase{"EmptyArgumentFallsBackToEnvironment", {"--tef-url=", "--tef-api-key="},
            {"ZELBO_TEF_URL=http://10.0.0.5:8080", "ZELBO_TEF_API_KEY=12345"}, "http://10.0.0.5:8080", "12345"},
        SettingsCase{"EmptyEnvironmentCountsAsUnset", {}, {"ZELBO_TEF_URL=", "ZELBO_TEF_API_KEY="},
            "http://localhost:8080", ""},
        SettingsCase{"AddressWithoutSchemeGetsHttp", {"--tef-url=tef-server:8080"}, {}, "http://tef-server:8080", ""},
        SettingsCase{"KeyKeepsEqualsSigns", {"--tef-api-key=a=b"}, {}, "http://localhost:8080", "a=b"}),
    [](const testing::TestParamInfo<SettingsCase>& caseInfo) { return std::string(caseInfo.param.name); });

}  // namespace
}  // namespace zelbo
