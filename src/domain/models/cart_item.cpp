/*
 * Builds cart lines, prices them, and gives their JSON form and hash. Prices are not stored:
 * unitPrice is summed from the product and the options at each call, totalPrice multiplies it, and
 * formattedTotalPrice formats that, so they follow the fields. A line is not edited in place;
 * withQuantity builds a new one that keeps the id, by which CartState finds it.
 */
#include "domain/models/cart_item.h"

#include "core/hash.h"
#include "core/money.h"
#include "core/uuid.h"
#include "domain/models/json_helpers.h"

namespace zelbo {

CartItem::CartItem(QString id, Product product, qint64 quantity, QList<SelectedOption> selectedOptions,
                   std::optional<QString> observations)
    : _id(std::move(id)),
      _product(std::move(product)),
      _quantity(quantity),
      _selectedOptions(std::move(selectedOptions)),
      _observations(std::move(observations))
{
}

CartItem CartItem::make(Product product, qint64 quantity, const QString& typedObservations)
{
    // Empty text becomes an absent value, which toJson writes as null rather than as an empty
    // string.
    std::optional<QString> observations;
    if (!typedObservations.isEmpty())
        observations = typedObservations;
    return CartItem(newUuid(), std::move(product), quantity, {}, std::move(observations));
}

double CartItem::unitPrice() const
{
    double options = 0.0;
    for (const SelectedOption& option : _selectedOptions)
        options += option.priceAdjustment();
    return _product.basePrice() + options;
}

double CartItem::totalPrice() const
{
    // A base price of 10.0 with adjustments of 2.5 and -1.0 gives 11.5 per unit, so three units
    // cost 34.5.
    return unitPrice() * static_cast<double>(_quantity);
}

QString CartItem::formattedTotalPrice() const
{
    return formatMoney(totalPrice());
}

CartItem CartItem::withQuantity(qint64 quantity) const
{
    return CartItem(_id, _product, quantity, _selectedOptions, _observations);
}

nlohmann::ordered_json CartItem::toJson() const
{
    nlohmann::ordered_json options = nlohmann::ordered_json::array();
    for (const SelectedOption& option : _selectedOptions)
        options.push_back(option.toJson());

    nlohmann::ordered_json out;
    out["id"] = json::text(_id);
    out["product"] = _product.toJson();
    out["quantity"] = static_cast<std::int64_t>(_quantity);
    out["selectedOptions"] = std::move(options);
    out["observations"] = json::optionalText(_observations);
    return out;
}

std::size_t CartItem::hash() const
{
    // Equal lines must hash equal, so this mixes in the same five fields that operator== compares.
    std::size_t options = 0;
    for (const SelectedOption& option : _selectedOptions)
        hashCombine(options, option.hash());

    std::size_t seed = 0;
    hashCombine(seed, hashText(_id));
    hashCombine(seed, _product.hash());
    hashCombine(seed, std::hash<qint64>{}(_quantity));
    hashCombine(seed, options);
    hashCombine(seed, hashOptionalText(_observations));
    return seed;
}

}  // namespace zelbo
