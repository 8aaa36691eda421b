#pragma once
// Checks of a window as drawn now, over every item rather than the centres a test taps: controls
// covered at their edges, texts cut or drawn over each other, accessible nodes that report showing
// while nothing is drawn, and drawn controls a screen reader cannot name.

#include <QQuickItem>
#include <QQuickWindow>
#include <QRectF>
#include <QStringList>

namespace zelbo::test {

// The part of the item's scene rectangle that can be seen: inside the window and inside every
// clipping ancestor. Empty when the item is hidden, transparent or clipped away.
QRectF visibleSceneRect(const QQuickItem* item);

// True when the item is drawn: shown, not clipped away, and not a delegate a view keeps in reserve
// (a reused card waiting in the view's pool keeps its place and its visibility, but is not drawn).
bool isDrawn(const QQuickItem* item);

// The item a tap at this scene point reaches: the topmost shown, enabled item that takes mouse
// presses there (views' reserve delegates excluded); null when none does.
QQuickItem* tapTarget(QQuickWindow* window, QPointF scenePoint);

// Enabled controls (buttons, fields) of which a corner or the centre reaches another item when
// tapped. A control inside a scrolling view, covered by something outside that view, counts only
// once the view cannot scroll further (a floating button may cover content that scrolls out from
// under it). Controls under an open popup count as the popup's to cover.
QStringList coveredControls(QQuickWindow* window);
// Texts elided, wider or taller than their box, outside their parent or the window, or drawn over
// another text. A text its design allows a few lines and an ellipsis may be elided there.
QStringList cutTexts(QQuickWindow* window);
// Accessible nodes that report showing while their item is not drawn.
QStringList undrawnAccessibleNodes(QQuickWindow* window);
// Drawn controls without an accessible role or name.
QStringList unnamedControls(QQuickWindow* window);

// All four checks, at the scroll positions the window is at and then with every vertical scrolling
// view at its end (put back afterwards). Each fault is one line naming the item.
QStringList pageFaults(QQuickWindow* window);

}  // namespace zelbo::test
