/*
 * Holds the fields of a chosen option and gives their JSON form, hash and equality. Each object
 * owns its fields directly, so a copy copies them. toJson, hash and operator== name the fields by
 * hand, and a new field must be added to all three.
 */
#include "domain/models/selected_option.h"

#include "core/hash.h"
#include "domain/models/json_helpers.h"

namespace zelbo {

SelectedOption::SelectedOption(Fields fields) : _f(std::move(fields)) {}

nlohmann::ordered_json SelectedOption::toJson() const
{
    nlohmann::ordered_json out;
    out["optionId"] = json::text(_f.optionId);
    out["optionName"] = json::text(_f.optionName);
    out["optionItemId"] = json::text(_f.optionItemId);
    out["optionItemName"] = json::text(_f.optionItemName);
    out["priceAdjustment"] = _f.priceAdjustment;
    return out;
}

std::size_t SelectedOption::hash() const
{
    std::size_t seed = 0;
    hashCombine(seed, hashText(_f.optionId));
    hashCombine(seed, hashText(_f.optionName));
    hashCombine(seed, hashText(_f.optionItemId));
    hashCombine(seed, hashText(_f.optionItemName));
    hashCombine(seed, hashAmount(_f.priceAdjustment));
    return seed;
}

bool operator==(const SelectedOption& a, const SelectedOption& b)
{
    // Prices compare as plain doubles: 0.1 + 0.2 does not equal 0.3, and a NaN adjustment makes an
    // option unequal even to itself.
    return a._f.optionId == b._f.optionId && a._f.optionName == b._f.optionName
        && a._f.optionItemId == b._f.optionItemId && a._f.optionItemName == b._f.optionItemName
        && a._f.priceAdjustment == b._f.priceAdjustment;
}

}  // namespace zelbo
