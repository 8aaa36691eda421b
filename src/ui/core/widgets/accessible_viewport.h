#pragma once
// Keeps what screen readers hear of a scrolling view to what it draws.

#include <QObject>
#include <QPointer>
#include <QQuickItem>
#include <QtQml/qqmlregistration.h>

namespace zelbo {

// `Flickable { id: form; AccessibleViewport { view: form } }`: an accessible item of the view's
// content that has scrolled wholly out of the view is made transparent, which Qt reports to screen
// readers as not showing (Qt 6.4 only hides what leaves the window, not what a view clips away);
// it is opaque again as soon as any of it scrolls back in. Items made transparent by anything else
// are left alone. Lives on the event loop's thread.
class AccessibleViewport : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QQuickItem* view READ view WRITE setView NOTIFY viewChanged)

public:
    explicit AccessibleViewport(QObject* parent = nullptr);

    QQuickItem* view() const { return _view; }
    void setView(QQuickItem* view);

    // Hides and shows the content's accessible items for the view's current position.
    Q_INVOKABLE void update();

signals:
    void viewChanged();

private:
    void _visit(QQuickItem* item, const QRectF& viewport);

    QPointer<QQuickItem> _view;
    QList<QMetaObject::Connection> _connections;
};

}  // namespace zelbo
