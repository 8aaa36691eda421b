/*
 * Builds a product's shared field block and derives the rest from it: whether it can be ordered,
 * its JSON form, its hash and equality. The block is const once built, so copies can share it.
 * canOrder joins a stored flag with the schedule, which is asked afresh on each call, so the
 * answer can change while the product does not. A new field has to be added by hand to toJson,
 * hash and operator==.
 */
#include "domain/models/product.h"

#include "core/date_time_text.h"
#include "core/hash.h"
#include "domain/models/json_helpers.h"

namespace zelbo {

Product::Product(Fields fields) : _f(std::make_shared<const Fields>(std::move(fields))) {}

bool Product::isVisibleNow() const
{
    return !_f->visibilitySchedule || _f->visibilitySchedule->isVisibleNow();
}

bool Product::canOrder() const
{
    return _f->available && isVisibleNow();
}

nlohmann::ordered_json Product::toJson() const
{
    // Made an array up front so that a product without categories gives [] and not null.
    nlohmann::ordered_json categories = nlohmann::ordered_json::array();
    for (const QString& categoryId : _f->categoryIds)
        categories.push_back(categoryId.toStdString());

    nlohmann::ordered_json out;
    out["id"] = json::text(_f->id);
    out["storeId"] = json::text(_f->storeId);
    out["name"] = json::text(_f->name);
    out["description"] = json::text(_f->description);
    out["basePrice"] = _f->basePrice;
    out["categoryIds"] = std::move(categories);
    out["available"] = _f->available;
    out["productType"] = productTypeText(_f->productType).toStdString();
    out["imagePath"] = json::optionalText(_f->imagePath);
    out["clonedFromProductId"] = json::optionalText(_f->clonedFromProductId);
    // Both branches need the same type, so the null is wrapped; the key stays present without a
    // schedule.
    out["visibilitySchedule"] =
        _f->visibilitySchedule ? _f->visibilitySchedule->toJson() : nlohmann::ordered_json(nullptr);
    out["createdAt"] = json::dateTime(_f->createdAt);
    out["updatedAt"] = json::dateTime(_f->updatedAt);
    return out;
}

std::size_t Product::hash() const
{
    std::size_t categories = 0;
    for (const QString& categoryId : _f->categoryIds)
        hashCombine(categories, hashText(categoryId));

    std::size_t seed = 0;
    hashCombine(seed, hashText(_f->id));
    hashCombine(seed, hashText(_f->storeId));
    hashCombine(seed, hashText(_f->name));
    hashCombine(seed, hashText(_f->description));
    hashCombine(seed, hashAmount(_f->basePrice));
    hashCombine(seed, categories);
    hashCombine(seed, std::hash<bool>{}(_f->available));
    hashCombine(seed, std::hash<int>{}(static_cast<int>(_f->productType)));
    hashCombine(seed, hashOptionalText(_f->imagePath));
    hashCombine(seed, hashOptionalText(_f->clonedFromProductId));
    // The + 1 sets a schedule that hashes to 0 apart from no schedule: they add 1 and 0.
    hashCombine(seed, _f->visibilitySchedule ? _f->visibilitySchedule->hash() + 1 : 0);
    hashCombine(seed, hashDateTime(_f->createdAt));
    hashCombine(seed, hashDateTime(_f->updatedAt));
    return seed;
}

bool operator==(const Product& a, const Product& b)
{
    const Product::Fields& x = *a._f;
    const Product::Fields& y = *b._f;
    // basePrice by numeric equality: a NaN price equals nothing, not even itself.
    if (a._f == b._f)
        return x.basePrice == x.basePrice;
    // Two separately built products are compared field by field; the same category ids in another
    // order make them unequal.
    return x.id == y.id && x.storeId == y.storeId && x.name == y.name && x.description == y.description
        && x.basePrice == y.basePrice && x.categoryIds == y.categoryIds && x.available == y.available
        && x.productType == y.productType && x.imagePath == y.imagePath
        && x.clonedFromProductId == y.clonedFromProductId && x.visibilitySchedule == y.visibilitySchedule
        && sameDateTime(x.createdAt, y.createdAt) && sameDateTime(x.updatedAt, y.updatedAt);
}

}  // namespace zelbo
