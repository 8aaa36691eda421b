#pragma once
// Catalogue events as they arrive from the back office: their kinds and the decoded envelope.

#include <QByteArray>
#include <QString>

#include <nlohmann/json.hpp>

#include <optional>
#include <string>

namespace zelbo {

// The kinds of inbound event, in the order their subjects are matched.
enum class NatsEventType {
    productCreated,
    productUpdated,
    productDeleted,
    categoryCreated,
    categoryUpdated,
    categoryDeleted,
    configUpdated,
};

// "NatsEventType." followed by the value's name, as the received-message log line prints it.
std::string qualifiedName(NatsEventType type);

// One decoded inbound event.
struct NatsMessage {
    NatsEventType eventType = NatsEventType::productCreated;
    QString storeId;
    // "product_id", else "category_id", else empty.
    QString entityId;
    // Required on the wire; not used further.
    QString timestamp;
    // The entity's fields; nothing when the envelope has none (or null).
    std::optional<nlohmann::ordered_json> data;

    // Builds the message from a decoded envelope and the subject it arrived on; throws a
    // ZelboException naming the first problem (unknown subject, missing or mistyped key).
    static NatsMessage fromJson(const nlohmann::ordered_json& object, const QString& subject);
};

// Decodes payload bytes as UTF-8 JSON holding one object; throws a ZelboException otherwise.
nlohmann::ordered_json decodeEnvelope(const QByteArray& payload);

}  // namespace zelbo
