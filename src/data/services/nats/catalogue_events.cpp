/*
 * Turns one received catalogue message into log lines and, if its data holds up, a write to run
 * later. prepareCatalogueEvent decodes the envelope, writeFor picks the case by event type, and
 * productFromEventData and categoryFromEventData convert the fields before a write exists. The
 * write is a closure owning copies of its values, because the message is gone by the time it runs.
 * A failure caught on the way becomes a line, and the event then carries no write.
 */
#include "data/services/nats/catalogue_events.h"

#include "core/date_time_text.h"
#include "core/errors.h"
#include "core/log.h"
#include "data/database/statements.h"
#include "data/database/tables/zelbo_config_table.h"
#include "data/services/nats/nats_message.h"

#include <QDateTime>

#include <SQLiteCpp/Database.h>

#include <limits>

namespace zelbo {
namespace {

using json = nlohmann::ordered_json;

// The pointer reaches into `data`, so it is valid only as long as `data` lives unchanged. On a
// value that is not an object, find() yields end(), so every key counts as absent.
const json* field(const json& data, const char* key)
{
    const auto it = data.find(key);
    return it == data.end() ? nullptr : &*it;
}

// Present and not null.
const json* given(const json& data, const char* key)
{
    const json* value = field(data, key);
    return value && !value->is_null() ? value : nullptr;
}

[[noreturn]] void wrongType(const char* key, const char* expected, const json& value)
{
    throw ZelboException(std::string("Key \"") + key + "\" must be " + expected + ", got " + value.type_name());
}

// A null counts as present: it passes here and fails at the caller's type check, so {"name": null}
// reports "must be a string, got null" instead of a missing key.
const json& required(const json& data, const char* key)
{
    const json* value = field(data, key);
    if (!value)
        throw ZelboException(std::string("Missing required key \"") + key + "\"");
    return *value;
}

QString requiredText(const json& data, const char* key)
{
    const json& value = required(data, key);
    if (!value.is_string())
        wrongType(key, "a string", value);
    return QString::fromStdString(value.get<std::string>());
}

// An absent key and a null both give nullopt, which lets callers add a default with value_or; an
// empty string is a value and is kept.
std::optional<QString> optionalText(const json& data, const char* key)
{
    const json* value = given(data, key);
    if (!value)
        return std::nullopt;
    if (!value->is_string())
        wrongType(key, "a string or null", *value);
    return QString::fromStdString(value->get<std::string>());
}

std::optional<bool> optionalBool(const json& data, const char* key)
{
    const json* value = given(data, key);
    if (!value)
        return std::nullopt;
    if (!value->is_boolean())
        wrongType(key, "a boolean or null", *value);
    return value->get<bool>();
}

// ISO 8601, with or without a fraction of seconds and a zone offset (none: local time).
QDateTime requiredDateTime(const json& data, const char* key)
{
    const QString text = requiredText(data, key);
    const std::optional<QDateTime> moment = parseIsoDateTime(text);
    if (!moment)
        throw ZelboException(std::string("Invalid date-time in \"") + key + "\": " + log::clip(text));
    return *moment;
}

std::optional<std::string> upsertProduct(SQLite::Database& db, const db::ProductsCompanion& row)
{
    const QString id = row.id.value();
    // The lookup decides both which statement runs and which line is reported.
    const bool stored = db::rowExists(db, db::ProductsDescription::info(), db::Condition{"id", id});
    if (!stored) {
        db::ProductsTable::insertNow(db, row);
        return "✅ Inserted product " + log::clip(id);
    }
    db::ProductsTable::updateByKeyNow(db, row, id);
    return "✅ Updated product " + log::clip(id);
}

std::optional<std::string> updateStoreConfiguration(SQLite::Database& db, const QString& storeConfiguration)
{
    const auto config = db::singleOrNothing(db::ZelboConfigTable::selectNow(db), db::ZelboConfigDescription::info());
    if (!config)
        return std::nullopt;  // a kiosk that was never configured keeps nothing
    db::ZelboConfigCompanion change;
    change.storeConfiguration = storeConfiguration;
    db::ZelboConfigTable::updateByKeyNow(db, change, db::SqlValue(std::int64_t{config->id}));
    return "✅ Updated store configuration from NATS event";
}

// The write of a decoded message, or nothing when its handler refused it (its line is added).
std::optional<CatalogueWrite> writeFor(const NatsMessage& message, std::vector<std::string>& lines)
{
    // Called outside the inner try blocks, so an event without data is reported by
    // prepareCatalogueEvent as "Error handling message" and not under the prefix of its case. The
    // reference points into `message`.
    const auto requireData = [&]() -> const json& {
        if (!message.data)
            throw ZelboException("Event " + qualifiedName(message.eventType) + " carries no data");
        return *message.data;
    };
    const auto refused = [&](const char* prefix, const std::exception& error) {
        lines.push_back(prefix + log::describe(error));
        return std::nullopt;
    };

    switch (message.eventType) {
    case NatsEventType::productCreated:
    case NatsEventType::productUpdated: {
        const json& data = requireData();
        const char* prefix = "❌ Error upserting product: ";
        try {
            // Converted now, not inside the closure, so bad data is refused before the database is
            // involved: a missing "name" adds a line under this prefix and yields no write.
            auto row = productFromEventData(data);
            return CatalogueWrite{[row](SQLite::Database& db) { return upsertProduct(db, row); }, prefix};
        } catch (const std::exception& error) {
            return refused(prefix, error);
        }
    }
    case NatsEventType::productDeleted:
        // Deleting needs only the entity id, so the message may come without data. The id is
        // copied into the closure.
        return CatalogueWrite{[id = message.entityId](SQLite::Database& db) -> std::optional<std::string> {
                                  db::ProductsTable::deleteByKeyNow(db, id);
                                  return "✅ Deleted product " + log::clip(id);
                              },
                              "❌ Error deleting product: "};
    case NatsEventType::categoryCreated:
    case NatsEventType::categoryUpdated: {
        const json& data = requireData();
        const char* prefix = "❌ Error upserting category: ";
        try {
            auto row = categoryFromEventData(data);
            return CatalogueWrite{[row](SQLite::Database& db) -> std::optional<std::string> {
                                      // Insert and update share one statement: a stored row with
                                      // the same key is replaced, so no lookup is needed as for
                                      // products.
                                      db::CategoriesTable::insertNow(db, row, db::InsertMode::OrReplace);
                                      return "✅ Upserted category " + log::clip(row.id.value());
                                  },
                                  prefix};
        } catch (const std::exception& error) {
            return refused(prefix, error);
        }
    }
    case NatsEventType::categoryDeleted:
        return CatalogueWrite{[id = message.entityId](SQLite::Database& db) -> std::optional<std::string> {
                                  db::CategoriesTable::deleteByKeyNow(db, id);
                                  return "✅ Deleted category " + log::clip(id);
                              },
                              "❌ Error deleting category: "};
    case NatsEventType::configUpdated: {
        const json& data = requireData();
        // The data is stored whole as compact JSON text, with its members in the order they
        // arrived, which ordered_json preserves.
        const QString text = QString::fromStdString(data.dump());
        return CatalogueWrite{[text](SQLite::Database& db) { return updateStoreConfiguration(db, text); },
                              "❌ Error updating config: ", true};
    }
    }
    // Each case above returns or throws, so only a value without a case of its own gets here.
    throw ProgrammingError("unhandled NatsEventType value");
}

}  // namespace

std::optional<QString> productImagePath(const std::optional<QString>& path)
{
    if (!path)
        return std::nullopt;
    const QLatin1String marker("/foodservice");
    const auto withoutMarker = [&](QString text) {
        const qsizetype at = text.indexOf(marker);
        if (at >= 0)
            text.remove(at, marker.size());
        return text;
    };
    if (path->startsWith(QLatin1String("s3"))) {
        QStringList pieces = path->split(QLatin1String(":/"));
        pieces.removeFirst();
        const QString cut = pieces.join(QString());
        if (cut.contains(marker))
            return withoutMarker(cut);
    }
    // Also reached by an "s3" path without the marker behind its scheme, which therefore keeps the
    // scheme. Without any ":/" the cut is empty, so "s3/foodservice/a.png" ends up here and gives
    // "s3/a.png".
    return withoutMarker(*path);
}

db::ProductsCompanion productFromEventData(const json& data)
{
    // Fields are checked one after the other and the first bad one throws, so an error names a
    // single key and no half-filled row gets out.
    db::ProductsCompanion row;
    row.id = requiredText(data, "id");
    row.storeId = requiredText(data, "store_id");
    row.name = requiredText(data, "name");
    row.description = optionalText(data, "description").value_or(QStringLiteral("NO DESCRIPTION"));
    const json& price = required(data, "base_price");
    // Any JSON number will do, so 12 is stored as 12.0; the string "12" and null are refused.
    if (!price.is_number())
        wrongType("base_price", "a number", price);
    row.basePrice = price.get<double>();
    const json* categoryIds = given(data, "category_ids");
    // Kept as JSON text, such as ["c1","c2"]; absent or null becomes the empty list.
    row.categoryIds = categoryIds ? QString::fromStdString(categoryIds->dump()) : QStringLiteral("[]");
    row.available = optionalBool(data, "available").value_or(true);
    row.productType = optionalText(data, "product_type").value_or(QStringLiteral("simples"));
    row.imagePath = productImagePath(optionalText(data, "image_path"));
    const json* schedule = given(data, "visibility_schedule");
    row.visibilitySchedule =
        schedule ? std::optional<QString>(QString::fromStdString(schedule->dump())) : std::nullopt;
    row.createdAt = requiredDateTime(data, "created_at");
    row.updatedAt = requiredDateTime(data, "updated_at");
    return row;
}

db::CategoriesCompanion categoryFromEventData(const json& data)
{
    db::CategoriesCompanion row;
    row.id = requiredText(data, "id");
    row.storeId = requiredText(data, "store_id");
    row.name = requiredText(data, "name");
    std::int64_t sortOrder = 0;
    // The parser types non-negative integers as unsigned and negative ones as signed, and
    // is_number_integer() accepts both. So -3 takes the first branch and 5 the second, where
    // 9223372036854775807 still fits; 9223372036854775808 would overflow the signed value and is
    // refused. Absent or null leaves 0.
    if (const json* value = given(data, "sort_order")) {
        // Written with a decimal point or an exponent, a number is not an integer here.
        if (value->is_number_integer() && !value->is_number_unsigned())
            sortOrder = value->get<std::int64_t>();
        else if (value->is_number_unsigned()
                 && value->get<std::uint64_t>() <= std::uint64_t(std::numeric_limits<std::int64_t>::max()))
            sortOrder = std::int64_t(value->get<std::uint64_t>());
        else
            wrongType("sort_order", "an integer or null", *value);
    }
    row.sortOrder = sortOrder;
    row.ageRestricted = optionalBool(data, "age_restricted").value_or(false);
    row.imagePath = optionalText(data, "image_path");
    row.createdAt = requiredDateTime(data, "created_at");
    return row;
}

PreparedEvent prepareCatalogueEvent(const QByteArray& payload, const QString& subject)
{
    PreparedEvent event;
    try {
        const NatsMessage message = NatsMessage::fromJson(decodeEnvelope(payload), subject);
        // Added before the checks, so that a refusal from writeFor follows the line that says what
        // arrived.
        event.lines.push_back("📩 Received " + qualifiedName(message.eventType) + " for "
                              + log::clip(message.entityId));
        event.write = writeFor(message, event.lines);
    } catch (const std::exception& error) {
        event.lines.push_back("❌ Error handling message: " + log::describe(error));
        event.write.reset();
    }
    return event;
}

}  // namespace zelbo
