/*
 * Inspects the live item tree of a window and returns, as lines of text, what would hinder a
 * customer or a screen reader: controls a tap cannot reach, texts cut or overlapped, accessible
 * nodes that are not drawn, and controls without a role or name. pageFaults runs these four
 * checks, moves the views that can still scroll to their end, checks again and puts the positions
 * back. The checks share one idea of what is visible, built from the clipping ancestors and the
 * delegates a view really shows. Items are recognised by class and property names given as
 * strings, so a misspelt name compiles and simply finds nothing.
 */
#include "ui/page_checks.h"

#include "ui/shell_harness.h"

#include <QAccessible>
#include <QCoreApplication>
#include <QFont>
#include <QFontMetricsF>
#include <QMetaObject>
#include <QRegularExpression>

#include <algorithm>
#include <set>

namespace zelbo::test {

namespace {

// The item's whole box in window coordinates, with no regard to clipping; visibleSceneRect() cuts
// it down.
QRectF sceneRect(const QQuickItem* item)
{
    return item->mapRectToScene(QRectF(0, 0, item->width(), item->height()));
}

// Rounded to whole pixels, for example (10,20 100x48).
QString rectText(const QRectF& r)
{
    return QStringLiteral("(%1,%2 %3x%4)").arg(r.x(), 0, 'f', 0).arg(r.y(), 0, 'f', 0).arg(r.width(), 0, 'f', 0).arg(r.height(), 0, 'f', 0);
}

// A line that finds the item again: its type, object name, text and place.
QString describe(const QQuickItem* item)
{
    if (!item)
        return QStringLiteral("nothing");
    // Types defined in QML get a generated class name such as CartButton_QMLTYPE_12; cutting at
    // "_QML" leaves CartButton, which stays the same between runs.
    QString type = QString::fromLatin1(item->metaObject()->className());
    type = type.section(QStringLiteral("_QML"), 0, 0);
    QString out = type;
    if (!item->objectName().isEmpty())
        out += QStringLiteral(" '") + item->objectName() + QLatin1Char('\'');
    // An item without a text property gives an invalid value and is described without a text. Long
    // texts are cut to 40 characters to keep the line readable.
    const QVariant text = item->property("text");
    if (text.isValid() && !text.toString().isEmpty())
        out += QStringLiteral(" \"") + text.toString().left(40) + QLatin1Char('"');
    return out + QLatin1Char(' ') + rectText(sceneRect(item));
}

// List and grid views derive from Flickable, so they count too.
bool isFlickable(const QQuickItem* item) { return item->inherits("QQuickFlickable"); }

// The view whose content item holds `item` directly, if any.
QQuickItem* viewHolding(const QQuickItem* item)
{
    // Delegates are children of the view's content item, which is itself a child of the view.
    // Comparing with the contentItem property rules out items that merely sit two levels below a
    // view.
    QQuickItem* content = item->parentItem();
    QQuickItem* view = content ? content->parentItem() : nullptr;
    if (!view || !view->inherits("QQuickItemView") || view->property("contentItem").value<QQuickItem*>() != content)
        return nullptr;
    return view;
}

// A delegate the view does not show where it stands: pooled for reuse, or left over.
bool isReserveDelegate(const QQuickItem* item)
{
    QQuickItem* view = viewHolding(item);
    if (!view)
        return false;
    // These are also children of the content item but belong to no index, so the lookup below
    // would wrongly take them for reserve.
    for (const char* fixed : {"headerItem", "footerItem", "highlightItem"}) {
        if (view->property(fixed).value<QQuickItem*>() == item)
            return false;
    }
    // Asks the view which delegate it has at the centre of this item. x() and y() are already in
    // content coordinates, as indexAt expects. If there is no index there, `shown` stays null and
    // the item counts as reserve; so does a leftover standing where the view has another delegate.
    int index = -1;
    QMetaObject::invokeMethod(view, "indexAt", Q_RETURN_ARG(int, index), Q_ARG(qreal, item->x() + item->width() / 2),
                              Q_ARG(qreal, item->y() + item->height() / 2));
    QQuickItem* shown = nullptr;
    if (index >= 0)
        QMetaObject::invokeMethod(view, "itemAtIndex", Q_RETURN_ARG(QQuickItem*, shown), Q_ARG(int, index));
    return shown != item;
}

// The nearest scrolling ancestor.
QQuickItem* scroller(const QQuickItem* item)
{
    // Starts at the parent, so a scrolling view is not its own scroller.
    for (QQuickItem* p = item->parentItem(); p; p = p->parentItem()) {
        if (isFlickable(p))
            return p;
    }
    return nullptr;
}

// True when the view can still scroll towards its end (content under a floating item comes out).
bool canScrollOn(const QQuickItem* view)
{
    // Content 1200 high in a view of 800 can scroll until atYEnd is true. The half pixel absorbs
    // rounding. Only vertical scrolling is considered.
    return view->property("contentHeight").toReal() > view->height() + 0.5 && !view->property("atYEnd").toBool();
}

// `inner` is in a scrolling view that `outer` is not part of, and that view can still move it.
bool scrollsClear(const QQuickItem* inner, const QQuickItem* outer)
{
    // If `outer` is in the same view, both move together and scrolling does not help. At the end
    // of the view the answer turns false, which is why pageFaults checks a second time there: an
    // item still covered then is reported.
    QQuickItem* view = scroller(inner);
    return view && !view->isAncestorOf(outer) && view != outer && canScrollOn(view);
}

// Inside the layer that popups and their modal shade stand on.
bool inOverlay(const QQuickItem* item)
{
    for (const QQuickItem* i = item; i; i = i->parentItem()) {
        if (i->inherits("QQuickOverlay"))
            return true;
    }
    return false;
}

// Decides what coveredControls() and unnamedControls() look at. Matching base classes takes in the
// types derived from them, such as check boxes through the abstract button.
bool isControl(const QQuickItem* item)
{
    if (item->inherits("QQuickAbstractButton") || item->inherits("QQuickComboBox") || item->inherits("QQuickSlider")
        || item->inherits("QQuickSpinBox"))
        return true;
    // A read-only field only displays text, so it does not count as a control.
    return (item->inherits("QQuickTextInput") || item->inherits("QQuickTextEdit")) && !item->property("readOnly").toBool();
}

// An icon: one glyph of the icon font's private-use area, drawn as decoration.
// The first word of a wrapping text too wide for its box: such a word is broken across lines
// ("Sobremesa / s") or runs out of the box. Empty when every word fits.
QString brokenWord(QQuickItem* item, const QString& text, qreal boxWidth)
{
    // wrapMode 0 is NoWrap, where no word is broken across lines. Texts with markup are skipped,
    // because their tags would be measured as words.
    if (item->property("wrapMode").toInt() == 0 || text.contains(QLatin1Char('<')))
        return {};
    const QFontMetricsF metrics(item->property("font").value<QFont>());
    // One pixel of tolerance for rounding: in a box 100 wide a word of 101 passes and one of 101.5
    // is returned.
    for (const QString& word : text.split(QRegularExpression(QStringLiteral("\\s+")), Qt::SkipEmptyParts))
        if (metrics.horizontalAdvance(word) > boxWidth + 1)
            return word;
    return {};
}

bool isGlyph(const QString& text)
{
    return text.size() == 1 && text.at(0).unicode() >= 0xE000 && text.at(0).unicode() <= 0xF8FF;
}

// Finds the item that would take a press at this point, going depth first and from the front to
// the back. Null means that nothing there takes presses.
QQuickItem* topmostAt(QQuickItem* item, QPointF scenePoint)
{
    // Leaving here drops the whole subtree, so children of a hidden, transparent or disabled item
    // are not tried either.
    if (!item->isVisible() || item->opacity() <= 0 || !item->isEnabled() || isReserveDelegate(item))
        return nullptr;
    const QPointF local = item->mapFromScene(scenePoint);
    // Only a clipping item limits its children to its box; children that stick out of any other
    // item can still be hit.
    if (item->clip() && !QRectF(0, 0, item->width(), item->height()).contains(local))
        return nullptr;
    QList<QQuickItem*> children = item->childItems();
    // The sort has to be stable: siblings with equal z keep their order, and the reverse walk then
    // meets the later one first, which is the one drawn on top.
    std::stable_sort(children.begin(), children.end(), [](QQuickItem* a, QQuickItem* b) { return a->z() < b->z(); });
    for (auto it = children.rbegin(); it != children.rend(); ++it) {
        if (QQuickItem* hit = topmostAt(*it, scenePoint))
            return hit;
    }
    // A press on a text falls through to what lies below unless it lands on a link (there are none).
    if (item->acceptedMouseButtons() != Qt::NoButton && !item->inherits("QQuickText") && item->contains(local))
        return item;
    return nullptr;
}

// Keeps the order of first appearance. Since a line contains the item's place, a fault on an item
// that has not moved is listed once after both passes, while one that scrolled may appear twice.
void addUnique(QStringList& out, const QStringList& more)
{
    for (const QString& line : more) {
        if (!out.contains(line))
            out.append(line);
    }
}

}  // namespace

// Cuts the item's box to the window and then to each clipping ancestor. For example, a box 80 high
// at y 760 in a window 800 high keeps 40. The result is empty for a null item, one without a
// window or one that is not shown.
QRectF visibleSceneRect(const QQuickItem* item)
{
    if (!item || !item->window() || !isShown(item))
        return {};
    QRectF visible = sceneRect(item) & QRectF(0, 0, item->window()->width(), item->window()->height());
    for (const QQuickItem* p = item->parentItem(); p && !visible.isEmpty(); p = p->parentItem()) {
        if (p->clip())
            visible &= sceneRect(p);
    }
    return visible;
}

bool isDrawn(const QQuickItem* item)
{
    if (visibleSceneRect(item).isEmpty())
        return false;
    // The ancestors are checked too, since a text or button deep inside a pooled delegate is not
    // itself the child of the view.
    for (const QQuickItem* i = item; i; i = i->parentItem()) {
        if (isReserveDelegate(i))
            return false;
    }
    return true;
}

QQuickItem* tapTarget(QQuickWindow* window, QPointF scenePoint)
{
    return topmostAt(window->contentItem(), scenePoint);
}

// Taps each enabled, drawn control at its centre and near its four corners, and reports it when
// something else would take the press.
QStringList coveredControls(QQuickWindow* window)
{
    QStringList faults;
    for (QQuickItem* item : allItems(window)) {
        if (!isControl(item) || !item->isEnabled() || !isDrawn(item))
            continue;
        const QRectF area = visibleSceneRect(item);
        // Keeps the points off the edge, where a neighbour may take the press. The inset is 2
        // pixels for a control of 100x48, but 1 for a visible strip 4 high, so the probe never
        // turns inside out.
        const qreal inset = std::min<qreal>(2, std::min(area.width(), area.height()) / 4);
        const QRectF probe = area.adjusted(inset, inset, -inset, -inset);
        const struct {
            const char* where;
            QPointF point;
        } points[] = {{"centre", probe.center()},
                      {"top left", probe.topLeft()},
                      {"top right", probe.topRight()},
                      {"bottom left", probe.bottomLeft()},
                      {"bottom right", probe.bottomRight()}};
        for (const auto& p : points) {
            QQuickItem* hit = tapTarget(window, p.point);
            // A hit on a part inside the control counts as the control. No hit at all is not
            // excused here or below and is reported as covered by "nothing".
            if (hit == item || (hit && item->isAncestorOf(hit)))
                continue;
            if (hit && scrollsClear(item, hit))
                continue;
            // An open popup takes the taps over the page below it, as it should.
            if (hit && inOverlay(hit) && !inOverlay(item))
                continue;
            faults.append(QStringLiteral("covered: %1 at its %2 by %3")
                              .arg(describe(item), QString::fromLatin1(p.where), describe(hit)));
            // One covered point is enough; the others would repeat the same control.
            break;
        }
    }
    return faults;
}

// Works in two steps: each drawn text is held against its box, its parent, the window and its
// clipping ancestors, then the texts are compared pairwise for overlap.
QStringList cutTexts(QQuickWindow* window)
{
    struct Drawn {
        QQuickItem* item;
        QRectF painted;
    };
    QStringList faults;
    std::vector<Drawn> texts;
    const QRectF windowRect(0, 0, window->width(), window->height());
    for (QQuickItem* item : allItems(window)) {
        if (!item->inherits("QQuickText") || !isDrawn(item))
            continue;
        const QString text = item->property("text").toString();
        if (text.isEmpty() || isGlyph(text))
            continue;
        // A text the design allows a few lines, then an ellipsis.
        const bool clamped = item->property("maximumLineCount").toInt() < 1000;
        // Padding is taken off first, because contentWidth and contentHeight measure the text
        // without it.
        const qreal boxWidth = item->width() - item->property("leftPadding").toReal() - item->property("rightPadding").toReal();
        const qreal boxHeight = item->height() - item->property("topPadding").toReal() - item->property("bottomPadding").toReal();
        // For a text item, boundingRect is the area of the laid-out text, which can be larger than
        // the item's own box.
        const QRectF painted = item->mapRectToScene(item->boundingRect());
        QString fault;
        // The tests form one chain, so a text gets at most one fault, the first that applies. An
        // ellipsis is accepted only where a line limit was set.
        if (item->property("truncated").toBool() && !clamped)
            fault = QStringLiteral("elided");
        else if (item->property("contentWidth").toReal() > boxWidth + 1)
            fault = QStringLiteral("wider than its box");
        else if (const QString word = brokenWord(item, text, boxWidth); !word.isEmpty())
            fault = QStringLiteral("breaks the word \"%1\"").arg(word);
        else if (item->property("contentHeight").toReal() > boxHeight + 1 && !(clamped && item->clip()))
            fault = QStringLiteral("taller than its box");
        else if (QQuickItem* parent = item->parentItem(); parent && !sceneRect(parent).adjusted(-1, -1, 1, 1).contains(painted))
            fault = QStringLiteral("outside its parent ") + describe(parent);
        else if (!scroller(item) && !windowRect.adjusted(-1, -1, 1, 1).contains(painted))
            fault = QStringLiteral("outside the window");
        else {
            // Clipped by something that does not scroll.
            for (QQuickItem* p = item->parentItem(); p; p = p->parentItem()) {
                // Scrolling views are left out, since what they clip can be scrolled into sight.
                if (p->clip() && !isFlickable(p) && !sceneRect(p).adjusted(-1, -1, 1, 1).contains(painted)) {
                    fault = QStringLiteral("clipped by ") + describe(p);
                    break;
                }
            }
        }
        if (!fault.isEmpty())
            faults.append(QStringLiteral("cut: %1 %2").arg(describe(item), fault));
        // Only the part that can be seen goes into the comparison, so lines hidden by a clip do
        // not count as overlapping.
        texts.push_back({item, painted & visibleSceneRect(item).adjusted(-1, -1, 1, 1)});
    }
    for (std::size_t i = 0; i < texts.size(); ++i) {
        for (std::size_t j = i + 1; j < texts.size(); ++j) {
            const Drawn& a = texts[i];
            const Drawn& b = texts[j];
            if (a.item->isAncestorOf(b.item) || b.item->isAncestorOf(a.item))
                continue;
            const QRectF both = a.painted & b.painted;
            // Shared areas up to one pixel wide or high are taken as touching, not overlapping.
            if (both.width() <= 1 || both.height() <= 1)
                continue;
            if (scrollsClear(a.item, b.item) || scrollsClear(b.item, a.item))
                continue;
            // An open popup stands over the page's texts.
            if (inOverlay(a.item) != inOverlay(b.item))
                continue;
            faults.append(QStringLiteral("overlapped: %1 and %2").arg(describe(a.item), describe(b.item)));
        }
    }
    return faults;
}

// Walks the accessibility tree from the window down and reports nodes that claim to be on screen
// while their item is not drawn, such as a pooled delegate that would still be read out.
QStringList undrawnAccessibleNodes(QQuickWindow* window)
{
    QStringList faults;
    std::function<void(QAccessibleInterface*, int)> walk = [&](QAccessibleInterface* node, int depth) {
        // The depth limit ends the walk even if the tree should lead back into itself.
        if (!node || !node->isValid() || depth > 64)
            return;
        const QAccessible::State state = node->state();
        // Nodes that are not Quick items, such as the window, give null here; they are not judged,
        // but their children are still visited.
        auto* item = qobject_cast<QQuickItem*>(node->object());
        if (item && !state.invisible && !state.offscreen && !isDrawn(item)) {
            faults.append(QStringLiteral("accessible but not drawn: role %1 \"%2\" %3")
                              .arg(int(node->role()))
                              .arg(node->text(QAccessible::Name), describe(item)));
        }
        for (int i = 0; i < node->childCount(); ++i)
            walk(node->child(i), depth + 1);
    };
    walk(QAccessible::queryAccessibleInterface(window), 0);
    return faults;
}

QStringList unnamedControls(QQuickWindow* window)
{
    QStringList faults;
    for (QQuickItem* item : allItems(window)) {
        // Disabled controls are included, unlike in coveredControls(), because a screen reader can
        // still come to them.
        if (!isControl(item) || !isDrawn(item))
            continue;
        QAccessibleInterface* node = QAccessible::queryAccessibleInterface(item);
        // A missing node is treated as having no role, so the `continue` below also protects the
        // later use of `node`.
        const QAccessible::Role role = node ? node->role() : QAccessible::NoRole;
        if (role == QAccessible::NoRole || role == QAccessible::Client || role == QAccessible::Pane) {
            faults.append(QStringLiteral("no accessible role: ") + describe(item));
            continue;
        }
        // Qt 6.4 gives a password field no name (its description is what is read out).
        const bool password = item->property("echoMode").toInt() != 0;
        const QString name = node->text(password ? QAccessible::Description : QAccessible::Name);
        if (name.trimmed().isEmpty())
            faults.append(QStringLiteral("no accessible name: ") + describe(item));
    }
    return faults;
}

// Needs the page at rest: the first pass judges it as it stands, the second with its views
// scrolled to the end.
QStringList pageFaults(QQuickWindow* window)
{
    const auto checkAll = [window] {
        QStringList faults;
        addUnique(faults, coveredControls(window));
        addUnique(faults, cutTexts(window));
        addUnique(faults, undrawnAccessibleNodes(window));
        addUnique(faults, unnamedControls(window));
        return faults;
    };
    QStringList faults = checkAll();
    // Then with every scrolling view at its end: what a floating item covers must come out there.
    std::vector<std::pair<QQuickItem*, qreal>> moved;
    for (QQuickItem* item : allItems(window)) {
        if (!isFlickable(item) || !isDrawn(item) || !canScrollOn(item))
            continue;
        const qreal start = item->property("contentY").toReal();
        // The lowest position the view can take: with origin 0, content 1200, a bottom margin of
        // 20 and a height of 800 it is 420. originY is included because a list view may place its
        // content at another start than 0.
        const qreal end = item->property("originY").toReal() + item->property("contentHeight").toReal()
                          + item->property("bottomMargin").toReal() - item->height();
        moved.emplace_back(item, start);
        item->setProperty("contentY", end);
    }
    // With nothing to scroll, a second pass would only repeat the first.
    if (!moved.empty()) {
        // Lays the views out at their new position, so that the delegates at the end exist before
        // they are checked; pending events are handled next.
        for (auto& [view, start] : moved)
            view->ensurePolished();
        QCoreApplication::processEvents();
        addUnique(faults, checkAll());
        // Puts every view back where it was, so the caller can go on using the page from the same
        // position.
        for (auto& [view, start] : moved)
            view->setProperty("contentY", start);
        for (auto& [view, start] : moved)
            view->ensurePolished();
    }
    return faults;
}

}  // namespace zelbo::test
