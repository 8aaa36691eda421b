#pragma once
// Identifiers of cart lines, orders and order lines.

#include <QString>

namespace zelbo {

// A new random version-4 UUID in canonical lower-case form ("0b8c...-....", 36 characters).
QString newUuid();

}  // namespace zelbo
