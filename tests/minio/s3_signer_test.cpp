// Request signing: the published Signature Version 4 vectors and the encoding of object names.
#include "data/services/minio/s3_signer.h"

#include <gtest/gtest.h>

#include <QUrl>
#include <QUrlQuery>

namespace zelbo {
namespace {

const S3Credentials kExampleKeys{QStringLiteral("AKIAIOSFODNN7EXAMPLE"),
                                 QStringLiteral("wJalrXUtnFEMI/K7MDENG/bPxRfiCYEXAMPLEKEY")};
const QDateTime kExampleTime = QDateTime(QDate(2013, 5, 24), QTime(0, 0), Qt::UTC);

struct PresignVector {
    const char* name;
    const char* host;
    const char* path;
    const char* signature;
};

void PrintTo(const PresignVector& c, std::ostream* os) { *os << c.name; }

class PublishedVectors : public testing::TestWithParam<PresignVector> {};

TEST_P(PublishedVectors, PresignedGetMatchesTheDocumentedUrl)
{
    const PresignVector& v = GetParam();
    const S3Signer signer(kExampleKeys, QStringLiteral("us-east-1"));
    const QString url = signer.presignGet(QStringLiteral("https"), QString::fromLatin1(v.host),
                                          QByteArray(v.path), 86400, kExampleTime);
    const QString expected = QStringLiteral("https://") + QString::fromLatin1(v.host) + QString::fromLatin1(v.path)
        + QStringLiteral("?X-Amz-Algorithm=AWS4-HMAC-SHA256"
                         "&X-Amz-Credential=AKIAIOSFODNN7EXAMPLE%2F20130524%2Fus-east-1%2Fs3%2Faws4_request"
                         "&X-Amz-Date=20130524T000000Z&X-Amz-Expires=86400&X-Amz-SignedHeaders=host"
                         "&X-Amz-Signature=")
        + QString::fromLatin1(v.signature);
    EXPECT_EQ(url, expected);
}

TEST_P(PublishedVectors, TimeZoneOfTheClockDoesNotMatter)
{
    const PresignVector& v = GetParam();
    const S3Signer signer(kExampleKeys, QStringLiteral("us-east-1"));
    // The same instant seen from São Paulo (the test process's zone) signs identically.
    const QString url = signer.presignGet(QStringLiteral("https"), QString::fromLatin1(v.host),
                                          QByteArray(v.path), 86400, kExampleTime.toLocalTime());
    EXPECT_TRUE(url.endsWith(QString::fromLatin1(v.signature))) << url.toStdString();
}

INSTANTIATE_TEST_SUITE_P(
    Sigv4, PublishedVectors,
    testing::Values(
        PresignVector{"VirtualHost", "examplebucket.s3.amazonaws.com", "/test.txt",
                      "aeeed9bbccd4d02ee5c0109b86d86835f995330da4c265957d157751f604d404"},
        PresignVector{"PathStyle", "s3.amazonaws.com", "/examplebucket/test.txt",
                      "733255ef022bec3f2a8701cd61d4b371f3f28c9f193a1f02279211d48d5193d7"}),
    [](const auto& p) { return std::string(p.param.name); });

TEST(S3Signer, SignatureDependsOnSecretRegionAndDay)
{
    const S3Signer reference(kExampleKeys, QStringLiteral("us-east-1"));
    const QByteArray base = reference.signature("text", kExampleTime);
    EXPECT_NE(S3Signer({kExampleKeys.accessKey, QStringLiteral("other")}, QStringLiteral("us-east-1"))
                  .signature("text", kExampleTime),
              base);
    EXPECT_NE(S3Signer(kExampleKeys, QStringLiteral("eu-west-1")).signature("text", kExampleTime), base);
    EXPECT_NE(reference.signature("text", kExampleTime.addDays(1)), base);
    EXPECT_EQ(base.size(), 64);
}

struct Encoding {
    const char* name;
    QString input;
    QByteArray path;
    QByteArray query;
};

void PrintTo(const Encoding& c, std::ostream* os) { *os << c.name; }

class ObjectNameEncoding : public testing::TestWithParam<Encoding> {};

TEST_P(ObjectNameEncoding, EncodesEverythingButUnreservedBytes)
{
    const Encoding& e = GetParam();
    EXPECT_EQ(S3Signer::encodePath(e.input), e.path);
    EXPECT_EQ(S3Signer::encodeQueryComponent(e.input), e.query);
}

INSTANTIATE_TEST_SUITE_P(
    Names, ObjectNameEncoding,
    testing::Values(
        Encoding{"Unreserved", QStringLiteral("AZaz09-_.~"), "AZaz09-_.~", "AZaz09-_.~"},
        Encoding{"Space", QStringLiteral("a b"), "a%20b", "a%20b"},
        Encoding{"Plus", QStringLiteral("a+b"), "a%2Bb", "a%2Bb"},
        Encoding{"QueryDelimiters", QStringLiteral("a?b&c=d#e"), "a%3Fb%26c%3Dd%23e",
                 "a%3Fb%26c%3Dd%23e"},
        Encoding{"PercentItself", QStringLiteral("100%"), "100%25", "100%25"},
        Encoding{"SubDelimiters", QStringLiteral("!$'()*,;:@"), "%21%24%27%28%29%2A%2C%3B%3A%40",
                 "%21%24%27%28%29%2A%2C%3B%3A%40"},
        Encoding{"Accents", QStringLiteral("pão"), "p%C3%A3o", "p%C3%A3o"},
        Encoding{"Emoji", QStringLiteral("🍔"), "%F0%9F%8D%94", "%F0%9F%8D%94"},
        Encoding{"SlashesKeptInPathOnly", QStringLiteral("/media//a.png"), "/media//a.png",
                 "%2Fmedia%2F%2Fa.png"},
        Encoding{"Backslash", QStringLiteral("a\\b"), "a%5Cb", "a%5Cb"}),
    [](const auto& p) { return std::string(p.param.name); });

TEST(S3Signer, PresignedUrlCannotBeExtendedByTheObjectName)
{
    const S3Signer signer(kExampleKeys, QStringLiteral("us-east-1"));
    const QString name = QStringLiteral("a.png?X-Amz-Expires=999999&x=1#frag");
    const QString url = signer.presignGet(QStringLiteral("http"), QStringLiteral("127.0.0.1:9000"),
                                          "/kiosk/" + S3Signer::encodePath(name), 3600, kExampleTime);
    const QUrl parsed(url);
    ASSERT_TRUE(parsed.isValid());
    EXPECT_EQ(parsed.path(QUrl::FullyDecoded), QStringLiteral("/kiosk/") + name);
    EXPECT_FALSE(parsed.hasFragment());
    QStringList keys;
    for (const auto& item : QUrlQuery(parsed).queryItems())
        keys.append(item.first);
    EXPECT_EQ(keys, QStringList({"X-Amz-Algorithm", "X-Amz-Credential", "X-Amz-Date",
                                 "X-Amz-Expires", "X-Amz-SignedHeaders", "X-Amz-Signature"}));
    EXPECT_EQ(QUrlQuery(parsed).queryItemValue(QStringLiteral("X-Amz-Expires")), QStringLiteral("3600"));
}

TEST(S3Signer, SignedRequestHeaders)
{
    const S3Signer signer(kExampleKeys, QStringLiteral("us-east-1"));
    const S3Headers headers = signer.signRequest("HEAD", QStringLiteral("127.0.0.1:9000"),
                                                 "/kiosk/__health_check__", {}, kExampleTime);
    QMap<QByteArray, QByteArray> byName;
    for (const auto& [name, value] : headers)
        byName.insert(name, value);
    EXPECT_EQ(byName.value("Host"), "127.0.0.1:9000");
    EXPECT_EQ(byName.value("x-amz-date"), "20130524T000000Z");
    const QByteArray auth = byName.value("Authorization");
    EXPECT_TRUE(auth.startsWith("AWS4-HMAC-SHA256 Credential=AKIAIOSFODNN7EXAMPLE/20130524/us-east-1/s3/"
                                "aws4_request, SignedHeaders=host;x-amz-content-sha256;x-amz-date, "
                                "Signature="))
        << auth.toStdString();
    EXPECT_FALSE(auth.contains("wJalrXUtnFEMI")) << "the secret never travels";
}

}  // namespace
}  // namespace zelbo
