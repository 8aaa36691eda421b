/*
 * Keeps two flags and derives the time multiplier from them, so each setter compares the
 * multiplier before and after its change.
 */
#include "ui/app/customer_aids.h"

#include <QQmlEngine>

namespace zelbo {

CustomerAids::CustomerAids(QObject* parent) : QObject(parent) {}

CustomerAids* CustomerAids::of(QQmlEngine& engine)
{
    return engine.singletonInstance<CustomerAids*>(qmlTypeId("Zelbo", 1, 0, "CustomerAids"));
}

void CustomerAids::setAudioGuidance(bool on)
{
    if (on == _audioGuidance)
        return;
    // With larger text already on, turning on audio guidance keeps the multiplier at 3, and only
    // audioGuidanceChanged is emitted.
    const int before = timeMultiplier();
    _audioGuidance = on;
    emit audioGuidanceChanged();
    if (timeMultiplier() != before)
        emit timeMultiplierChanged();
}

void CustomerAids::setLargerText(bool on)
{
    if (on == _largerText)
        return;
    const int before = timeMultiplier();
    _largerText = on;
    emit largerTextChanged();
    if (timeMultiplier() != before)
        emit timeMultiplierChanged();
}

void CustomerAids::endForNextCustomer()
{
    setAudioGuidance(false);
    setLargerText(false);
}

}  // namespace zelbo
