#pragma once
// The QML side of the idle reset: the shell tells it what the screen shows, it shows the question
// "Ainda está aí?" with its countdown, and it returns the kiosk to the welcome page at zero.

#include "core/provider_scope.h"
#include "ui/app/activity_filter.h"
#include "ui/app/idle_reset_view_model.h"

#include <QMetaObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include <memory>

namespace zelbo {

// `IdleResetWatcher { page: navigator.currentItem.objectName; paymentRunning: ... }`, declared
// once in the shell. Holds the idle reset for the whole run, counts every touch, mouse press and
// key press of the application as activity, and when the countdown reaches zero starts the kiosk
// over through Navigator, as a finished order does. Lives on the event loop's thread.
class IdleResetWatcher : public EntryWatcher {
    Q_OBJECT
    QML_ELEMENT
    // The object name of the page on top of the stack: "welcomePage" and the operator pages
    // ("configScreen", "statusScreen", "operatorPinPage") hold the clock; every other page runs it.
    Q_PROPERTY(QString page READ page WRITE setPage NOTIFY pageChanged)
    // A payment is being waited for on the page on top: the clock holds.
    Q_PROPERTY(bool paymentRunning READ paymentRunning WRITE setPaymentRunning NOTIFY paymentRunningChanged)
    // 1 normally, 3 while audio guidance or larger text is on: both times are multiplied by it.
    Q_PROPERTY(int multiplier READ multiplier WRITE setMultiplier NOTIFY multiplierChanged)
    // The question shows.
    Q_PROPERTY(bool asking READ asking NOTIFY contentChanged)
    // Whole seconds left before the kiosk starts over ("20", "19"...); empty when not asking.
    Q_PROPERTY(QString countdownText READ countdownText NOTIFY contentChanged)

public:
    explicit IdleResetWatcher(QObject* parent = nullptr);
    ~IdleResetWatcher() override;

    // How the shell's page names map to the idle reset's kinds of page.
    static IdleResetViewModel::Page pageKindOf(const QString& objectName);

    const QString& page() const { return _page; }
    void setPage(const QString& page);
    bool paymentRunning() const { return _paymentRunning; }
    void setPaymentRunning(bool running);
    int multiplier() const { return _multiplier; }
    void setMultiplier(int multiplier);

    bool asking() const;
    QString countdownText() const;
    // The idle reset watched (null before the shell is complete).
    IdleResetViewModel* viewModel() const { return _viewModel.get(); }

    // The question's "Continuar" button.
    Q_INVOKABLE void continueSession();

signals:
    void pageChanged();
    void paymentRunningChanged();
    void multiplierChanged();
    void contentChanged();

protected:
    Subscription subscribe(ProviderContainer& container) override;

private:
    void _take(std::shared_ptr<IdleResetViewModel> viewModel);
    void _startOver();

    QString _page;
    bool _paymentRunning = false;
    int _multiplier = 1;
    std::shared_ptr<IdleResetViewModel> _viewModel;
    QMetaObject::Connection _stateConnection;
    QMetaObject::Connection _expiredConnection;
    ActivityFilter _activity;
};

}  // namespace zelbo
