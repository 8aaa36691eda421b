#pragma once
// The refusal of a partial record that lacks required fields, raised before any SQL runs.

#include "core/errors.h"

#include <string>
#include <vector>

namespace zelbo::db {

// Lists each missing field as "<field>: This value was required, but isn't present".
class InvalidDataError : public ZelboException {
public:
    InvalidDataError(const std::string& recordName, std::vector<std::string> missingFields);

    const std::vector<std::string>& missingFields() const { return _missingFields; }

private:
    std::vector<std::string> _missingFields;
};

// Throws InvalidDataError when `missingFields` is not empty.
void throwIfMissing(const std::string& recordName, std::vector<std::string> missingFields);

}  // namespace zelbo::db
