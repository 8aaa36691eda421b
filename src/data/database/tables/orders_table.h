#pragma once
// The `orders` table: the orders this kiosk has taken.

#include "data/database/sql_value.h"
#include "data/database/table.h"
#include "data/database/value.h"

#include <QDateTime>
#include <QString>

#include <optional>

namespace zelbo::db {

// A stored `orders` row.
struct Order {
    QString id;
    QString orderNumber;
    QString storeId;
    std::optional<QString> zelboId;
    QString status;
    QString orderType;
    double totalAmount = 0;
    QString paymentStatus;
    std::optional<QString> paymentMethod;
    QDateTime createdAt;
    QDateTime updatedAt;
    std::optional<QDateTime> syncedAt;
    std::optional<QString> tefData;

    // Replacements for copyWith: an absent field keeps the old value; for an optional field
    // a present std::nullopt clears it.
    struct Changes {
        Value<QString> id{};
        Value<QString> orderNumber{};
        Value<QString> storeId{};
        Value<std::optional<QString>> zelboId{};
        Value<QString> status{};
        Value<QString> orderType{};
        Value<double> totalAmount{};
        Value<QString> paymentStatus{};
        Value<std::optional<QString>> paymentMethod{};
        Value<QDateTime> createdAt{};
        Value<QDateTime> updatedAt{};
        Value<std::optional<QDateTime>> syncedAt{};
        Value<std::optional<QString>> tefData{};
    };

    // A copy with the given fields replaced: `order.copyWith({.syncedAt = now})`.
    Order copyWith(const Changes& changes) const;

    bool operator==(const Order&) const = default;
};

// A partial `orders` row for inserts and updates.
struct OrdersCompanion {
    Value<QString> id;
    Value<QString> orderNumber;
    Value<QString> storeId;
    Value<std::optional<QString>> zelboId;
    Value<QString> status;
    Value<QString> orderType;
    Value<double> totalAmount;
    Value<QString> paymentStatus;
    Value<std::optional<QString>> paymentMethod;
    Value<QDateTime> createdAt;
    Value<QDateTime> updatedAt;
    Value<std::optional<QDateTime>> syncedAt;
    Value<std::optional<QString>> tefData;
    Value<std::int64_t> rowid;

    // Every field present, from a row.
    static OrdersCompanion fromRow(const Order& row);

    Assignments assignments() const;
    std::vector<std::string> missingRequired() const;
    bool operator==(const OrdersCompanion&) const = default;
};

// The description of `orders`.
struct OrdersDescription {
    using Row = Order;
    using Companion = OrdersCompanion;
    static constexpr const char* companionName = "OrdersCompanion";
    static const TableInfo& info();
    static Order map(const SQLite::Statement& row);
};

using OrdersTable = RecordTable<OrdersDescription>;

}  // namespace zelbo::db
