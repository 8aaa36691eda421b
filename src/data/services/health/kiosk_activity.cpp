/*
 * Each setter ignores an unchanged value and stores a new one before emitting `changed`, so a
 * listener that reads back gets the new state.
 */
#include "data/services/health/kiosk_activity.h"

#include "core/clock.h"

namespace zelbo {

KioskActivity::KioskActivity(QObject* parent)
    : QObject(parent)
    , _startedAt(Clock::now())
    , _page(QStringLiteral("welcome"))
{
}

void KioskActivity::setPage(const QString& page)
{
    if (page == _page)
        return;
    _page = page;
    emit changed();
}

void KioskActivity::setAudioGuidance(bool on)
{
    if (on == _audioGuidance)
        return;
    _audioGuidance = on;
    emit changed();
}

}  // namespace zelbo
