#include "core/date_time_text.h"

#include "core/hash.h"

#include <functional>

namespace zelbo {
namespace {

bool isUtc(const QDateTime& moment)
{
    return moment.timeSpec() == Qt::UTC;
}

QString extendedText(const QDateTime& moment, bool zulu)
{
    const QDate date = moment.date();
    const QTime time = moment.time();
    QString text = QString::asprintf("%04d-%02d-%02dT%02d:%02d:%02d.%03d", date.year(), date.month(),
                                     date.day(), time.hour(), time.minute(), time.second(), time.msec());
    if (zulu)
        text += QLatin1Char('Z');
    return text;
}

// Reads `count` decimal digits at `at`, moving past them; -1 when they are not all digits.
int readDigits(QStringView text, qsizetype& at, int count)
{
    if (at + count > text.size())
        return -1;
    int value = 0;
    for (int i = 0; i < count; ++i) {
        const QChar c = text[at + i];
        if (c < u'0' || c > u'9')
            return -1;
        value = value * 10 + (c.unicode() - u'0');
    }
    at += count;
    return value;
}

// Moves past `separator` when it is next; true when it was.
bool skip(QStringView text, qsizetype& at, QChar separator)
{
    if (at < text.size() && text[at] == separator) {
        ++at;
        return true;
    }
    return false;
}

}  // namespace

std::optional<QDateTime> parseIsoDateTime(const QString& input)
{
    const QStringView text(input);
    qsizetype at = 0;
    // The date: YYYY-MM-DD or YYYYMMDD; the time follows the same form.
    const int year = readDigits(text, at, 4);
    const bool extended = skip(text, at, u'-');
    const int month = readDigits(text, at, 2);
    if (extended && !skip(text, at, u'-'))
        return std::nullopt;
    const int day = readDigits(text, at, 2);
    if (year < 0 || month < 0 || day < 0 || !skip(text, at, u'T'))
        return std::nullopt;
    const int hour = readDigits(text, at, 2);
    if (extended && !skip(text, at, u':'))
        return std::nullopt;
    const int minute = readDigits(text, at, 2);
    // The seconds may be left out (14:05, 1405).
    int second = 0;
    if (extended ? skip(text, at, u':') : at < text.size() && text[at] >= u'0' && text[at] <= u'9')
        second = readDigits(text, at, 2);
    if (hour < 0 || minute < 0 || second < 0)
        return std::nullopt;
    int millisecond = 0;
    if (skip(text, at, u'.') || skip(text, at, u',')) {
        int digits = 0;
        while (at < text.size() && text[at] >= u'0' && text[at] <= u'9') {
            if (digits < 3)
                millisecond = millisecond * 10 + (text[at].unicode() - u'0');
            ++digits;
            ++at;
        }
        if (digits == 0)
            return std::nullopt;
        for (int i = digits; i < 3; ++i)
            millisecond *= 10;
    }
    const QDate date(year, month, day);
    const QTime time(hour, minute, second, millisecond);
    if (!date.isValid() || !time.isValid())
        return std::nullopt;
    if (at == text.size())
        return QDateTime(date, time, Qt::LocalTime);
    if (skip(text, at, u'Z'))
        return at == text.size() ? std::optional(QDateTime(date, time, Qt::UTC)) : std::nullopt;
    const QChar sign = text[at++];
    if (sign != u'+' && sign != u'-')
        return std::nullopt;
    const int offsetHours = readDigits(text, at, 2);
    int offsetMinutes = 0;
    if (at < text.size()) {
        skip(text, at, u':');  // +hh:mm and +hhmm are both seen in either form
        offsetMinutes = readDigits(text, at, 2);
    }
    if (offsetHours < 0 || offsetHours > 23 || offsetMinutes < 0 || offsetMinutes > 59 || at != text.size())
        return std::nullopt;
    const int offsetSeconds = (sign == u'+' ? 1 : -1) * (offsetHours * 3600 + offsetMinutes * 60);
    return QDateTime(date, time, Qt::OffsetFromUTC, offsetSeconds);
}

QString isoDateTimeText(const QDateTime& moment)
{
    if (isUtc(moment))
        return extendedText(moment, true);
    return extendedText(moment.toLocalTime(), false);
}

QString utcIsoDateTimeText(const QDateTime& moment)
{
    return extendedText(moment.toUTC(), true);
}

bool sameDateTime(const QDateTime& a, const QDateTime& b)
{
    return a == b && isUtc(a) == isUtc(b);
}

std::size_t hashDateTime(const QDateTime& moment)
{
    std::size_t seed = 0;
    hashCombine(seed, std::hash<bool>{}(moment.isValid()));
    hashCombine(seed, std::hash<qint64>{}(moment.isValid() ? moment.toMSecsSinceEpoch() : 0));
    hashCombine(seed, std::hash<bool>{}(isUtc(moment)));
    return seed;
}

}  // namespace zelbo
