/*
 * Filters the key presses of one window and turns arrows into focus moves. eventFilter() sorts out
 * keys that are not its business, then picks a path by the focused item: a card, a category or
 * another button. Cards and categories are recognised by their QML object names, so renaming those
 * in QML breaks the navigation without any error here. Returning true consumes the key; returning
 * false lets the focused item have it.
 */
#include "ui/app/arrow_keys.h"

#include "ui/app/window_key_watch.h"

#include <QKeyEvent>
#include <QQuickItem>

#include <functional>

namespace zelbo {

namespace {

// QQuickItemView::Contain: scroll just enough for the whole cell to show.
constexpr int containPosition = 4;

bool isCategory(const QQuickItem* item)
{
    return item
           && (item->objectName() == QLatin1String("categoryAll")
               || item->objectName().startsWith(QLatin1String("category_")));
}

bool isCard(const QQuickItem* item)
{
    return item && item->objectName().startsWith(QLatin1String("productCard_"));
}

QQuickItem* ancestorNamed(QQuickItem* item, const QString& name)
{
    for (QQuickItem* at = item; at; at = at->parentItem()) {
        if (at->objectName() == name)
            return at;
    }
    return nullptr;
}

// Depth first from `root`, the first item `match` accepts.
QQuickItem* findItem(QQuickItem* root, const std::function<bool(QQuickItem*)>& match)
{
    // A null root is allowed, which lets callers pass the content of a window that may be gone.
    // Hidden items are visited too, so `match` has to test visibility itself.
    if (!root)
        return nullptr;
    if (match(root))
        return root;
    for (QQuickItem* child : root->childItems()) {
        if (QQuickItem* found = findItem(child, match))
            return found;
    }
    return nullptr;
}

// Null is accepted and ignored, so lookups that find nothing can be passed straight in. The Tab
// reason makes controls show their keyboard focus mark.
void focus(QQuickItem* item)
{
    if (item)
        item->forceActiveFocus(Qt::TabFocusReason);
}

// The card at `index` of the grid, scrolled into view first so that it exists.
QQuickItem* cardAt(QQuickItem* grid, int index)
{
    // The order matters: a grid view creates only the cells near its visible part, and itemAtIndex
    // gives null for a cell that does not exist yet.
    QMetaObject::invokeMethod(grid, "positionViewAtIndex", Q_ARG(int, index), Q_ARG(int, containPosition));
    QQuickItem* card = nullptr;
    QMetaObject::invokeMethod(grid, "itemAtIndex", Q_RETURN_ARG(QQuickItem*, card), Q_ARG(int, index));
    return card;
}

}  // namespace

ArrowKeys::ArrowKeys(QObject* parent) : QObject(parent) {}

ArrowKeys::~ArrowKeys()
{
    // The QPointer is null once the window has been destroyed, so a window that went first is not
    // touched.
    if (_window)
        _window->removeEventFilter(this);
}

void ArrowKeys::setWindow(QQuickWindow* window)
{
    if (watchWindowEvents(this, _window, window))
        emit windowChanged();
}

// With 8 cells in 3 columns the rows are 0-2, 3-5 and 6-7. From 4, left gives 3, right 5, up 1 and
// down 7. Left and right never wrap to another row: from 3, left gives -1.
int ArrowKeys::gridTarget(int index, int columns, int count, int key)
{
    if (columns < 1 || index < 0 || index >= count)
        return -1;
    const int column = index % columns;
    switch (key) {
    case Qt::Key_Left:
        return column > 0 ? index - 1 : -1;
    case Qt::Key_Right:
        return column < columns - 1 && index + 1 < count ? index + 1 : -1;
    case Qt::Key_Up:
        return index - columns >= 0 ? index - columns : -1;
    case Qt::Key_Down:
        // In that grid, down from 5 would be 8, which does not exist; row 1 lies above the last
        // row 2, so it lands on 7. From 7, already in the last row, it gives -1.
        if (index + columns < count)
            return index + columns;
        // The last row is short: its last card is the one below.
        return index / columns < (count - 1) / columns ? count - 1 : -1;
    default:
        return -1;
    }
}

bool ArrowKeys::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() != QEvent::KeyPress || watched != _window)
        return false;
    auto* key = static_cast<QKeyEvent*>(event);
    const int code = key->key();
    // Tab and Shift+Tab leave a multi-line text field as they leave any control: no customer text
    // holds a tab, and a keyboard user must never be held in the field.
    if ((code == Qt::Key_Tab || code == Qt::Key_Backtab) && _window->activeFocusItem()
        && _window->activeFocusItem()->inherits("QQuickTextEdit")) {
        QQuickItem* next = _window->activeFocusItem()->nextItemInFocusChain(code == Qt::Key_Tab);
        if (next)
            focus(next);
        // Consumed even without a next item, or the field would type the tab.
        return true;
    }
    if (code != Qt::Key_Left && code != Qt::Key_Right && code != Qt::Key_Up && code != Qt::Key_Down)
        return false;
    // Arrows on the numeric keypad carry the keypad modifier, so it is masked out and they work
    // like the others.
    if ((key->modifiers() & ~Qt::KeypadModifier) != Qt::NoModifier)
        return false;
    QQuickItem* focused = _window->activeFocusItem();
    if (!focused || focused->inherits("QQuickTextInput") || focused->inherits("QQuickTextEdit"))
        return false;
    // A card with no "productGrid" above it falls through to the checks for ordinary buttons.
    if (isCard(focused)) {
        if (QQuickItem* grid = ancestorNamed(focused, QStringLiteral("productGrid")))
            return _onCard(focused, grid, code);
    }
    if (isCategory(focused))
        return _onCategory(focused, code);
    if (!focused->inherits("QQuickAbstractButton"))
        return false;
    // A dialog's buttons keep to Tab: the focus chain would lead out of the dialog.
    for (QQuickItem* at = focused; at; at = at->parentItem()) {
        if (at->inherits("QQuickOverlay"))
            return false;
    }
    const bool forward = code == Qt::Key_Down || code == Qt::Key_Right;
    QQuickItem* next = focused->nextItemInFocusChain(forward);
    if (next && next != focused)
        focus(next);
    return true;
}

