/*
 * Records timed operations as a tree of spans and turns the tree into one JSON event when its
 * transaction finishes. Handles are small copies sharing one trace record, whose mutex guards the
 * changing span data, so different threads can work on spans of the same trace.
 * Transaction::finish() closes what is still running, builds the event and passes it to the sink;
 * whatever spans record later is not part of it. A handle without a trace ignores every call.
 */
#include "data/services/crash_reporting/performance.h"

#include "data/services/crash_reporting/sentry_event.h"

#include <QJsonValue>

#include <mutex>
#include <vector>

namespace zelbo {
namespace detail {

// Creating a record starts its clock, since the id and start time come from the member
// initializers.
struct SpanRecord {
    std::string spanId = sentry::newSpanId();
    std::string parentSpanId;
    std::string op;
    std::string description;
    std::string status;
    double start = sentry::nowSeconds();
    double end = 0;  // 0: still running
    nlohmann::json data = nlohmann::json::object();
};

struct TraceRecord {
    std::mutex mutex;
    std::string traceId = sentry::newEventId();
    std::string name;
    std::shared_ptr<SpanRecord> root;
    // Holds the spans of every depth in one flat list, without the root; only parentSpanId
    // expresses the nesting.
    std::vector<std::shared_ptr<SpanRecord>> children;
    Transaction::Sink sink;
};

}  // namespace detail

namespace {

// The caller holds the trace's mutex. A span finished without a status is reported as "ok", and
// empty optional members are left out.
nlohmann::json spanJson(const detail::SpanRecord& span, const std::string& traceId)
{
    nlohmann::json json = {{"trace_id", traceId},
                           {"span_id", span.spanId},
                           {"op", span.op},
                           {"start_timestamp", span.start},
                           {"timestamp", span.end},
                           {"status", span.status.empty() ? std::string("ok") : span.status}};
    if (!span.parentSpanId.empty())
        json["parent_span_id"] = span.parentSpanId;
    if (!span.description.empty())
        json["description"] = span.description;
    if (!span.data.empty())
        json["data"] = span.data;
    return json;
}

}  // namespace

Span Span::startChild(const QString& op, const QString& description) const
{
    if (!_trace)
        return {};
    // The start time is taken before waiting for the mutex, so contention does not shorten the
    // measured span.
    auto child = std::make_shared<detail::SpanRecord>();
    child->op = op.toStdString();
    child->description = description.toStdString();
    std::lock_guard lock(_trace->mutex);
    child->parentSpanId = _span->spanId;
    _trace->children.push_back(child);
    return Span(_trace, child);
}

void Span::setData(const QString& key, const QVariant& value) const
{
    if (!_trace)
        return;
    // Numbers are stored as doubles, so an integer 5 becomes 5.0. Anything neither boolean nor
    // numeric goes through QVariant::toString(), which is empty for types it cannot convert. The
    // conversion needs no lock; only the store below does.
    const QJsonValue json = QJsonValue::fromVariant(value);
    nlohmann::json v;
    if (json.isBool())
        v = json.toBool();
    else if (json.isDouble())
        v = json.toDouble();
    else
        v = value.toString().toStdString();
    std::lock_guard lock(_trace->mutex);
    _span->data[key.toStdString()] = std::move(v);
}

void Span::finish(const QString& status) const
{
    if (!_trace)
        return;
    std::lock_guard lock(_trace->mutex);
    // This also covers a span that the transaction has already closed as "cancelled": a late
    // finish() changes neither its end nor its status.
    if (_span->end != 0)
        return;
    _span->end = sentry::nowSeconds();
    if (!status.isEmpty())
        _span->status = status.toStdString();
}

bool Span::isFinished() const
{
    if (!_trace)
        return true;
    std::lock_guard lock(_trace->mutex);
    return _span->end != 0;
}

// The returned handle points at the root span, so startChild() on the transaction creates spans
// directly below the root.
Transaction Transaction::start(const QString& name, const QString& op, Sink sink, double startTimestamp)
{
    auto trace = std::make_shared<detail::TraceRecord>();
    trace->name = name.toStdString();
    trace->sink = std::move(sink);
    trace->root = std::make_shared<detail::SpanRecord>();
    trace->root->op = op.toStdString();
    if (startTimestamp > 0)
        trace->root->start = startTimestamp;
    return Transaction(trace, trace->root);
}

void Transaction::finish(const QString& status) const
{
    if (!_trace)
        return;
    nlohmann::json event;
    nlohmann::json traceHeader;
    // The sink is moved out under the lock but called after it is released, so it can use the
    // trace without deadlocking and does not hold up other threads.
    Sink sink;
    {
        std::lock_guard lock(_trace->mutex);
        detail::SpanRecord& root = *_trace->root;
        // A second finish() leaves here, before the sink is reached, so the event is not sent
        // twice.
        if (root.end != 0)
            return;
        root.end = sentry::nowSeconds();
        if (root.status.empty() || !status.isEmpty())
            root.status = status.isEmpty() ? std::string("ok") : status.toStdString();
        nlohmann::json spans = nlohmann::json::array();
        for (const auto& child : _trace->children) {
            // A running child gets the root's end time: if the root ends at 12.5, so does the
            // child, and it does not outlast its transaction.
            if (child->end == 0) {
                child->end = root.end;
                child->status = "cancelled";
            }
            spans.push_back(spanJson(*child, _trace->traceId));
        }
        nlohmann::json trace = {{"trace_id", _trace->traceId},
                                {"span_id", root.spanId},
                                {"op", root.op},
                                {"status", root.status}};
        if (!root.data.empty())
            trace["data"] = root.data;
        event = {{"type", "transaction"},
                 {"transaction", _trace->name},
                 {"transaction_info", {{"source", "custom"}}},
                 {"start_timestamp", root.start},
                 {"timestamp", root.end},
                 {"spans", spans},
                 {"contexts", {{"trace", trace}}}};
        traceHeader = {{"trace_id", _trace->traceId}, {"transaction", _trace->name}};
        sink = std::move(_trace->sink);
    }
    if (sink)
        sink(std::move(event), std::move(traceHeader));
}

}  // namespace zelbo
