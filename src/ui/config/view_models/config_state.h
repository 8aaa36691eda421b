#pragma once
// What the configuration page shows once the stored row has been read: the row, and the save in progress.

#include "data/database/tables/zelbo_config_table.h"

#include <QString>

#include <optional>

namespace zelbo {

// Immutable; a new value replaces the old on every change.
struct ConfigState {
    // Always false in a published state: loading is the entry's own phase.
    bool isLoading = false;
    // A save is running.
    bool isSaving = false;
    // Text of the last save failure; cleared when a new save starts.
    std::optional<QString> error;
    // The stored row, or nothing on a kiosk that was never configured.
    std::optional<db::ZelboConfigData> config;

    // The same row with a new save flag and error; an error not given is cleared, not carried over.
    ConfigState copyWith(bool saving, std::optional<QString> newError = std::nullopt) const
    {
        return ConfigState{.isLoading = false, .isSaving = saving, .error = std::move(newError), .config = config};
    }

    bool operator==(const ConfigState&) const = default;
};

}  // namespace zelbo
