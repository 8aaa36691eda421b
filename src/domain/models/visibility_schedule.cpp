/*
 * Decides whether a time of day falls in a window kept as two texts, and gives the window's JSON
 * form and hash. isVisibleNow only supplies the clock's time, while isVisibleAt holds the rule and
 * can be asked about another time. The texts are stored as given.
 */
#include "domain/models/visibility_schedule.h"

#include "core/clock.h"
#include "core/hash.h"

namespace zelbo {

VisibilitySchedule::VisibilitySchedule(QString startTime, QString endTime)
    : _startTime(std::move(startTime)), _endTime(std::move(endTime))
{
}

bool VisibilitySchedule::isVisibleNow() const
{
    return isVisibleAt(Clock::now().time());
}

bool VisibilitySchedule::isVisibleAt(const QTime& localTime) const
{
    // Seconds are dropped and hours padded: 9:05:59 becomes "09:05", so an end of "09:05" still
    // holds until 09:06.
    const QString current = QString::asprintf("%02d:%02d", localTime.hour(), localTime.minute());
    // Plain UTF-16 code-unit comparison: "9:00" sorts after every "HH:mm", so it never matches.
    if (QString::compare(current, _startTime, Qt::CaseSensitive) < 0)
        return false;
    return QString::compare(current, _endTime, Qt::CaseSensitive) <= 0;
}

nlohmann::ordered_json VisibilitySchedule::toJson() const
{
    nlohmann::ordered_json json;
    json["startTime"] = _startTime.toStdString();
    json["endTime"] = _endTime.toStdString();
    return json;
}

std::size_t VisibilitySchedule::hash() const
{
    std::size_t seed = 0;
    hashCombine(seed, hashText(_startTime));
    hashCombine(seed, hashText(_endTime));
    return seed;
}

}  // namespace zelbo
