/*
 * Turns the raw bytes of a NATS payload and the subject they arrived on into a typed catalogue
 * event. decodeEnvelope checks the bytes in stages (UTF-8, nesting, JSON syntax, top-level
 * object), and NatsMessage::fromJson then picks the event type from the subject and the fields
 * from the object. One constant table serves both that lookup and the printed type names.
 * Unacceptable input ends in a ZelboException, and no state is kept between calls.
 */
#include "data/services/nats/nats_message.h"

#include "core/log.h"

#include "core/errors.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <utility>

namespace zelbo {
namespace {

// Inclusive limit: 64 levels are accepted, 65 are refused.
constexpr int kMaxNestingDepth = 64;

// The suffix is looked for anywhere in the subject, not just at its end.
struct SubjectRule {
    const char* suffix;
    NatsEventType type;
    const char* name;
};

// Tested in this order; the first text the subject contains decides.
constexpr std::array<SubjectRule, 7> kSubjectRules{{
    {".products.created", NatsEventType::productCreated, "productCreated"},
    {".products.updated", NatsEventType::productUpdated, "productUpdated"},
    {".products.deleted", NatsEventType::productDeleted, "productDeleted"},
    {".categories.created", NatsEventType::categoryCreated, "categoryCreated"},
    {".categories.updated", NatsEventType::categoryUpdated, "categoryUpdated"},
    {".categories.deleted", NatsEventType::categoryDeleted, "categoryDeleted"},
    {".config.updated", NatsEventType::configUpdated, "configUpdated"},
}};

// A key that is present but null is reported as mistyped, not as missing.
QString requiredString(const nlohmann::ordered_json& object, const char* key)
{
    const auto it = object.find(key);
    if (it == object.end())
        throw ZelboException(std::string("Missing key \"") + key + "\" in event envelope");
    if (!it->is_string())
        throw ZelboException(std::string("Key \"") + key + "\" of event envelope must be a string, got "
                             + it->type_name());
    return QString::fromStdString(it->get<std::string>());
}

// The value of `key` when present and not null.
const nlohmann::ordered_json* given(const nlohmann::ordered_json& object, const char* key)
{
    const auto it = object.find(key);
    if (it == object.end() || it->is_null())
        return nullptr;
    return &*it;
}

// Offset of the first byte that does not belong to well-formed UTF-8 (no overlongs, no
// surrogates, nothing past U+10FFFF), or nothing when the whole text is well formed.
std::optional<qsizetype> firstMalformedByte(const QByteArray& bytes)
{
    const auto* data = reinterpret_cast<const unsigned char*>(bytes.constData());
    const qsizetype size = bytes.size();
    qsizetype i = 0;
    while (i < size) {
        const unsigned char lead = data[i];
        if (lead < 0x80) {
            ++i;
            continue;
        }
        int length = 0;
        // Range allowed for the second byte; some lead bytes narrow it below, while later bytes
        // take the full 0x80 to 0xBF.
        unsigned char low = 0x80, high = 0xBF;
        // 0xC0 and 0xC1 are left out because they could only begin overlong forms of ASCII.
        if (lead >= 0xC2 && lead <= 0xDF) {
            length = 2;
        } else if (lead >= 0xE0 && lead <= 0xEF) {
            length = 3;
            // E0 A0 80 is U+0800, the first character that needs three bytes; ED 9F BF is U+D7FF,
            // the last before the surrogates.
            if (lead == 0xE0)
                low = 0xA0;
            else if (lead == 0xED)
                high = 0x9F;
        } else if (lead >= 0xF0 && lead <= 0xF4) {
            length = 4;
            // F0 90 80 80 is U+10000 and F4 8F BF BF is U+10FFFF, the two ends of the four-byte
            // range.
            if (lead == 0xF0)
                low = 0x90;
            else if (lead == 0xF4)
                high = 0x8F;
        } else {
            return i;
        }
        // A sequence cut off by the end of the text is reported at its lead byte: "a" followed by
        // E2 82 gives offset 1.
        if (i + length > size)
            return i;
        for (int k = 1; k < length; ++k) {
            const unsigned char next = data[i + k];
            const unsigned char min = k == 1 ? low : 0x80;
            const unsigned char max = k == 1 ? high : 0xBF;
            if (next < min || next > max)
                return i;
        }
        i += length;
    }
    return std::nullopt;
}

// The deepest nesting of arrays and objects in JSON text (brackets inside strings don't count).
int nestingDepth(const QByteArray& text)
{
    // A stray closing bracket can take depth below zero; that does no harm, since the parser
    // rejects the text at that bracket.
    int depth = 0, deepest = 0;
    bool inString = false, escaped = false;
    for (const char c : text) {
        if (inString) {
            // An escape covers exactly one character, so in "\\" the second backslash is used up
            // and the next quote ends the string.
            if (escaped)
                escaped = false;
            else if (c == '\\')
                escaped = true;
            else if (c == '"')
                inString = false;
        } else if (c == '"') {
            inString = true;
        } else if (c == '[' || c == '{') {
            // Counts the level before comparing, so [{}] gives 2 and a bare number 0.
            deepest = std::max(deepest, ++depth);
        } else if (c == ']' || c == '}') {
            --depth;
        }
    }
    return deepest;
}

}  // namespace

std::string qualifiedName(NatsEventType type)
{
    for (const SubjectRule& rule : kSubjectRules) {
        if (rule.type == type)
            return std::string("NatsEventType.") + rule.name;
    }
    throw ProgrammingError("unknown NatsEventType value");
}

NatsMessage NatsMessage::fromJson(const nlohmann::ordered_json& object, const QString& subject)
{
    if (!object.is_object())
        throw ZelboException(std::string("Event envelope must be a JSON object, got ") + object.type_name());
    std::optional<NatsEventType> type;
    for (const SubjectRule& rule : kSubjectRules) {
        if (subject.contains(QLatin1String(rule.suffix))) {
            type = rule.type;
            break;
        }
    }
    if (!type)
        throw ZelboException("Unknown event type from subject: " + log::clip(subject));

    NatsMessage message;
    message.eventType = *type;
    message.storeId = requiredString(object, "store_id");
    // A null product_id counts as absent and lets category_id decide; when both are given,
    // product_id wins.
    const char* entityKey = given(object, "product_id") ? "product_id"
                            : given(object, "category_id") ? "category_id"
                                                           : nullptr;
    // An id that is given but is no string, such as 42, throws here instead of leaving entityId
    // empty.
    if (entityKey)
        message.entityId = requiredString(object, entityKey);
    message.timestamp = requiredString(object, "timestamp");
    // An empty object still sets data, which keeps it distinct from a missing or null one.
    if (const nlohmann::ordered_json* data = given(object, "data")) {
        if (!data->is_object())
            throw ZelboException(std::string("Key \"data\" of event envelope must be an object, got ")
                                 + data->type_name());
        message.data = *data;
    }
    return message;
}

nlohmann::ordered_json decodeEnvelope(const QByteArray& payload)
{
    // Tests whether an offset exists, not its value, so a bad byte at offset 0 is reported too.
    if (const auto offset = firstMalformedByte(payload))
        throw ZelboException("Message payload is not valid UTF-8 (at byte " + std::to_string(*offset) + ")");
    // Copying and writing JSON back recurses once per level: a hostile nesting must not
    // exhaust the stack.
    if (nestingDepth(payload) > kMaxNestingDepth)
        throw ZelboException("Message payload nests deeper than " + std::to_string(kMaxNestingDepth) + " levels");
    nlohmann::ordered_json value;
    try {
        // The explicit end pointer makes the parser read the full payload, not stop at a zero
        // byte.
        value = nlohmann::ordered_json::parse(payload.constData(), payload.constData() + payload.size());
    } catch (const nlohmann::json::parse_error& error) {
        throw ZelboException(std::string("Message payload is not valid JSON: ") + error.what());
    }
    if (!value.is_object())
        throw ZelboException(std::string("Message payload must be a JSON object, got ") + value.type_name());
    return value;
}

}  // namespace zelbo
