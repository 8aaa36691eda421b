/*
 * Turns a list of absent field names into one exception whose text has a bullet line for each, so
 * a caller sees every gap at once.
 */
#include "data/database/invalid_data_error.h"

namespace zelbo::db {

namespace {

std::string describeMissing(const std::string& recordName, const std::vector<std::string>& fields)
{
    std::string text = recordName + " cannot be written because:";
    for (const auto& field : fields)
        text += "\n• " + field + ": This value was required, but isn't present";
    return text;
}

}  // namespace

// The base is built before the member, so the text is made before the list is moved from.
InvalidDataError::InvalidDataError(const std::string& recordName, std::vector<std::string> missingFields)
    : ZelboException(describeMissing(recordName, missingFields)), _missingFields(std::move(missingFields))
{
}

void throwIfMissing(const std::string& recordName, std::vector<std::string> missingFields)
{
    if (!missingFields.empty())
        throw InvalidDataError(recordName, std::move(missingFields));
}

}  // namespace zelbo::db
