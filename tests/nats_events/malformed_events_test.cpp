// Bad input from the wire: each case is logged with its own line and leaves the database as it was.
#include "events_fixture.h"

namespace zelbo::test {
namespace {

// Pairs broken events with the exact log lines they must produce, then sends them one by one
// against a database that already holds a product and a category with the same ids. The expected
// lines also show how far an event got: one refused while its envelope is read logs a single line,
// while one refused later logs a "Received" line first. Many cases start from a valid event and
// spoil one key, so that only this key can explain the error. The last test bypasses the server
// and pushes into the queue itself, to reach its own subject check.
struct BadEvent {
    const char* name;
    const char* subjectSuffix;
    QByteArray payload;
    std::vector<std::string> lines;
};

// The defaults suit product events. Category cases pass "category_id" and "c1", because the
// "Received" line takes its id from the envelope and not from the data: a product without an id in
// its data is still announced as p1.
QByteArray withData(json data, const char* key = "product_id", const char* id = "p1")
{
    return bytes(envelope(std::move(data), key, id));
}

// A valid product with one key replaced, or removed when the value is kMissing. A null is stored
// as null, which is a different case: a missing name and a null name give different errors.
json productWith(const char* key, json value)
{
    json data = productData("p1");
    if (value.is_discarded())
        data.erase(key);
    else
        data[key] = std::move(value);
    return data;
}

// The same for category c1: categoryWith("name", kMissing) drops the name, while
// categoryWith("sort_order", 1.0) keeps the key with a decimal value.
json categoryWith(const char* key, json value)
{
    json data = categoryData("c1");
    if (value.is_discarded())
        data.erase(key);
    else
        data[key] = std::move(value);
    return data;
}

// A discarded value marks a key to remove. It is not a JSON value an event could carry, so null
// stays free to be tested as a real value.
const json kMissing = json(json::value_t::discarded);

std::vector<BadEvent> badEvents()
{
    // The beginning of a line tells which step refused the event: "dropped" for the message, its
    // envelope or absent data, the other two for a field found wrong while the product or category
    // was being written.
    const std::string dropped = "❌ Error handling message: Exception: ";
    const std::string product = "❌ Error upserting product: Exception: ";
    const std::string category = "❌ Error upserting category: Exception: ";
    // Logged once the envelope has been read, so the envelope cases below expect no such line. The
    // event name follows the subject: .products.created gives productCreated.
    const std::string receivedProduct = "📩 Received NatsEventType.productCreated for p1";
    const std::string receivedCategory = "📩 Received NatsEventType.categoryUpdated for c1";
    // These variants begin as complete envelopes and are then spoiled in one key, so the rest of
    // the envelope cannot be the cause of the error.
    json noStore = envelope(productData("p1"), "product_id", "p1");
    noStore.erase("store_id");
    json numericStore = envelope(productData("p1"), "product_id", "p1");
    numericStore["store_id"] = 7;
    json noTimestamp = envelope(productData("p1"), "product_id", "p1");
    noTimestamp.erase("timestamp");
    json numericTimestamp = envelope(productData("p1"), "product_id", "p1");
    numericTimestamp["timestamp"] = 1700000000;
    json numericEntity = envelope(productData("p1"));
    numericEntity["product_id"] = 42;
    json arrayData = envelope(json::array({1}), "product_id", "p1");
    // One object and 5000 open arrays, far past the limit of 64 levels. The text is also never
    // closed, so expecting the depth message means that the limit must be reported ahead of the
    // syntax error at the end of the text.
    std::string deep = "{\"store_id\":\"loja-1\",\"timestamp\":\"t\",\"data\":";
    for (int i = 0; i < 5000; ++i)
        deep += "[";
    // Some values are chosen at an edge. The bytes C0 AF are a two-byte form of '/', which UTF-8
    // forbids; they follow six characters, hence byte 6. A sort_order of 1.0 or 1e2 is refused
    // although it is a whole number, because it is written as a decimal or with an exponent; the
    // 1e2 event is written by hand since the library would print 100.0. One shifted left by 63 is
    // 9223372036854775808, one more than a signed 64-bit integer can hold.
    return {
        {"not UTF-8", ".products.created", QByteArray("{\"store_id\":\"loja-1\xff\"}"),
         {dropped + "Message payload is not valid UTF-8 (at byte 19)"}},
        {"overlong UTF-8", ".products.created", QByteArray("{\"a\":\"\xc0\xaf\"}"),
         {dropped + "Message payload is not valid UTF-8 (at byte 6)"}},
        {"not JSON", ".products.created", QByteArray("{oops"),
         {dropped + "Message payload is not valid JSON: [json.exception.parse_error.101] parse error at line 1, "
                    "column 2: syntax error while parsing object key - invalid literal; last read: '{o'; "
                    "expected string literal"}},
        {"empty payload", ".products.created", QByteArray(),
         {dropped + "Message payload is not valid JSON: [json.exception.parse_error.101] parse error at line 1, "
                    "column 1: syntax error while parsing value - unexpected end of input; expected '[', '{', "
                    "or a literal"}},
        {"not an object", ".products.created", QByteArray("[1,2]"),
         {dropped + "Message payload must be a JSON object, got array"}},
        {"nested too deep", ".products.created", QByteArray::fromStdString(deep),
         {dropped + "Message payload nests deeper than 64 levels"}},
        {"store_id missing", ".products.created", bytes(noStore),
         {dropped + "Missing key \"store_id\" in event envelope"}},
        {"store_id not a string", ".products.created", bytes(numericStore),
         {dropped + "Key \"store_id\" of event envelope must be a string, got number"}},
        {"timestamp missing", ".products.created", bytes(noTimestamp),
         {dropped + "Missing key \"timestamp\" in event envelope"}},
        {"timestamp numeric", ".products.created", bytes(numericTimestamp),
         {dropped + "Key \"timestamp\" of event envelope must be a string, got number"}},
        {"product_id numeric", ".products.created", bytes(numericEntity),
         {dropped + "Key \"product_id\" of event envelope must be a string, got number"}},
        {"data an array", ".products.created", bytes(arrayData),
         {dropped + "Key \"data\" of event envelope must be an object, got array"}},
        {"upsert without data", ".products.created", bytes(envelope(nullptr, "product_id", "p1")),
         {receivedProduct, dropped + "Event NatsEventType.productCreated carries no data"}},
        {"configuration without data", ".config.updated", bytes(envelope(nullptr)),
         {"📩 Received NatsEventType.configUpdated for ",
          dropped + "Event NatsEventType.configUpdated carries no data"}},
        {"product without created_at", ".products.created", withData(productWith("created_at", kMissing)),
         {receivedProduct, product + "Missing required key \"created_at\""}},
        {"product without id", ".products.created", withData(productWith("id", kMissing)),
         {receivedProduct, product + "Missing required key \"id\""}},
        {"product name null", ".products.created", withData(productWith("name", nullptr)),
         {receivedProduct, product + "Key \"name\" must be a string, got null"}},
        {"price as text", ".products.created", withData(productWith("base_price", "25.90")),
         {receivedProduct, product + "Key \"base_price\" must be a number, got string"}},
        {"available as text", ".products.created", withData(productWith("available", "yes")),
         {receivedProduct, product + "Key \"available\" must be a boolean or null, got string"}},
        {"description as number", ".products.created", withData(productWith("description", 3)),
         {receivedProduct, product + "Key \"description\" must be a string or null, got number"}},
        {"image_path as object", ".products.created", withData(productWith("image_path", json::object())),
         {receivedProduct, product + "Key \"image_path\" must be a string or null, got object"}},
        {"bad date", ".products.created", withData(productWith("updated_at", "2025-13-45T00:00:00Z")),
         {receivedProduct, product + "Invalid date-time in \"updated_at\": 2025-13-45T00:00:00Z"}},
        {"date as number", ".products.created", withData(productWith("created_at", 1700000000)),
         {receivedProduct, product + "Key \"created_at\" must be a string, got number"}},
        {"decimal sort_order", ".categories.updated", withData(categoryWith("sort_order", 1.0), "category_id", "c1"),
         {receivedCategory, category + "Key \"sort_order\" must be an integer or null, got number"}},
        {"exponent sort_order", ".categories.updated",
         QByteArray("{\"store_id\":\"loja-1\",\"timestamp\":\"t\",\"category_id\":\"c1\",\"data\":{\"id\":\"c1\","
                    "\"store_id\":\"loja-1\",\"name\":\"N\",\"sort_order\":1e2,\"created_at\":\"2025-03-01\"}}"),
         {receivedCategory, category + "Key \"sort_order\" must be an integer or null, got number"}},
        {"sort_order past 64 bits", ".categories.updated",
         withData(categoryWith("sort_order", std::uint64_t(1) << 63), "category_id", "c1"),
         {receivedCategory, category + "Key \"sort_order\" must be an integer or null, got number"}},
        {"age_restricted as number", ".categories.updated",
         withData(categoryWith("age_restricted", 1), "category_id", "c1"),
         {receivedCategory, category + "Key \"age_restricted\" must be a boolean or null, got number"}},
        {"category without name", ".categories.updated", withData(categoryWith("name", kMissing), "category_id", "c1"),
         {receivedCategory, category + "Missing required key \"name\""}},
        {"category bad date", ".categories.updated", withData(categoryWith("created_at", "yesterday"), "category_id", "c1"),
         {receivedCategory, category + "Invalid date-time in \"created_at\": yesterday"}},
    };
}

TEST_F(EventsTest, MalformedEventsAreLoggedAndChangeNothing)
{
    insertConfigRow();
    // The stored rows use the ids of the bad events, p1 and c1, with the name "Original". An
    // upsert that wrote anything before failing would change an existing row and show in the
    // snapshot.
    publish(subjectFor(".products.created"), bytes(envelope(productData("p1", "Original"), "product_id", "p1")));
    publish(subjectFor(".categories.created"), bytes(envelope(categoryData("c1", "Original"), "category_id", "c1")));
    // Taken once, after the valid events: every case is compared with this same state, so a change
    // made by one case cannot become the accepted starting point of the next.
    const auto before = snapshot();
    for (const BadEvent& bad : badEvents()) {
        SCOPED_TRACE(bad.name);
        // Removes the lines of the valid events and of the previous case, since the comparison
        // below covers the whole log.
        log.clear();
        publish(subjectFor(bad.subjectSuffix), bad.payload);
        // Compares number, order and full text, so an additional line fails the case just as a
        // missing one does.
        EXPECT_EQ(log.lines(), bad.lines);
        EXPECT_EQ(snapshot(), before);
    }
    // The configuration event without data must not count as an update either.
    EXPECT_EQ(configUpdates, 0);
    // Bad payloads must not cost the kiosk its connection, or the valid events after them would be
    // lost too.
    EXPECT_TRUE(service->isConnected());
}

TEST_F(EventsTest, SubjectsOutsideTheSevenAreDropped)
{
    // The server only delivers the subscribed subjects; the queue itself refuses any other.
    const QString subject = QStringLiteral("store.loja-1.products.archived");
    // The count is read before the push, so that the wait below is for this event and not for an
    // earlier one. A refused event counts as handled too; otherwise the wait would not end.
    const auto before = events()->handledCount();
    // The payload is a valid product, which leaves the subject as the only reason to refuse it.
    events()->push(subject, bytes(envelope(productData("p1"), "product_id", "p1")), {});
    waitHandled(before + 1);
    // No "Received" line is expected: the event type comes from the subject, and without one there
    // is nothing to announce.
    EXPECT_EQ(log.lines(), std::vector<std::string>{"❌ Error handling message: Exception: Unknown event type from "
                                                    "subject: store.loja-1.products.archived"});
    EXPECT_TRUE(rows("SELECT id FROM products").empty());
}

}  // namespace
}  // namespace zelbo::test
