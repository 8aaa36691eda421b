// libFuzzer target: a crash-reporting DSN as an installer or the environment gives it. A refusal
// always says why; an accepted DSN has a well-formed key and project, and its canonical text reads
// back as the same DSN.
#include "data/services/crash_reporting/sentry_dsn.h"

#include <cstddef>
#include <cstdint>

namespace {

using zelbo::SentryDsn;

bool isHexKey(const QString& key)
{
    if (key.size() != 32)
        return false;
    for (const QChar c : key) {
        const char16_t u = c.unicode();
        if (!((u >= '0' && u <= '9') || (u >= 'a' && u <= 'f') || (u >= 'A' && u <= 'F')))
            return false;
    }
    return true;
}

bool same(const SentryDsn& a, const SentryDsn& b)
{
    return a.scheme == b.scheme && a.publicKey == b.publicKey && a.host == b.host && a.port == b.port
        && a.pathPrefix == b.pathPrefix && a.projectId == b.projectId;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const QString text = QString::fromUtf8(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    QString error;
    const std::optional<SentryDsn> dsn = SentryDsn::parse(text, &error);
    if (!dsn) {
        if (error.isEmpty())
            __builtin_trap();
        return 0;
    }
    if (!isHexKey(dsn->publicKey) || dsn->projectId.isEmpty() || dsn->host.isEmpty())
        __builtin_trap();
    (void)dsn->envelopeUrl();
    (void)dsn->authHeader(QStringLiteral("zelbo/0.1.0"));
    const std::optional<SentryDsn> again = SentryDsn::parse(dsn->toString());
    if (!again || !same(*again, *dsn))
        __builtin_trap();
    return 0;
}
