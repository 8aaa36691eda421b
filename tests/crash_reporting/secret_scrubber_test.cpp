// Secrets never leave the kiosk inside an event.
#include "data/services/crash_reporting/secret_scrubber.h"

#include <gtest/gtest.h>

#include <random>
#include <regex>
#include <string>

namespace zelbo {
namespace {

TEST(SecretScrubberTest, FiltersKnownValuesAndSecretLookingFields)
{
    SecretScrubber scrubber;
    scrubber.addSecret(QStringLiteral("sk_live_ABCDEF"));
    scrubber.addSecret(QStringLiteral("minio/secret+key"));
    scrubber.addSecret(QStringLiteral("abc"));  // too short to filter safely

    const struct {
        const char* in;
        const char* out;
    } cases[] = {
        {"plain text stays", "plain text stays"},
        {"key sk_live_ABCDEF leaked", "key [Filtered] leaked"},
        {"signed with minio/secret+key and minio%2Fsecret%2Bkey", "signed with [Filtered] and [Filtered]"},
        {"args: kiosk --api-key=xyz123 --lang=pt", "args: kiosk --api-key=[Filtered] --lang=pt"},
        {"--api-key=sk_live_ABCDEF", "--api-key=[Filtered]"},
        {"{\"api_key\":\"k-1\",\"store_id\":\"s1\"}", "{\"api_key\":\"[Filtered]\",\"store_id\":\"s1\"}"},
        {"minio_secret_key: hunter22, next", "minio_secret_key: [Filtered], next"},
        {"X-API-Key: 9f8e7d", "X-API-Key: [Filtered]"},
        {"Authorization: Bearer eyJhbGciOi", "Authorization: Bearer [Filtered]"},
        {"password=p4ss&user=u", "password=[Filtered]&user=u"},
        {"the abc of it", "the abc of it"},
        {"key not found: 42", "key not found: 42"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.in);
        EXPECT_EQ(scrubber.scrub(std::string(c.in)), c.out);
    }
}

// The filter once was this regular expression; its backtracking overflowed the stack on long lines.
// The single-pass scan must filter exactly what it did, on texts short enough for it.
TEST(SecretScrubberTest, FiltersWhatTheFormerPatternFilteredOnRandomTexts)
{
    const std::regex former(
        R"(((?:authorization)["']?\s*[:=]\s*["']?(?:bearer\s+|basic\s+)?|[-\w.]*(?:key|secret|token|password|passwd|credential)[-\w.]*["']?\s*[:=]\s*["']?))"
        R"(([^\s"',;&}\[\]][^\s"',;&}\]]*))",
        std::regex::icase | std::regex::ECMAScript);
    const char* pieces[] = {"key", "KEY", "api", "_", "-", ".", "secret", "Token", "passwd", "password", "credential",
                            "authorization", "Authorization", "x", "9", " ", "  ", "\t", ":", "=", "\"", "'", ",",
                            ";", "&", "}", "]", "[", "{", "Bearer", "bearer ", "Basic ", "basic", "/", "é", "%2F"};
    std::mt19937 random(20261217);
    std::uniform_int_distribution<std::size_t> piece(0, std::size(pieces) - 1);
    std::uniform_int_distribution<int> length(0, 14);
    SecretScrubber scrubber;
    for (int i = 0; i < 20000; ++i) {
        std::string text;
        for (int n = length(random); n > 0; --n)
            text += pieces[piece(random)];
        const std::string expected = std::regex_replace(text, former, std::string("$1[Filtered]"));
        ASSERT_EQ(scrubber.scrub(text), expected) << "text: " << text;
    }
}

// Outside text reaches log lines (ids of catalogue events, server messages): a line of a megabyte
// is filtered in one pass, however it is shaped.
TEST(SecretScrubberTest, LinesOfAMegabyteAreFilteredWhole)
{
    SecretScrubber scrubber;
    const std::string value(1 << 20, 'v');
    EXPECT_EQ(scrubber.scrub("password=" + value + " next"), "password=[Filtered] next");
    const std::string name(1 << 20, 'k');
    EXPECT_EQ(scrubber.scrub(name + "ey: x"), name + "ey: [Filtered]");
    std::string fields;
    while (fields.size() < (1u << 20))
        fields += "token=a&b=c;";
    const std::string scrubbed = scrubber.scrub(fields);
    EXPECT_EQ(scrubbed.find("token=a"), std::string::npos);
    EXPECT_NE(scrubbed.find("token=[Filtered]&b=c;"), std::string::npos);
    const std::string plain(1 << 20, ' ');
    EXPECT_EQ(scrubber.scrub(plain), plain);
}

TEST(SecretScrubberTest, JsonFramesKeepSymbolNamesButLoseKnownValues)
{
    SecretScrubber scrubber;
    scrubber.addSecret(QStringLiteral("sk_live_ABCDEF"));
    nlohmann::json event = {
        {"message", {{"formatted", "start --api-key=zz9"}}},
        {"breadcrumbs", {{"values", {{{"message", "token=t0k3n"}}}}}},
        {"exception",
         {{"values",
           {{{"value", "sk_live_ABCDEF refused"},
             {"stacktrace",
              {{"frames",
                {{{"function", "zelbo::ApiKey::operator=(zelbo::ApiKey const&)"}},
                 {{"function", "check(sk_live_ABCDEF)"}}}}}}}}}}},
    };
    scrubber.scrubJson(event);
    EXPECT_EQ(event["message"]["formatted"], "start --api-key=[Filtered]");
    EXPECT_EQ(event["breadcrumbs"]["values"][0]["message"], "token=[Filtered]");
    const auto& value = event["exception"]["values"][0];
    EXPECT_EQ(value["value"], "[Filtered] refused");
    EXPECT_EQ(value["stacktrace"]["frames"][0]["function"], "zelbo::ApiKey::operator=(zelbo::ApiKey const&)");
    EXPECT_EQ(value["stacktrace"]["frames"][1]["function"], "check([Filtered])");
}

}  // namespace
}  // namespace zelbo
