/*
 * Starts the QML application, then finds, drives and reads its items by object name. Lookups walk
 * the live item tree from the window on each call and keep no cache, so a result holds only until
 * events run again. The waits go through waitUntil, which repeats a lookup while the event loop
 * turns. Input and grabbing use the window directly, so start() has to succeed first, whereas the
 * lookups give empty results without a window.
 */
#include "ui/shell_harness.h"

#include "core/provider_scope.h"
#include "ui/app/language.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QKeyEvent>
#include <QTest>
#include <QtQml/qqmlextensionplugin.h>

// The module is linked statically, so this reference keeps its plugin in the binary and its QML
// types registered.
Q_IMPORT_QML_PLUGIN(ZelboPlugin)

namespace zelbo::test {

namespace {


// Appends a node before its children, so the list comes out in tree order. The root has depth 0,
// and anything deeper than 64 is cut off, which bounds the recursion.
void collectAccessible(QAccessibleInterface* node, QList<AccessibleNode>& out, int depth)
{
    if (!node || !node->isValid() || depth > 64)
        return;
    const QAccessible::State state = node->state();
    // Leaving here drops the whole subtree, not just this node.
    if (state.invisible || state.offscreen)
        return;
    const QString name = node->text(QAccessible::Name);
    const QAccessible::Role role = node->role();
    // A named node is kept whatever its role; an unnamed one only if its role says more than plain
    // container. An unnamed Pane is left out, an unnamed Button stays. Children of a node left out
    // are still visited.
    if (!name.isEmpty() || (role != QAccessible::Client && role != QAccessible::NoRole && role != QAccessible::Pane
                            && role != QAccessible::Window)) {
        out.append({role, name, node->rect(), bool(state.focusable), bool(state.checked)});
    }
    for (int i = 0; i < node->childCount(); ++i)
        collectAccessible(node->child(i), out, depth + 1);
}

}  // namespace

// The walk over the parents is needed because opacity() gives an item's own value: a label at 1
// inside a page at 0 is not shown. Null gives false.
bool isShown(const QQuickItem* item)
{
    for (const QQuickItem* i = item; i; i = i->parentItem()) {
        if (!i->isVisible() || i->opacity() <= 0)
            return false;
    }
    return item != nullptr;
}

ShellHarness::ShellHarness(ProviderContainer& container) : _container(container) {}

ShellHarness::~ShellHarness()
{
    // Pages go before the container's entries they watch.
    _engine.reset();
}

bool ShellHarness::start(QSize windowSize)
{
    Language::apply(QString::fromLatin1(Language::defaultCode));
    QAccessible::setActive(true);
    _engine = std::make_unique<QQmlApplicationEngine>();
    _engine->addImportPath(QStringLiteral("qrc:/qt/qml"));
    // The factory has to be set before load(), because the engine creates its network managers
    // through it as the QML asks for them.
    _networkFactory = std::make_unique<ImageCacheNetworkFactory>(_cacheDir.path());
    _engine->setNetworkAccessManagerFactory(_networkFactory.get());
    ProviderScope::attach(*_engine, _container);
    _engine->load(QUrl(QStringLiteral("qrc:/qt/qml/Zelbo/ui/app/ZelboApp.qml")));
    // Loading from qrc is synchronous, so an empty list here already means failure.
    if (_engine->rootObjects().isEmpty())
        return false;
    _window = qobject_cast<QQuickWindow*>(_engine->rootObjects().first());
    if (!_window)
        return false;
    _window->resize(windowSize);
    _window->show();
    if (!QTest::qWaitForWindowExposed(_window))
        return false;
    return waitForPage(QStringLiteral("welcomePage"));
}

QList<QQuickItem*> ShellHarness::findAll(const QString& objectName) const
{
    QList<QQuickItem*> found;
    for (QQuickItem* item : allItems(_window)) {
        if (item->objectName() == objectName)
            found.append(item);
    }
    return found;
}

QObject* ShellHarness::findObject(const QString& objectName) const
{
    if (!_engine || _engine->rootObjects().isEmpty())
        return nullptr;
    QObject* root = _engine->rootObjects().first();
    // findChild searches only below the root, so the root's own name is compared first.
    return root->objectName() == objectName ? root : root->findChild<QObject*>(objectName);
}

QQuickItem* ShellHarness::find(const QString& objectName) const
{
    const QList<QQuickItem*> found = findAll(objectName);
    for (QQuickItem* item : found) {
        if (isShown(item))
            return item;
    }
    return found.isEmpty() ? nullptr : found.first();
}

QQuickItem* ShellHarness::waitForItem(const QString& objectName, int timeoutMs)
{
    QQuickItem* item = nullptr;
    waitUntil(
        [&] {
            item = find(objectName);
            // settle(0) checks once without waiting, which leaves the polling and the time limit
            // to the outer waitUntil.
            return item && isShown(item) && settle(0);
        },
        timeoutMs);
    return item && isShown(item) ? item : nullptr;
}

bool ShellHarness::click(const QString& objectName, int timeoutMs)
{
    QQuickItem* item = nullptr;
    const bool ready = waitUntil(
        [&] {
            item = find(objectName);
            return item && isShown(item) && item->isEnabled() && settle(0);
        },
        timeoutMs);
    if (!ready)
        return false;
    // No events run between the last successful check and this click, so the item found is still
    // the one tapped.
    click(item);
    return true;
}

void ShellHarness::click(QQuickItem* item)
{
    // For an item 100 by 40 with its corner at scene (10, 20), the centre is (60, 40).
    const QPointF centre = item->mapToScene(QPointF(item->width() / 2, item->height() / 2));
    QTest::mouseClick(_window, Qt::LeftButton, Qt::NoModifier, centre.toPoint());
}

void ShellHarness::key(Qt::Key key, Qt::KeyboardModifiers modifiers)
{
    QTest::keyClick(_window, key, modifiers);
}

void ShellHarness::type(const QString& text)
{
    // One press and release per character, carrying the character's text (accents included).
    for (const QChar c : text) {
        // Only ASCII letters, digits and the space get a real key code: 'a' gives 65 (Key_A) with
        // the text "a". 'é' or '.' gives Key_unknown, and the text alone carries the character.
        const int code = c.isLetterOrNumber() && c.unicode() < 0x80 ? c.toUpper().unicode()
                         : c == QLatin1Char(' ')                      ? int(Qt::Key_Space)
                                                                      : int(Qt::Key_unknown);
        QKeyEvent press(QEvent::KeyPress, code, Qt::NoModifier, QString(c));
        QKeyEvent release(QEvent::KeyRelease, code, Qt::NoModifier, QString(c));
        QCoreApplication::sendEvent(_window, &press);
        QCoreApplication::sendEvent(_window, &release);
    }
}

QStringList ShellHarness::visibleTexts() const
{
    QStringList texts;
    for (QQuickItem* item : allItems(_window)) {
        // Items without a `text` property give an invalid variant and are skipped.
        const QVariant text = item->property("text");
        if (text.isValid() && text.canConvert<QString>() && !text.toString().isEmpty() && isShown(item))
            texts.append(text.toString());
    }
    return texts;
}

bool ShellHarness::waitForText(const QString& text, int timeoutMs)
{
    return waitUntil([&] { return visibleTexts().contains(text); }, timeoutMs);
}

bool ShellHarness::waitForTextGone(const QString& text, int timeoutMs)
{
    return waitUntil([&] { return !visibleTexts().contains(text); }, timeoutMs);
}

QString ShellHarness::currentPage() const
{
    QQuickItem* stack = find(QStringLiteral("navigator"));
    if (!stack)
        return {};
    // An empty stack has a null current item, which yields an empty name.
    auto* top = stack->property("currentItem").value<QQuickItem*>();
    return top ? top->objectName() : QString();
}

int ShellHarness::depth() const
{
    QQuickItem* stack = find(QStringLiteral("navigator"));
    return stack ? stack->property("depth").toInt() : 0;
}

bool ShellHarness::settle(int timeoutMs)
{
    QQuickItem* stack = find(QStringLiteral("navigator"));
    if (!stack)
        return false;
    // Pages not moving, and no dialog half-way in or out (its shade would take the next tap).
    QObject* root = _engine->rootObjects().first();
    // The root is fetched only after the navigator was found, which guarantees a loaded window.
    // With a timeout of 0 this is a single check.
    return waitUntil(
        [&] {
            if (stack->property("busy").toBool())
                return false;
            // Popups are plain objects rather than items, so allItems would miss them; they are
            // matched by class name because QQuickPopup is private to Qt. A popup fully open or
            // fully closed does not hold up settling.
            for (QObject* object : root->findChildren<QObject*>()) {
                if (object->inherits("QQuickPopup") && object->property("visible").toBool()
                    && !object->property("opened").toBool())
                    return false;
            }
            return true;
        },
        timeoutMs);
}

bool ShellHarness::waitForPage(const QString& objectName, int timeoutMs)
{
    return waitUntil([&] { return currentPage() == objectName && settle(0); }, timeoutMs);
}

void ShellHarness::resize(int width, int height)
{
    _window->resize(width, height);
    // The window system may apply the size later, so this waits for it, at most 2 seconds, before
    // the remaining events are processed.
    waitUntil([&] { return _window->width() == width && _window->height() == height; }, 2000);
    QCoreApplication::processEvents();
}

QImage ShellHarness::grab(const QString& savePath)
{
    const QImage image = _window->grabWindow();
    if (!savePath.isEmpty()) {
        // QImage::save does not create missing folders.
        QDir().mkpath(QFileInfo(savePath).absolutePath());
        image.save(savePath);
    }
    return image;
}

QList<AccessibleNode> ShellHarness::accessibleNodes() const
{
    QList<AccessibleNode> nodes;
    if (_window)
        collectAccessible(QAccessible::queryAccessibleInterface(_window.data()), nodes, 0);
    return nodes;
}

// The condition is tested before the clock, so it runs at least once even with a timeout of 0, and
// a change during the last pause still counts. Slow conditions can stretch the total beyond
// timeoutMs.
bool ShellHarness::waitUntil(const std::function<bool()>& condition, int timeoutMs)
{
    QElapsedTimer timer;
    timer.start();
    for (;;) {
        if (condition())
            return true;
        if (timer.elapsed() >= timeoutMs)
            return false;
        // qWait processes events as it waits; without that, animations, timers and network replies
        // would not advance and the condition could not change.
        QTest::qWait(5);
    }
}

namespace {

// A parent comes before its children, which gives findAll and visibleTexts their order.
void collectItems(QQuickItem* item, QList<QQuickItem*>& out)
{
    out.append(item);
    for (QQuickItem* child : item->childItems())
        collectItems(child, out);
}

}  // namespace

QList<QQuickItem*> allItems(QQuickWindow* window)
{
    QList<QQuickItem*> items;
    if (window)
        collectItems(window->contentItem(), items);
    return items;
}

}  // namespace zelbo::test
