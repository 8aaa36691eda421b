#pragma once
// What a kiosk tells the back office about itself, as one JSON message on the store's subjects.

#include <QDateTime>
#include <QString>

#include <nlohmann/json.hpp>

#include <cstdint>
#include <optional>

namespace zelbo {

// One report of the kiosk's health. Holds no secret and nothing of a customer's: the page shown is
// its kind, never its content; addresses are masked; an error is its kind and time.
struct KioskHealth {
    QString version;
    QDateTime startedAt;
    // The kind of page on the screen ("welcome", "productList", "payment", ...).
    QString page;
    // Orders the back office has not received yet; unknown when the database could not be read.
    std::optional<int> unsyncedOrders;
    // When the oldest order not yet received by the back office was made.
    std::optional<QDateTime> oldestUnsyncedAt;
    // The last catalogue event written, and its position in the store's stream when read from one.
    std::optional<QDateTime> lastCatalogueEventAt;
    std::optional<std::uint64_t> lastCatalogueSequence;
    // The NATS server the kiosk is connected to, credentials masked; empty while not connected.
    QString natsServer;
    // Unknown (empty) until checked, or while not configured.
    std::optional<bool> tefReachable;
    bool printerConfigured = false;
    // "ok", or the failure of the last print; empty before the first print.
    std::optional<QString> lastPrintResult;
    std::optional<bool> objectStoreReachable;
    std::optional<QDateTime> lastErrorAt;
    std::optional<QString> lastErrorKind;
    bool outOfService = false;
    bool audioGuidance = false;

    // The message: camelCase keys in a fixed order, times in UTC ISO 8601, absent values as null,
    // `sentAt` and the oldest unsynced order's age in seconds at `sentAt` added.
    nlohmann::ordered_json toJson(const QDateTime& sentAt) const;
    // Whether `other` says the same, times of day aside from those recorded in it.
    bool operator==(const KioskHealth& other) const = default;
};

// "store.<storeId>.kiosks.<zelboId>.health", or empty when either id would not make one subject of
// this kiosk's own (empty, wildcards, white space, empty tokens, a '.').
QString kioskHealthSubject(const QString& storeId, const QString& zelboId);

}  // namespace zelbo
