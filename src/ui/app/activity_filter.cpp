/*
 * Watches all events of the application object and calls the callback for those isActivity()
 * accepts. The constructor installs the filter and the destructor removes it; without an
 * application object both do nothing.
 */
#include "ui/app/activity_filter.h"

#include <QCoreApplication>
#include <QEvent>

#include <utility>

namespace zelbo {

ActivityFilter::ActivityFilter(std::function<void()> onActivity, QObject* parent)
    : QObject(parent), _onActivity(std::move(onActivity))
{
    if (auto* application = QCoreApplication::instance())
        application->installEventFilter(this);
}

ActivityFilter::~ActivityFilter()
{
    if (auto* application = QCoreApplication::instance())
        application->removeEventFilter(this);
}

// Releases and moves are left out, so a pointer that merely drifts does not count as a person.
bool ActivityFilter::isActivity(const QEvent& event)
{
    switch (event.type()) {
    case QEvent::TouchBegin:
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick:
    case QEvent::KeyPress:
        return true;
    default:
        return false;
    }
}

bool ActivityFilter::eventFilter(QObject* watched, QEvent* event)
{
    // One press reaches the window and then the item under it: each delivery only restarts the wait.
    if (event && isActivity(*event) && _onActivity)
        _onActivity();
    // The base class returns false, which lets the event travel on to its receiver.
    return QObject::eventFilter(watched, event);
}

}  // namespace zelbo
