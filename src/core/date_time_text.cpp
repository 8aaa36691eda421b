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

}  // namespace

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
