#pragma once
// Where the running kiosk's branding comes from: the stored store configuration.

#include "domain/models/branding_config.h"

#include <QString>

#include <optional>

namespace zelbo {

// The branding of the configuration row's store configuration JSON text (nothing when there is no
// row). Any failure to read it (not JSON, not an object, a branding key that is not a text) gives the
// default configuration as a whole, silently.
BrandingConfig brandingFromStoreConfiguration(const std::optional<QString>& storeConfiguration);

}  // namespace zelbo
