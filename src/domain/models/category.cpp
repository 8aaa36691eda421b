/*
 * Gives a menu category its JSON form, its hash and its equality, all over the same fields held in
 * one Fields struct. A field added there must be added by hand to toJson, hash and operator==,
 * since none of them picks it up by itself.
 */
#include "domain/models/category.h"

#include "core/date_time_text.h"
#include "core/hash.h"
#include "domain/models/json_helpers.h"

namespace zelbo {

Category::Category(Fields fields) : _f(std::move(fields)) {}

nlohmann::ordered_json Category::toJson() const
{
    nlohmann::ordered_json out;
    out["id"] = json::text(_f.id);
    out["storeId"] = json::text(_f.storeId);
    out["name"] = json::text(_f.name);
    out["sortOrder"] = static_cast<std::int64_t>(_f.sortOrder);
    out["ageRestricted"] = _f.ageRestricted;
    out["imagePath"] = json::optionalText(_f.imagePath);
    out["createdAt"] = json::dateTime(_f.createdAt);
    return out;
}

std::size_t Category::hash() const
{
    std::size_t seed = 0;
    hashCombine(seed, hashText(_f.id));
    hashCombine(seed, hashText(_f.storeId));
    hashCombine(seed, hashText(_f.name));
    hashCombine(seed, std::hash<qint64>{}(_f.sortOrder));
    hashCombine(seed, std::hash<bool>{}(_f.ageRestricted));
    hashCombine(seed, hashOptionalText(_f.imagePath));
    hashCombine(seed, hashDateTime(_f.createdAt));
    return seed;
}

// QDateTime's own == treats one instant in two time zones as equal; sameDateTime is used instead
// and has to agree with hashDateTime, or equal categories could hash differently.
bool operator==(const Category& a, const Category& b)
{
    return a._f.id == b._f.id && a._f.storeId == b._f.storeId && a._f.name == b._f.name
        && a._f.sortOrder == b._f.sortOrder && a._f.ageRestricted == b._f.ageRestricted
        && a._f.imagePath == b._f.imagePath && sameDateTime(a._f.createdAt, b._f.createdAt);
}

}  // namespace zelbo
