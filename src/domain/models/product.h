#pragma once
// A product of the store as the screens, the cart and the orders see it (not the database row).

#include "domain/models/product_type.h"
#include "domain/models/visibility_schedule.h"

#include <QDateTime>
#include <QString>
#include <QStringList>

#include <nlohmann/json.hpp>

#include <cstddef>
#include <memory>
#include <optional>

namespace zelbo {

// One product: an immutable value with value equality. Its fields are shared between copies (a
// menu's lists, filters and grid copy thousands of products on every keystroke): a copy costs one
// reference count, and equal copies compare without reading their fields.
class Product {
public:
    // Every field of a product, in its defined order (also the order of the JSON form and the hash).
    struct Fields {
        QString id{};
        QString storeId{};
        QString name{};
        QString description{};
        double basePrice = 0.0;
        QStringList categoryIds{};
        bool available = true;
        ProductType productType = ProductType::simples;
        std::optional<QString> imagePath{};
        std::optional<QString> clonedFromProductId{};
        std::optional<VisibilitySchedule> visibilitySchedule{};
        QDateTime createdAt{};
        QDateTime updatedAt{};
    };

    explicit Product(Fields fields);
    Product(const Product&) = default;
    Product& operator=(const Product&) = default;
    // A moved-from product keeps its fields: a product is never empty.
    Product(Product&& other) noexcept : _f(other._f) {}
    Product& operator=(Product&& other) noexcept
    {
        _f = other._f;
        return *this;
    }

    const QString& id() const { return _f->id; }
    const QString& storeId() const { return _f->storeId; }
    const QString& name() const { return _f->name; }
    const QString& description() const { return _f->description; }
    double basePrice() const { return _f->basePrice; }
    const QStringList& categoryIds() const { return _f->categoryIds; }
    bool available() const { return _f->available; }
    ProductType productType() const { return _f->productType; }
    const std::optional<QString>& imagePath() const { return _f->imagePath; }
    const std::optional<QString>& clonedFromProductId() const { return _f->clonedFromProductId; }
    const std::optional<VisibilitySchedule>& visibilitySchedule() const { return _f->visibilitySchedule; }
    const QDateTime& createdAt() const { return _f->createdAt; }
    const QDateTime& updatedAt() const { return _f->updatedAt; }
    const Fields& fields() const { return *_f; }

    // True without a schedule; otherwise whether the schedule's window holds the current local time.
    bool isVisibleNow() const;

    // Whether a customer may order it now: offered by the back office and inside its window.
    bool canOrder() const;

    // The JSON form, keys in field order, date-times as ISO 8601 texts.
    nlohmann::ordered_json toJson() const;

    std::size_t hash() const;
    friend bool operator==(const Product& a, const Product& b);

private:
    std::shared_ptr<const Fields> _f;
};

}  // namespace zelbo

template <>
struct std::hash<zelbo::Product> {
    std::size_t operator()(const zelbo::Product& value) const { return value.hash(); }
};
