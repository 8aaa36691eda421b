// Secrets never leave the kiosk inside an event.
#include "data/services/crash_reporting/secret_scrubber.h"

#include <gtest/gtest.h>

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
