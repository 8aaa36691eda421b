// DSN parsing and the installation settings that carry it.
#include "data/services/crash_reporting/crash_reporter_options.h"
#include "data/services/crash_reporting/sentry_dsn.h"

#include <gtest/gtest.h>

#include <QtGlobal>

namespace zelbo {
namespace {

struct AcceptedDsn {
    const char* dsn;
    const char* envelopeUrl;
};

TEST(SentryDsnTest, AcceptedFormsGiveTheEnvelopeEndpoint)
{
    const AcceptedDsn cases[] = {
        {"https://0123456789abcdef0123456789abcdef@reports.example.com/42",
         "https://reports.example.com/api/42/envelope/"},
        {"http://0123456789ABCDEF0123456789ABCDEF@10.0.0.5:9000/7", "http://10.0.0.5:9000/api/7/envelope/"},
        {"https://0123456789abcdef0123456789abcdef@host.example/sentry/prefix/1234/",
         "https://host.example/sentry/prefix/api/1234/envelope/"},
        {"  https://0123456789abcdef0123456789abcdef@reports.example.com/42\n",
         "https://reports.example.com/api/42/envelope/"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.dsn);
        QString error;
        const auto dsn = SentryDsn::parse(QString::fromLatin1(c.dsn), &error);
        ASSERT_TRUE(dsn.has_value()) << error.toStdString();
        EXPECT_EQ(dsn->envelopeUrl().toString().toStdString(), c.envelopeUrl);
        // Parsing the canonical form again gives the same endpoint.
        EXPECT_EQ(SentryDsn::parse(dsn->toString())->envelopeUrl(), dsn->envelopeUrl());
    }
}

TEST(SentryDsnTest, MalformedFormsAreRefusedWithAReason)
{
    const struct {
        const char* dsn;
        const char* reason;
    } cases[] = {
        {"", "not a URL"},
        {"ftp://0123456789abcdef0123456789abcdef@host/1", "scheme must be https or http"},
        {"https://host.example/42", "public key must be 32 hexadecimal digits"},
        {"https://0123456789abcdef@host.example/42", "public key must be 32 hexadecimal digits"},
        {"https://0123456789abcdef0123456789abcdeg@host.example/42", "public key must be 32 hexadecimal digits"},
        {"https://0123456789abcdef0123456789abcdef:secret@host.example/42",
         "DSN carries a secret key; use the public DSN"},
        {"https://0123456789abcdef0123456789abcdef@host.example/", "path must end with a numeric project id"},
        {"https://0123456789abcdef0123456789abcdef@host.example/project", "path must end with a numeric project id"},
        {"https://0123456789abcdef0123456789abcdef@host.example/42?x=1", "DSN must not have a query or fragment"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.dsn);
        QString error;
        EXPECT_FALSE(SentryDsn::parse(QString::fromLatin1(c.dsn), &error).has_value());
        EXPECT_EQ(error.toStdString(), c.reason);
    }
}

TEST(SentryDsnTest, AuthHeaderNamesProtocolVersionKeyAndClient)
{
    const auto dsn = SentryDsn::parse(QStringLiteral("https://0123456789abcdef0123456789abcdef@h.example/1"));
    ASSERT_TRUE(dsn);
    EXPECT_EQ(dsn->authHeader(QStringLiteral("zelbo.crash-reporting/1.0")).toStdString(),
              "Sentry sentry_version=7, sentry_key=0123456789abcdef0123456789abcdef, "
              "sentry_client=zelbo.crash-reporting/1.0");
}

TEST(SentryDsnTest, CommandLineOverridesTheEnvironment)
{
    const struct {
        const char* environment;  // nullptr: unset
        QStringList args;
        const char* expected;
    } cases[] = {
        {nullptr, {}, ""},
        {"https://env@h/1", {}, "https://env@h/1"},
        {"https://env@h/1", {QStringLiteral("--sentry-dsn=https://arg@h/2")}, "https://arg@h/2"},
        {nullptr, {QStringLiteral("kiosk"), QStringLiteral("--sentry-dsn=https://arg@h/2")}, "https://arg@h/2"},
        // An empty option counts as not given, like "--api-key=".
        {"https://env@h/1", {QStringLiteral("--sentry-dsn=")}, "https://env@h/1"},
        {nullptr,
         {QStringLiteral("--sentry-dsn=https://first@h/1"), QStringLiteral("--sentry-dsn=https://second@h/2")},
         "https://first@h/1"},
        {nullptr, {QStringLiteral("x--sentry-dsn=https://arg@h/2")}, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.args.join(' ').toStdString());
        if (c.environment)
            qputenv(kSentryDsnEnvironmentVariable, c.environment);
        else
            qunsetenv(kSentryDsnEnvironmentVariable);
        EXPECT_EQ(crashReporterOptionsFromSettings(c.args).dsn.toStdString(), c.expected);
    }
    qunsetenv(kSentryDsnEnvironmentVariable);
}

TEST(SentryDsnTest, SecretOptionsOfTheCommandLineBecomeSecretsToScrub)
{
    const QStringList args = {QStringLiteral("zelbo-kiosk"),
                              QStringLiteral("--api-key=k-123456"),
                              QStringLiteral("--minio-secret-key=s/3cr3t"),
                              QStringLiteral("--api-key="),
                              QStringLiteral("--lang=pt"),
                              QStringLiteral("x--token=ignored")};
    EXPECT_EQ(crashReporterOptionsFromSettings(args).secrets,
              (QStringList{QStringLiteral("k-123456"), QStringLiteral("s/3cr3t")}));
}

}  // namespace
}  // namespace zelbo
