/*
 * Translates orders between their SQLite row, the Order struct and the partial OrdersCompanion.
 * Reading goes through map(); writing goes through a companion, whose present fields become
 * assignments. To change a stored order, callers read it, make an altered copy with copyWith() and
 * hand that copy to the database, as markOrderSyncedIn does. The column order of the header's list
 * governs both positional initialisers here.
 */
#include "data/database/tables/orders_table.h"

namespace zelbo::db {

const TableInfo& OrdersDescription::info()
{
    // Built once, on the first call, and kept until the program ends, so callers may hold on to
    // the reference.
    static const TableInfo table{
        "orders",
        {
            textColumn("id"),
            textColumn("order_number"),
            textColumn("store_id"),
            textColumn("zelbo_id", true),
            textColumn("status"),
            textColumn("order_type"),
            realColumn("total_amount"),
            textColumn("payment_status"),
            textColumn("payment_method", true),
            dateTimeColumn("created_at", false, true),
            dateTimeColumn("updated_at", false, true),
            dateTimeColumn("synced_at", true, false),
            textColumn("tef_data", true),
        },
        "id",
    };
    return table;
}

Order OrdersDescription::map(const SQLite::Statement& row)
{
    return {
        readText(row, "id"),
        readText(row, "order_number"),
        readText(row, "store_id"),
        readOptionalText(row, "zelbo_id"),
        readText(row, "status"),
        readText(row, "order_type"),
        readReal(row, "total_amount"),
        readText(row, "payment_status"),
        readOptionalText(row, "payment_method"),
        readDateTime(row, "created_at"),
        readDateTime(row, "updated_at"),
        readOptionalDateTime(row, "synced_at"),
        readOptionalText(row, "tef_data"),
    };
}

// Takes each field from `c` when present there, otherwise from this row. For a nullable field,
// present with std::nullopt clears it, while absent keeps it. Marking an order synced passes only
// syncedAt, so the other twelve fields carry over, updatedAt included.
Order Order::copyWith(const Changes& c) const
{
    return {
        c.id.valueOr(id),
        c.orderNumber.valueOr(orderNumber),
        c.storeId.valueOr(storeId),
        c.zelboId.valueOr(zelboId),
        c.status.valueOr(status),
        c.orderType.valueOr(orderType),
        c.totalAmount.valueOr(totalAmount),
        c.paymentStatus.valueOr(paymentStatus),
        c.paymentMethod.valueOr(paymentMethod),
        c.createdAt.valueOr(createdAt),
        c.updatedAt.valueOr(updatedAt),
        c.syncedAt.valueOr(syncedAt),
        c.tefData.valueOr(tefData),
    };
}

// Makes every column of the row present. An empty optional such as zelboId becomes a present null,
// so writing the result stores NULL instead of leaving the column alone.
OrdersCompanion OrdersCompanion::fromRow(const Order& row)
{
    OrdersCompanion c;
    c.id = row.id;
    c.orderNumber = row.orderNumber;
    c.storeId = row.storeId;
    c.zelboId = row.zelboId;
    c.status = row.status;
    c.orderType = row.orderType;
    c.totalAmount = row.totalAmount;
    c.paymentStatus = row.paymentStatus;
    c.paymentMethod = row.paymentMethod;
    c.createdAt = row.createdAt;
    c.updatedAt = row.updatedAt;
    c.syncedAt = row.syncedAt;
    c.tefData = row.tefData;
    return c;
}

Assignments OrdersCompanion::assignments() const
{
    Assignments out;
    put(out, "id", id);
    put(out, "order_number", orderNumber);
    put(out, "store_id", storeId);
    put(out, "zelbo_id", zelboId);
    put(out, "status", status);
    put(out, "order_type", orderType);
    put(out, "total_amount", totalAmount);
    put(out, "payment_status", paymentStatus);
    put(out, "payment_method", paymentMethod);
    put(out, "created_at", createdAt);
    put(out, "updated_at", updatedAt);
    put(out, "synced_at", syncedAt);
    put(out, "tef_data", tefData);
    // SQLite's own row number, separate from the text key; Order has no such field, so fromRow()
    // leaves it absent.
    put(out, "rowid", rowid);
    return out;
}

// Checks the non-null columns except created_at and updated_at, which an insert may leave to their
// defaults.
std::vector<std::string> OrdersCompanion::missingRequired() const
{
    std::vector<std::string> out;
    require(out, "id", id);
    require(out, "orderNumber", orderNumber);
    require(out, "storeId", storeId);
    require(out, "status", status);
    require(out, "orderType", orderType);
    require(out, "totalAmount", totalAmount);
    require(out, "paymentStatus", paymentStatus);
    return out;
}

}  // namespace zelbo::db
