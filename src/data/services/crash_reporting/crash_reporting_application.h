#pragma once
// The application object in the form the crash-reporting client instruments: exceptions that reach
// the event loop are reported instead of ending the process.

#include "data/services/crash_reporting/crash_reporter.h"

#include <QEvent>
#include <QGuiApplication>
#include <QObject>

#include <exception>

namespace zelbo {

// A Qt application whose event delivery reports escaping exceptions and carries on with the next event.
template <class Base>
class CrashReportingApplication : public Base {
public:
    using Base::Base;

    bool notify(QObject* receiver, QEvent* event) override
    {
        try {
            return Base::notify(receiver, event);
        } catch (...) {
            CrashReporter::instance().captureUnhandledException(std::current_exception());
            return false;
        }
    }
};

// The kiosk's application object.
using CrashReportingGuiApplication = CrashReportingApplication<QGuiApplication>;

}  // namespace zelbo
