/*
 * Builds one fixed product and lets tests vary it. The other helpers start from the same set of
 * fields, so a product made with a new price differs from the burger only in id and price, and a
 * line wraps any product without options. Every call returns a fresh value, so a test may edit its
 * copy freely. Exact JSON texts in the tests depend on these values.
 */
#pragma once
// Small catalogue values shared by the domain tests.

#include "domain/models/cart_item.h"
#include "domain/models/product.h"

#include <QDate>
#include <QDateTime>
#include <QTime>

namespace zelbo::test {

// 2025-03-07 11:05:09.250 in the pinned local zone (UTC-3), i.e. 14:05:09.250 UTC.
inline QDateTime localMoment()
{
    return QDateTime(QDate(2025, 3, 7), QTime(11, 5, 9, 250), Qt::LocalTime);
}

// The update date lies one hour after the creation date, so swapping the two would show.
inline Product::Fields burgerFields()
{
    return Product::Fields{
        .id = "p-1",
        .storeId = "store-1",
        .name = "X-Burger",
        .description = "Pão, carne e queijo",
        .basePrice = 12.9,
        .categoryIds = {"c-1", "c-2"},
        .available = true,
        .productType = ProductType::simples,
        .imagePath = "products/p-1.png",
        .clonedFromProductId = std::nullopt,
        .visibilitySchedule = std::nullopt,
        .createdAt = localMoment(),
        .updatedAt = localMoment().addSecs(3600),
    };
}

inline Product burger()
{
    return Product(burgerFields());
}

inline Product productPriced(double basePrice, QString id = "p-2")
{
    Product::Fields fields = burgerFields();
    fields.id = std::move(id);
    fields.basePrice = basePrice;
    return Product(fields);
}

// Leaving out the observations means absent, which is not the same as passing an empty text.
inline CartItem line(QString id, Product product, qint64 quantity,
                     std::optional<QString> observations = std::nullopt)
{
    return CartItem(std::move(id), std::move(product), quantity, {}, std::move(observations));
}

}  // namespace zelbo::test
