// A page that watches an entry holds it while it is on the stack; popping the page releases it.
#include "core/provider_scope.h"

#include "support/test_environment.h"

#include <QQmlApplicationEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QtTest>

namespace {

int cleanups = 0;

const zelbo::Provider<int> pageCounterProvider{"pageCounterProvider",
                                               [](zelbo::Ref& ref) {
                                                   ref.onDispose([]() { ++cleanups; });
                                                   return 7;
                                               },
                                               zelbo::Lifetime::AutoDispose};

class CounterWatcher : public zelbo::EntryWatcher {
    Q_OBJECT
    Q_PROPERTY(int value READ value NOTIFY valueChanged)

public:
    using EntryWatcher::EntryWatcher;
    int value() const { return _value; }

signals:
    void valueChanged();

protected:
    zelbo::Subscription subscribe(zelbo::ProviderContainer& container) override
    {
        auto subscription = container.listen(pageCounterProvider, [this, &container]() { refresh(container); });
        refresh(container);
        return subscription;
    }

private:
    void refresh(zelbo::ProviderContainer& container)
    {
        _value = container.read(pageCounterProvider);
        emit valueChanged();
    }
    int _value = 0;
};

const char* kQml = R"(
import QtQuick
import QtQuick.Controls
import WatchTest

ApplicationWindow {
    width: 200; height: 200; visible: true
    property int shownValue: stack.currentItem && stack.currentItem.watched ? stack.currentItem.watched.value : -1
    StackView { id: stack; objectName: "stack"; anchors.fill: parent; initialItem: Item {} }
    Component {
        id: page
        Item {
            property alias watched: watcher
            CounterWatcher { id: watcher }
        }
    }
    function pushPage() { stack.push(page) }
    function popPage() { stack.pop() }
}
)";

}  // namespace

class QmlWatchTest : public QObject {
    Q_OBJECT

private slots:
    void pageHoldsEntryUntilPopped()
    {
        zelbo::ProviderContainer container;
        QQmlApplicationEngine engine;
        zelbo::ProviderScope::attach(engine, container);
        engine.loadData(kQml);
        QCOMPARE(engine.rootObjects().size(), 1);
        QObject* root = engine.rootObjects().first();

        QVERIFY(!container.exists(pageCounterProvider));
        QMetaObject::invokeMethod(root, "pushPage");
        QTRY_VERIFY(container.exists(pageCounterProvider));
        QTRY_COMPARE(root->property("shownValue").toInt(), 7);

        QMetaObject::invokeMethod(root, "popPage");
        QTRY_VERIFY_WITH_TIMEOUT(!container.exists(pageCounterProvider), 5000);
        QCOMPARE(cleanups, 1);
    }
};

int main(int argc, char** argv)
{
    zelbo::test::pinProcessEnvironment();
    QGuiApplication app(argc, argv);
    qmlRegisterType<CounterWatcher>("WatchTest", 1, 0, "CounterWatcher");
    QmlWatchTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "qml_watch_test.moc"
