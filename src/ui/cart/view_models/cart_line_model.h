#pragma once
// The lines of the cart screen's list, one row per cart line.

#include "domain/models/cart_item.h"

#include <QAbstractListModel>
#include <QList>
#include <QString>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>

namespace zelbo {

// The cart's lines in cart order. A new list of lines is applied by line id: lines that went are
// removed, new ones inserted where they stand, and a line whose quantity changed is updated in its
// row, so its card (and the focus on its buttons, and its picture) stays. Lives on the event
// loop's thread.
class CartLineModel : public QAbstractListModel {
    Q_OBJECT
    QML_ANONYMOUS
    Q_PROPERTY(int count READ count NOTIFY countChanged)

public:
    enum Role {
        IdRole = Qt::UserRole + 1,
        ProductIdRole,
        NameRole,
        ImagePathRole,     // empty when the product has none
        ObservationsRole,  // empty when absent
        QuantityRole,
        UnitPriceRole,
        FormattedUnitPriceRole,  // "R$ 12.90"
        UnitPriceTextRole,       // "R$ 12.90 cada", the same in every language
        TotalPriceRole,
        FormattedTotalPriceRole,  // "R$ 38.70"
    };

    explicit CartLineModel(QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    int count() const { return int(_lines.size()); }
    const QList<CartItem>& lines() const { return _lines; }
    // Shows `lines` from now on.
    void setLines(const QList<CartItem>& lines);

    // The value of one role for a line.
    static QVariant value(const CartItem& line, int role);
    // Every role of a line, by role name.
    static QVariantMap values(const CartItem& line);

signals:
    void countChanged();

private:
    bool _applyById(const QList<CartItem>& lines);
    void _rewriteInPlace(const QList<CartItem>& lines);

    QList<CartItem> _lines;
};

}  // namespace zelbo
