#pragma once
// What the configuration page shows: the read of the stored row, the row, and the save in progress.

#include "data/database/tables/zelbo_config_table.h"

#include <QString>

#include <optional>
#include <utility>

namespace zelbo {

// One immutable state of the configuration page; a new value replaces the old on every change.
class ConfigState {
public:
    struct Fields {
        // The stored row is being read (the page has nothing to show yet).
        bool isLoading = true;
        // A save is running.
        bool isSaving = false;
        // Text of the failure of the row's read; the page then offers to read again.
        std::optional<QString> loadError{};
        // Text of the last save failure; cleared when a new save starts.
        std::optional<QString> error{};
        // The stored row, or nothing on a kiosk that was never configured.
        std::optional<db::ZelboConfigData> config{};
    };

    // The fields copyWith replaces. A field left out (nullopt) keeps its value; for the optional
    // fields a given empty value (`std::optional<QString>()`) clears them.
    struct Changes {
        std::optional<bool> isLoading{};
        std::optional<bool> isSaving{};
        std::optional<std::optional<QString>> loadError{};
        std::optional<std::optional<QString>> error{};
        std::optional<std::optional<db::ZelboConfigData>> config{};
    };

    // A page that has just opened: the row is being read.
    ConfigState() = default;
    explicit ConfigState(Fields fields) : _f(std::move(fields)) {}

    bool isLoading() const { return _f.isLoading; }
    bool isSaving() const { return _f.isSaving; }
    const std::optional<QString>& loadError() const { return _f.loadError; }
    const std::optional<QString>& error() const { return _f.error; }
    const std::optional<db::ZelboConfigData>& config() const { return _f.config; }
    // The row has been read (whether or not there was one): the form can be shown and saved.
    bool isLoaded() const { return !_f.isLoading && !_f.loadError; }

    // A new state with the given fields replaced.
    ConfigState copyWith(Changes changes) const
    {
        Fields next = _f;
        if (changes.isLoading)
            next.isLoading = *changes.isLoading;
        if (changes.isSaving)
            next.isSaving = *changes.isSaving;
        if (changes.loadError)
            next.loadError = std::move(*changes.loadError);
        if (changes.error)
            next.error = std::move(*changes.error);
        if (changes.config)
            next.config = std::move(*changes.config);
        return ConfigState(std::move(next));
    }

    friend bool operator==(const ConfigState& a, const ConfigState& b)
    {
        return a._f.isLoading == b._f.isLoading && a._f.isSaving == b._f.isSaving &&
               a._f.loadError == b._f.loadError && a._f.error == b._f.error && a._f.config == b._f.config;
    }

private:
    Fields _f;
};

}  // namespace zelbo