bool ArrowKeys::_onCard(QQuickItem* card, QQuickItem* grid, int key)
{
    const int index = card->property("index").toInt();
    const int columns = grid->property("columns").toInt();
    const int count = grid->property("count").toInt();
    // The check on `columns` comes first to keep the remainder from dividing by zero. This case
    // precedes gridTarget(), which would answer -1 for the first column.
    if (key == Qt::Key_Left && columns > 0 && index % columns == 0) {
        focus(_shownCategory());
        return true;
    }
    const int target = gridTarget(index, columns, count, key);
    if (target >= 0)
        focus(cardAt(grid, target));
    // The key is consumed even at the grid's edge, so nothing else reacts to it and the focus
    // stays put.
    return true;
}

bool ArrowKeys::_onCategory(QQuickItem* entry, int key)
{
    if (key == Qt::Key_Right) {
        QQuickItem* grid = _grid();
        if (grid && grid->isVisible() && grid->property("count").toInt() > 0)
            focus(cardAt(grid, 0));
        return true;
    }
    if (key == Qt::Key_Left)
        return true;
    QQuickItem* next = entry->nextItemInFocusChain(key == Qt::Key_Down);
    // Past the first or last entry the focus chain leads out of the categories; this test keeps
    // the focus where it is.
    if (isCategory(next))
        focus(next);
    return true;
}

QQuickItem* ArrowKeys::_shownCategory() const
{
    return findItem(_window ? _window->contentItem() : nullptr, [](QQuickItem* item) {
        return isCategory(item) && item->isVisible() && item->property("selected").toBool();
    });
}

QQuickItem* ArrowKeys::_grid() const
{
    return findItem(_window ? _window->contentItem() : nullptr, [](QQuickItem* item) {
        return item->objectName() == QLatin1String("productGrid") && item->isVisible();
    });
}

}  // namespace zelbo
