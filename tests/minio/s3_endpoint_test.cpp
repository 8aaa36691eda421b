// The object-store endpoint text of the configuration: parsing, defaults and refusals.
#include "core/errors.h"
#include "data/services/minio/minio_service.h"
#include "data/services/minio/s3_endpoint.h"
#include "support/log_capture.h"

#include <gtest/gtest.h>

namespace zelbo {
namespace {

struct Accepted {
    const char* name;
    QString endpoint;
    bool useSSL;
    QString host;
    int port;
    QString hostHeader;
    QString scheme;
};

void PrintTo(const Accepted& c, std::ostream* os) { *os << c.name; }

class EndpointAccepted : public testing::TestWithParam<Accepted> {};

TEST_P(EndpointAccepted, GivesHostPortAndScheme)
{
    const Accepted& c = GetParam();
    const ParsedEndpoint parsed = parseEndpoint(c.endpoint);
    const S3Endpoint endpoint(parsed.host, parsed.port, c.useSSL);
    EXPECT_EQ(endpoint.host(), c.host);
    EXPECT_EQ(endpoint.port(), c.port);
    EXPECT_EQ(endpoint.hostHeader(), c.hostHeader);
    EXPECT_EQ(endpoint.scheme(), c.scheme);
}

INSTANTIATE_TEST_SUITE_P(
    Endpoints, EndpointAccepted,
    testing::Values(
        // The scheme written in the endpoint never decides TLS: only the flag does.
        Accepted{"HttpsPrefixWithoutSsl", "https://minio.example.com:9000", false,
                 "minio.example.com", 9000, "minio.example.com:9000", "http"},
        Accepted{"HttpPrefixWithSsl", "http://minio.example.com", true, "minio.example.com", 443,
                 "minio.example.com", "https"},
        Accepted{"NoPortWithoutSsl", "minio.example.com", false, "minio.example.com", 80,
                 "minio.example.com", "http"},
        Accepted{"LettersForPortWithSsl", "minio.example.com:abc", true, "minio.example.com", 443,
                 "minio.example.com", "https"},
        Accepted{"LettersForPortWithoutSsl", "minio.example.com:abc", false, "minio.example.com",
                 80, "minio.example.com", "http"},
        Accepted{"EmptyPort", "minio.example.com:", false, "minio.example.com", 80,
                 "minio.example.com", "http"},
        Accepted{"ExtraPiecesIgnored", "minio:9000:/path", false, "minio", 9000, "minio:9000", "http"},
        Accepted{"DefaultPortWrittenOut", "minio.example.com:443", true, "minio.example.com", 443,
                 "minio.example.com", "https"},
        Accepted{"Ipv4", "http://10.0.0.5:9000", false, "10.0.0.5", 9000, "10.0.0.5:9000", "http"},
        Accepted{"PortZero", "minio:0", false, "minio", 0, "minio:0", "http"},
        Accepted{"HighestPort", "minio:65535", true, "minio", 65535, "minio:65535", "https"},
        Accepted{"SignedPort", "minio:+9000", false, "minio", 9000, "minio:9000", "http"},
        // URL parsers lower-case the host; the signed Host header must say the same.
        Accepted{"UpperCaseHost", "MinIO.Example.COM:9000", false, "minio.example.com", 9000,
                 "minio.example.com:9000", "http"},
        Accepted{"Localhost", "localhost:9000", false, "localhost", 9000, "localhost:9000", "http"}),
    [](const auto& p) { return std::string(p.param.name); });

struct Refused {
    const char* name;
    QString endpoint;
};

void PrintTo(const Refused& c, std::ostream* os) { *os << c.name; }

class EndpointRefused : public testing::TestWithParam<Refused> {};

TEST_P(EndpointRefused, ThrowsOurOwnError)
{
    const ParsedEndpoint parsed = parseEndpoint(GetParam().endpoint);
    EXPECT_THROW(S3Endpoint(parsed.host, parsed.port, false), ZelboException);
}

INSTANTIATE_TEST_SUITE_P(
    Endpoints, EndpointRefused,
    testing::Values(Refused{"Empty", ""}, Refused{"OnlyScheme", "https://"},
                    Refused{"EmptyHostWithPort", "http://:9000"},
                    Refused{"Space", "minio server:9000"}, Refused{"Underscore", "minio_server"},
                    Refused{"LeadingHyphen", "-minio.example.com"},
                    Refused{"EmptyLabel", "minio..example.com"},
                    Refused{"TrailingDot", "minio.example.com."},
                    Refused{"BrokenIpv4", "999.1.1.1"}, Refused{"ShortIpv4", "10.0.0"},
                    Refused{"NumberAlone", "12345"},
                    Refused{"PathAfterHost", "minio.example.com/bucket"},
                    Refused{"Ipv6Literal", "[::1]:9000"},
                    Refused{"LabelTooLong", QString(64, u'a') + ".com"},
                    Refused{"PortTooHigh", "minio:65536"}, Refused{"NegativePort", "minio:-1"},
                    Refused{"HugePort", "minio:99999999999999999999"}),
    [](const auto& p) { return std::string(p.param.name); });

MinioSettings completeSettings()
{
    return {QStringLiteral("minio.example.com:9000"), QStringLiteral("access"),
            QStringLiteral("secret"), QStringLiteral("kiosk"), true};
}

TEST(CreateMinioService, NothingWithoutConfiguration)
{
    test::LogCapture log;
    EXPECT_EQ(createMinioService(std::nullopt), nullptr);
    EXPECT_EQ(log.lines(), std::vector<std::string>{"MinIO not available: Zelbo not configured"});
}

TEST(CreateMinioService, NothingWhenAnyTextIsAbsent)
{
    using Field = std::optional<QString> MinioSettings::*;
    for (const Field field : {&MinioSettings::minioEndpoint, &MinioSettings::minioAccessKey,
                              &MinioSettings::minioSecretKey, &MinioSettings::minioBucket}) {
        test::LogCapture log;
        MinioSettings settings = completeSettings();
        settings.*field = std::nullopt;
        EXPECT_EQ(createMinioService(settings), nullptr);
        EXPECT_EQ(log.lines(), std::vector<std::string>{"MinIO not available: Missing configuration"});
    }
}

TEST(CreateMinioService, EmptyTextsStillGiveAService)
{
    MinioSettings settings = completeSettings();
    settings.minioBucket = QString();
    settings.minioAccessKey = QString();
    settings.minioSecretKey = QString();
    const auto service = createMinioService(settings);
    ASSERT_NE(service, nullptr);
    EXPECT_EQ(service->bucket(), QString());
    EXPECT_EQ(service->client().endpoint().hostHeader(), QStringLiteral("minio.example.com:9000"));
    EXPECT_TRUE(service->client().endpoint().useSSL());
}

TEST(CreateMinioService, BadEndpointIsAnErrorThatNamesNoSecret)
{
    MinioSettings settings = completeSettings();
    settings.minioEndpoint = QStringLiteral("bad host:9000");
    settings.minioSecretKey = QStringLiteral("s3cr3t-value");
    try {
        createMinioService(settings);
        FAIL() << "a bad host must be refused";
    } catch (const ZelboException& error) {
        EXPECT_EQ(std::string(error.what()), "Invalid endpoint host: \"bad host\"");
    }
}

}  // namespace
}  // namespace zelbo
