#pragma once
// Date-time texts and comparisons shared by the value types.

#include <QDateTime>
#include <QString>

#include <cstddef>
#include <optional>

namespace zelbo {

// ISO 8601 extended form with milliseconds: "2025-03-07T11:05:09.250" for a local value,
// "2025-03-07T14:05:09.250Z" for a UTC value. Qt keeps no microseconds, so there are never six digits.
QString isoDateTimeText(const QDateTime& moment);

// The moment converted to UTC, in the form above with its "Z" (the form of published bodies).
QString utcIsoDateTimeText(const QDateTime& moment);

// Reads an ISO 8601 date-time: the extended form (2025-03-07T14:05:09) or the basic one
// (20250307T140509), with or without a fraction of seconds (any number of digits after '.' or ',';
// whatever lies below the millisecond is dropped, never rounded up) and with or without a zone
// ("Z", "+hh:mm", "+hhmm", "+hh"; none means local time); the seconds may be left out. Nothing
// when the text is not one.
std::optional<QDateTime> parseIsoDateTime(const QString& text);

// Value equality of date-times: the same instant, and both UTC or both local.
bool sameDateTime(const QDateTime& a, const QDateTime& b);

// A hash consistent with sameDateTime.
std::size_t hashDateTime(const QDateTime& moment);

}  // namespace zelbo
