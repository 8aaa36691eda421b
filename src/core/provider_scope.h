#pragma once
// How screens reach the service container: the engine carries it, and a QML-side watcher holds one
// entry for as long as the page that declares it lives (so popping a page releases what it watched).

#include "core/provider_container.h"

#include <QObject>
#include <QQmlParserStatus>
#include <QString>
#include <QtQml/qqmlregistration.h>

class QQmlEngine;

namespace zelbo {

// Exposes the container to every QML object created by an engine.
class ProviderScope {
public:
    static void attach(QQmlEngine& engine, ProviderContainer& container);
    // The container of the engine that created `object`, or null outside such an engine.
    static ProviderContainer* containerFor(const QObject* object);
};

// Base of the QML types that watch one entry. A subclass subscribes in subscribe() and refreshes
// its own properties from the listener (what a load is doing is the watched state's business, not
// the watcher's); the subscription ends with the object (its page).
class EntryWatcher : public QObject, public QQmlParserStatus {
    Q_OBJECT
    Q_INTERFACES(QQmlParserStatus)
    QML_ANONYMOUS

public:
    explicit EntryWatcher(QObject* parent = nullptr);
    ~EntryWatcher() override;

    void classBegin() override {}
    void componentComplete() override;

protected:
    // Listens to the watched entry; called once the QML object is complete and when resubscribe() asks.
    virtual Subscription subscribe(ProviderContainer& container) = 0;
    // Drops the current subscription and subscribes again (an argument of the watched family changed).
    void resubscribe();
    // Listens to a plain entry and hands its value to `take` now and after every change. A change is
    // read back on the next turn of the loop: the entry may notify from inside its own computation.
    template <typename P, typename Take>
    Subscription listenAndTake(ProviderContainer& container, const P& provider, Take take)
    {
        auto subscription = container.listen(provider, [this, provider, take]() {
            QMetaObject::invokeMethod(
                this,
                [this, provider, take]() {
                    if (this->container() && this->container()->exists(provider))
                        take(this->container()->read(provider));
                },
                Qt::QueuedConnection);
        });
        take(container.read(provider));
        return subscription;
    }
    ProviderContainer* container() const { return _container; }

private:
    ProviderContainer* _container = nullptr;
    Subscription _subscription;
    bool _complete = false;
};

}  // namespace zelbo
