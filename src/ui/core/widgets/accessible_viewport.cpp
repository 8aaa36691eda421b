/*
 * Walks the item tree under a view's contentItem and switches the opacity of accessible items as
 * they leave or enter the view's rectangle. setView ties update() to the view's scrolling and size
 * signals, and each run checks the whole tree afresh. A mark stored on the item itself records
 * which ones were hidden here.
 */
#include "ui/core/widgets/accessible_viewport.h"

#include <QAccessible>

namespace zelbo {

namespace {

// Marks an item this helper made transparent (and so may make opaque again).
constexpr const char* hiddenMark = "_accessibleViewportHidden";

}  // namespace

AccessibleViewport::AccessibleViewport(QObject* parent) : QObject(parent) {}

void AccessibleViewport::setView(QQuickItem* view)
{
    if (view == _view)
        return;
    for (const QMetaObject::Connection& connection : _connections)
        disconnect(connection);
    _connections.clear();
    _view = view;
    // Connected by name because the scrolling signals belong to Flickable, not to the QQuickItem
    // type held here.
    if (_view) {
        // Synchronous: an item scrolling in is opaque before the frame that shows it.
        for (const char* signal : {SIGNAL(contentYChanged()), SIGNAL(contentXChanged()), SIGNAL(contentHeightChanged()),
                                   SIGNAL(heightChanged()), SIGNAL(widthChanged())})
            _connections.append(connect(_view, signal, this, SLOT(update())));
    }
    Q_EMIT viewChanged();
    update();
}

void AccessibleViewport::update()
{
    if (!_view)
        return;
    auto* content = _view->property("contentItem").value<QQuickItem*>();
    if (!content)
        return;
    // Both rectangles are compared in scene coordinates, so nesting and scroll offsets are already
    // accounted for.
    const QRectF viewport = _view->mapRectToScene(QRectF(0, 0, _view->width(), _view->height()));
    for (QQuickItem* child : content->childItems())
        _visit(child, viewport);
}

void AccessibleViewport::_visit(QQuickItem* item, const QRectF& viewport)
{
    const bool accessible = QAccessible::queryAccessibleInterface(item) != nullptr;
    if (accessible) {
        const bool out = !item->mapRectToScene(QRectF(0, 0, item->width(), item->height())).intersects(viewport);
        const bool hiddenHere = item->property(hiddenMark).toBool();
        // Only fully opaque items are taken over, so restoring 1 later gives back the opacity they
        // had.
        if (out && !hiddenHere && item->opacity() == 1) {
            item->setProperty(hiddenMark, true);
            item->setOpacity(0);
        } else if (!out && hiddenHere) {
            item->setProperty(hiddenMark, false);
            item->setOpacity(1);
        }
    }
    for (QQuickItem* child : item->childItems())
        _visit(child, viewport);
}

}  // namespace zelbo
