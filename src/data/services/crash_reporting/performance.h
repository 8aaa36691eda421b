#pragma once
// Performance transactions and their spans: timed operations sent as traces to the crash-report server.

#include <nlohmann/json.hpp>

#include <QString>
#include <QVariant>

#include <functional>
#include <memory>

namespace zelbo {

namespace detail {
struct TraceRecord;
struct SpanRecord;
}  // namespace detail

// A timed step inside a transaction. A default-constructed span does nothing (reporting disabled).
// Copies share the same span; finishing twice keeps the first end.
class Span {
public:
    Span() = default;

    // Starts a span below this one.
    Span startChild(const QString& op, const QString& description = {}) const;
    // A value shown with the span; secrets are scrubbed before it leaves.
    void setData(const QString& key, const QVariant& value) const;
    void finish(const QString& status = {}) const;

    bool isRecording() const { return _trace != nullptr; }
    bool isFinished() const;

protected:
    Span(std::shared_ptr<detail::TraceRecord> trace, std::shared_ptr<detail::SpanRecord> span)
        : _trace(std::move(trace)), _span(std::move(span)) {}

    std::shared_ptr<detail::TraceRecord> _trace;
    std::shared_ptr<detail::SpanRecord> _span;
};

// A whole operation (start to first frame, a page, a payment). Finishing it sends it with its
// finished spans; spans still running are closed with status "cancelled".
class Transaction : public Span {
public:
    Transaction() = default;

    // Where a finished transaction goes: its event and the trace header of its envelope.
    using Sink = std::function<void(nlohmann::json event, nlohmann::json traceHeader)>;
    // A recording transaction beginning now (or at startTimestamp, seconds since the epoch, when > 0).
    static Transaction start(const QString& name, const QString& op, Sink sink, double startTimestamp = 0);

    void finish(const QString& status = QStringLiteral("ok")) const;

private:
    using Span::Span;
};

}  // namespace zelbo
