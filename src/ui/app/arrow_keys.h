#pragma once
// The arrow keys move the keyboard focus: through the menu's grid by rows and columns, through the
// menu's categories, and between buttons as Tab and Shift+Tab do.

#include <QObject>
#include <QPointer>
#include <QQuickWindow>
#include <QtQml/qqmlregistration.h>

class QQuickItem;

namespace zelbo {

// `ArrowKeys { window: app }` in the shell: watches the window's arrow key presses (no Ctrl, Alt,
// Shift) before its items do.
//  - On a product card of the menu's grid ("productGrid"): left / right to the neighbouring card of
//    the row, up / down to the card above / below (down from the row above the last, short row
//    lands on its last card); left from the first column goes to the category shown.
//  - On a category entry ("categoryAll", "category_<id>"): up / down to the entry above / below,
//    right to the grid's first card.
//  - On any other button: down and right move as Tab does, up and left as Shift+Tab.
// Text fields keep their arrows; a key with nowhere to go does nothing. Tab and Shift+Tab leave a
// multi-line text field (the detail's observations) as they leave any other control. Lives on the event loop's
// thread.
class ArrowKeys : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QQuickWindow* window READ window WRITE setWindow NOTIFY windowChanged)

public:
    explicit ArrowKeys(QObject* parent = nullptr);
    ~ArrowKeys() override;

    QQuickWindow* window() const { return _window; }
    void setWindow(QQuickWindow* window);

    // The grid cell an arrow leads to from `index` in a grid of `count` cells, `columns` wide: the
    // new index, or -1 when there is none in that direction.
    static int gridTarget(int index, int columns, int count, int key);

signals:
    void windowChanged();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    bool _onCard(QQuickItem* card, QQuickItem* grid, int key);
    bool _onCategory(QQuickItem* entry, int key);
    QQuickItem* _shownCategory() const;
    QQuickItem* _grid() const;

    QPointer<QQuickWindow> _window;
};

}  // namespace zelbo
