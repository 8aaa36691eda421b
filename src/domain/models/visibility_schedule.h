#pragma once
// The daily window in which a product may be ordered.

#include <QString>
#include <QTime>

#include <nlohmann/json.hpp>

#include <cstddef>

namespace zelbo {

// A daily window given as "HH:mm" texts; both ends are included, to the minute.
class VisibilitySchedule {
public:
    VisibilitySchedule(QString startTime, QString endTime);

    const QString& startTime() const { return _startTime; }
    const QString& endTime() const { return _endTime; }

    // Whether the current local time (Clock::now()) lies in the window.
    bool isVisibleNow() const;

    // The rule itself: the "HH:mm" text of `localTime` compared as text with both ends. The texts are
    // not validated, and a window whose start is after its end (22:00 to 02:00) matches no time.
    bool isVisibleAt(const QTime& localTime) const;

    // {"startTime": ..., "endTime": ...}
    nlohmann::ordered_json toJson() const;

    std::size_t hash() const;
    friend bool operator==(const VisibilitySchedule& a, const VisibilitySchedule& b) = default;

private:
    QString _startTime;
    QString _endTime;
};

}  // namespace zelbo

template <>
struct std::hash<zelbo::VisibilitySchedule> {
    std::size_t operator()(const zelbo::VisibilitySchedule& value) const { return value.hash(); }
};
