#pragma once
// The screen-test harness: the real shell QML over a container of the test's own, driven the way a
// customer drives it (taps, keys, typing) and read the way a customer or a screen reader reads it.

#include "core/provider_container.h"
#include "ui/core/widgets/image_cache_network_factory.h"

#include <QAccessible>
#include <QImage>
#include <QPointer>
#include <QQmlApplicationEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <functional>
#include <memory>

namespace zelbo::test {

// Every item of the window's scene, depth first from its content item (none without a window).
QList<QQuickItem*> allItems(QQuickWindow* window);

// One accessible object of the window: what a screen reader (or an outside driver) sees.
struct AccessibleNode {
    QAccessible::Role role = QAccessible::NoRole;
    QString name;
    QRect rect;
    bool focusable = false;
    bool checked = false;
};

// Boots ZelboApp.qml exactly as start-up does (import path, image cache, container) with the
// language reset to Portuguese and accessibility switched on. The container is the test's:
// point its database at a temporary file and its peers at 127.0.0.1 before start().
// Waits poll the event loop; a failed wait returns false (the test asserts on it).
class ShellHarness {
public:
    explicit ShellHarness(ProviderContainer& container);
    ~ShellHarness();

    // Loads the shell; false (with the QML errors on stderr) when it does not come up.
    bool start(QSize windowSize = QSize(540, 960));
    QQuickWindow* window() const { return _window; }
    QQmlApplicationEngine& engine() { return *_engine; }
    // The engine's instance of a QML singleton of the module (AppTheme, ScreenScale, Navigator...).
    template <typename T>
    T* singleton(const char* typeName)
    {
        return _engine->singletonInstance<T*>(qmlTypeId("Zelbo", 1, 0, typeName));
    }

    // The first item with this object name that is visible, or else the first at all; null if none.
    QQuickItem* find(const QString& objectName) const;
    // Any object with this object name under the window (items and plain objects such as watchers).
    QObject* findObject(const QString& objectName) const;
    // Every item with this object name, visible or not, in tree order.
    QList<QQuickItem*> findAll(const QString& objectName) const;
    // Waits until an item with this object name is visible (and the stack has stopped moving).
    QQuickItem* waitForItem(const QString& objectName, int timeoutMs = 5000);

    // Taps the centre of the named item once it is visible and enabled; false if it never is.
    bool click(const QString& objectName, int timeoutMs = 5000);
    // Taps the centre of an item.
    void click(QQuickItem* item);
    // Key presses to the window (the focused item gets them).
    void key(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier);
    void type(const QString& text);

    // Waits until some visible item shows exactly this text (the `text` property of labels, buttons,
    // fields) / until none does.
    bool waitForText(const QString& text, int timeoutMs = 5000);
    bool waitForTextGone(const QString& text, int timeoutMs = 5000);
    // The texts of every visible item, in tree order.
    QStringList visibleTexts() const;

    // The object name of the page on top of the stack; the number of pages.
    QString currentPage() const;
    int depth() const;
    // Waits until the page on top has this object name and no transition runs.
    bool waitForPage(const QString& objectName, int timeoutMs = 5000);
    // Waits until the stack has stopped moving.
    bool settle(int timeoutMs = 5000);

    // Resizes the window and lets the layout follow.
    void resize(int width, int height);
    // The window's pixels as they are now; saved as PNG when a path is given (folders made).
    QImage grab(const QString& savePath = QString());

    // The window's accessible objects that have a name or a role worth naming, in tree order,
    // visible ones only.
    QList<AccessibleNode> accessibleNodes() const;
    // The item that has the keyboard focus now.
    QQuickItem* focusedItem() const { return _window ? _window->activeFocusItem() : nullptr; }

    // Polls the event loop until `condition` holds (true) or the time is up (false).
    static bool waitUntil(const std::function<bool()>& condition, int timeoutMs = 5000);

private:
    ProviderContainer& _container;
    QTemporaryDir _cacheDir;
    // Before the engine, which uses it to its end without owning it.
    std::unique_ptr<ImageCacheNetworkFactory> _networkFactory;
    std::unique_ptr<QQmlApplicationEngine> _engine;
    QPointer<QQuickWindow> _window;
};

// True when the item and every parent up to the window are visible with some opacity.
bool isShown(const QQuickItem* item);

}  // namespace zelbo::test
