/*
 * Presents the cart's lines to QML as a flat list and turns each new list into small row changes.
 * setLines() first tries _applyById(), which follows lines by id so that unchanged rows stay
 * untouched. If ids repeat or kept lines changed order, _rewriteInPlace() matches rows by position
 * instead. Reads go through value(), which serves both the model's roles and the map built by
 * values().
 */
#include "ui/cart/view_models/cart_line_model.h"

#include "core/money.h"

#include <QHash>
#include <QSet>

#include <algorithm>
#include <utility>

namespace zelbo {

namespace {

// One table for roleNames() and values(), so a role added here reaches both under the same name;
// it also needs a case in value().
const QHash<int, QByteArray>& lineRoleNames()
{
    static const QHash<int, QByteArray> names{
        {CartLineModel::IdRole, "id"},
        {CartLineModel::ProductIdRole, "productId"},
        {CartLineModel::NameRole, "name"},
        {CartLineModel::ImagePathRole, "imagePath"},
        {CartLineModel::ObservationsRole, "observations"},
        {CartLineModel::QuantityRole, "quantity"},
        {CartLineModel::UnitPriceRole, "unitPrice"},
        {CartLineModel::FormattedUnitPriceRole, "formattedUnitPrice"},
        {CartLineModel::UnitPriceTextRole, "unitPriceText"},
        {CartLineModel::TotalPriceRole, "totalPrice"},
        {CartLineModel::FormattedTotalPriceRole, "formattedTotalPrice"},
    };
    return names;
}

// Whether every line has an id of its own.
bool idsUnique(const QList<CartItem>& lines)
{
    QSet<QString> seen;
    seen.reserve(lines.size());
    for (const CartItem& line : lines) {
        if (seen.contains(line.id()))
            return false;
        seen.insert(line.id());
    }
    return true;
}

}  // namespace

CartLineModel::CartLineModel(QObject* parent) : QAbstractListModel(parent) {}

int CartLineModel::rowCount(const QModelIndex& parent) const
{
    // A valid parent is a row of this list, and rows have no children.
    return parent.isValid() ? 0 : count();
}

QVariant CartLineModel::data(const QModelIndex& index, int role) const
{
    // Rejects an index that is invalid, out of range or from another model before it is used to
    // read _lines.
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    return value(_lines[index.row()], role == Qt::DisplayRole ? NameRole : role);
}

QHash<int, QByteArray> CartLineModel::roleNames() const
{
    return lineRoleNames();
}

QVariant CartLineModel::value(const CartItem& line, int role)
{
    switch (role) {
    case IdRole:
        return line.id();
    case ProductIdRole:
        return line.product().id();
    case NameRole:
        return line.product().name();
    case ImagePathRole:
        // A product without an image gives an empty string, so QML still receives a string.
        return line.product().imagePath().value_or(QString());
    case ObservationsRole:
        return line.observations().value_or(QString());
    case QuantityRole:
        return line.quantity();
    case UnitPriceRole:
        return line.unitPrice();
    case FormattedUnitPriceRole:
        return formatMoney(line.unitPrice());
    case UnitPriceTextRole:
        return formatMoney(line.unitPrice()) + QStringLiteral(" cada");
    case TotalPriceRole:
        return line.totalPrice();
    case FormattedTotalPriceRole:
        return line.formattedTotalPrice();
    default:
        return {};
    }
}

QVariantMap CartLineModel::values(const CartItem& line)
{
    QVariantMap out;
    for (auto it = lineRoleNames().cbegin(); it != lineRoleNames().cend(); ++it)
        out.insert(QString::fromLatin1(it.value()), value(line, it.key()));
    return out;
}

void CartLineModel::setLines(const QList<CartItem>& lines)
{
    const int before = count();
    if (!_applyById(lines))
        _rewriteInPlace(lines);
    // Compared after the rows are in place, so listeners read the new count; replacing one line by
    // another sends no countChanged.
    if (count() != before)
        emit countChanged();
}

// Returns false only before the first row is touched, so the caller's fallback starts from the old
// list intact.
bool CartLineModel::_applyById(const QList<CartItem>& lines)
{
    // Every operation of the cart keeps the order of the lines it keeps: the lines both lists
    // share must come in the same order, or the list is rewritten instead.
    if (!idsUnique(_lines) || !idsUnique(lines))
        return false;
    QHash<QString, qsizetype> newRow;
    newRow.reserve(lines.size());
    for (qsizetype i = 0; i < lines.size(); ++i)
        newRow.insert(lines[i].id(), i);
    // Kept lines must have rising new rows. Old A, B, C against new A, C, D gives 0 and 1 and
    // passes; against new C, A it gives 1 for A, then 0 for C, and fails.
    qsizetype lastKept = -1;
    for (const CartItem& line : std::as_const(_lines)) {
        const auto found = newRow.constFind(line.id());
        if (found == newRow.cend())
            continue;
        if (*found <= lastKept)
            return false;
        lastKept = *found;
    }
    // The lines that went, from the end so that the rows before stay where they are.
    for (qsizetype row = _lines.size() - 1; row >= 0; --row) {
        if (newRow.contains(_lines[row].id()))
            continue;
        // Neighbouring lines that went are removed as one range: from A, B, C, D to A, D, row 2
        // extends back to first = 1 and rows 1 to 2 go together.
        qsizetype first = row;
        while (first > 0 && !newRow.contains(_lines[first - 1].id()))
            --first;
        beginRemoveRows({}, int(first), int(row));
        _lines.remove(first, row - first + 1);
        endRemoveRows();
        row = first;
    }
    // What is left is the new list without its new lines: insert those, update the others.
    for (qsizetype row = 0; row < lines.size(); ++row) {
        const CartItem& line = lines[row];
        // The kept lines are in the new order, so a different id here can only mean a new line.
        // With A, C left and A, B, C wanted, row 1 inserts B and row 2 then finds C.
        if (row < _lines.size() && _lines[row].id() == line.id()) {
            // An equal line sends nothing, so its delegate is not refreshed.
            if (!(_lines[row] == line)) {
                _lines[row] = line;
                emit dataChanged(index(int(row)), index(int(row)));
            }
            continue;
        }
        beginInsertRows({}, int(row), int(row));
        _lines.insert(row, line);
        endInsertRows();
    }
    return true;
}

void CartLineModel::_rewriteInPlace(const QList<CartItem>& lines)
{
    // Rows the two lists share by position take the new lines; only the difference in length is
    // removed or inserted, at the end.
    const int oldCount = count();
    const int newCount = int(lines.size());
    if (newCount < oldCount) {
        // Going from 5 lines to 3 removes rows 3 to 4, then updates rows 0 to 2.
        beginRemoveRows({}, newCount, oldCount - 1);
        _lines.remove(newCount, oldCount - newCount);
        endRemoveRows();
    }
    const int common = std::min(oldCount, newCount);
    for (int row = 0; row < common; ++row)
        _lines[row] = lines[row];
    // With no shared rows, common - 1 would be -1 and give an invalid index.
    if (common > 0)
        emit dataChanged(index(0), index(common - 1));
    // Going from 2 lines to 4 announces rows 2 to 3 and appends the new list from position 2 on.
    if (newCount > oldCount) {
        beginInsertRows({}, oldCount, newCount - 1);
        _lines.append(lines.mid(oldCount));
        endInsertRows();
    }
}

}  // namespace zelbo
