#pragma once
// The shell's key helpers (`window: app`) watch their window's events before its items do.

#include <QObject>
#include <QPointer>
#include <QQuickWindow>

namespace zelbo {

// Moves `filter`'s event filter from `watched` to `window` and keeps `window` in `watched`; false
// (nothing done) when `window` is the one already watched.
inline bool watchWindowEvents(QObject* filter, QPointer<QQuickWindow>& watched, QQuickWindow* window)
{
    if (window == watched)
        return false;
    if (watched)
        watched->removeEventFilter(filter);
    watched = window;
    if (watched)
        watched->installEventFilter(filter);
    return true;
}

}  // namespace zelbo
