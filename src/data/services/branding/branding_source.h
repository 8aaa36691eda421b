#pragma once
// What the kiosk reads from the stored store configuration: its branding and the store's name.

#include "domain/models/branding_config.h"

#include <QString>

#include <optional>

namespace zelbo {

// The branding of the configuration row's store configuration JSON text (nothing when there is no
// row). Any failure to read it (not JSON, not an object, a branding key that is not a text) gives the
// default configuration as a whole, silently.
BrandingConfig brandingFromStoreConfiguration(const std::optional<QString>& storeConfiguration);

// The "storeName" member of the store configuration JSON text (the receipt's heading), when the
// text is a JSON object and the member is a string; nothing otherwise (never an error).
std::optional<QString> storeNameFromConfiguration(const QString& storeConfiguration);

}  // namespace zelbo
