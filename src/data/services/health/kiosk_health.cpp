/*
 * Turns one health snapshot into its JSON message and builds the NATS subject for it. Optional
 * facts go through two helpers that write null, which keeps unknown apart from false and zero. No
 * clock is read here: the caller's `sentAt` is both reported and used to age the oldest order.
 */
#include "data/services/health/kiosk_health.h"

#include "data/services/nats/nats_service.h"

namespace zelbo {
namespace {

using nlohmann::ordered_json;

ordered_json timeOrNull(const std::optional<QDateTime>& at)
{
    // A plain QDateTime arrives as a filled optional, so validity is tested as well: an unset
    // `startedAt` gives null, not an empty text.
    if (!at || !at->isValid())
        return nullptr;
    return at->toUTC().toString(Qt::ISODate).toStdString();
}

template <typename T>
ordered_json valueOrNull(const std::optional<T>& value)
{
    if (!value)
        return nullptr;
    if constexpr (std::is_same_v<T, QString>)
        return value->toStdString();
    else
        return *value;
}

}  // namespace

ordered_json KioskHealth::toJson(const QDateTime& sentAt) const
{
    ordered_json oldestAge = nullptr;
    // The clamp covers a clock that was set back: an order made at 12:00:10 and reported at
    // 12:00:00 comes out as -10 and is sent as 0.
    if (oldestUnsyncedAt && oldestUnsyncedAt->isValid())
        oldestAge = std::max<qint64>(0, oldestUnsyncedAt->secsTo(sentAt));
    return ordered_json{
        {"version", version.toStdString()},
        {"startedAt", timeOrNull(startedAt)},
        {"sentAt", timeOrNull(sentAt)},
        {"page", page.toStdString()},
        {"unsyncedOrders", valueOrNull(unsyncedOrders)},
        {"oldestUnsyncedAgeSeconds", oldestAge},
        {"lastCatalogueEventAt", timeOrNull(lastCatalogueEventAt)},
        {"lastCatalogueSequence", valueOrNull(lastCatalogueSequence)},
        {"natsServer", natsServer.isEmpty() ? ordered_json(nullptr) : ordered_json(natsServer.toStdString())},
        {"tefReachable", valueOrNull(tefReachable)},
        {"printerConfigured", printerConfigured},
        {"lastPrintResult", valueOrNull(lastPrintResult)},
        {"objectStoreReachable", valueOrNull(objectStoreReachable)},
        {"lastErrorAt", timeOrNull(lastErrorAt)},
        {"lastErrorKind", valueOrNull(lastErrorKind)},
        {"outOfService", outOfService},
        {"audioGuidance", audioGuidance},
    };
}

QString kioskHealthSubject(const QString& storeId, const QString& zelboId)
{
    // A '.' separates NATS subject tokens, so a kiosk id of "a.b" would spread over two of them.
    // Callers must test for the empty result.
    if (!isSafeStoreId(storeId) || !isSafeStoreId(zelboId) || zelboId.contains(u'.'))
        return {};
    return QStringLiteral("store.%1.kiosks.%2.health").arg(storeId, zelboId);
}

}  // namespace zelbo
