#pragma once
// The state of an asynchronous container entry: loading, data or error.

#include "core/log.h"

#include <exception>
#include <optional>
#include <string>
#include <utility>

namespace zelbo {

template <typename T>
class AsyncValue {
public:
    enum class Phase { Loading, Data, Error };

    static AsyncValue loading() { return AsyncValue(Phase::Loading, std::nullopt, nullptr); }
    static AsyncValue data(T value) { return AsyncValue(Phase::Data, std::move(value), nullptr); }
    static AsyncValue error(std::exception_ptr error) { return AsyncValue(Phase::Error, std::nullopt, std::move(error)); }

    Phase phase() const { return _phase; }
    bool isLoading() const { return _phase == Phase::Loading; }
    bool hasValue() const { return _phase == Phase::Data; }
    bool hasError() const { return _phase == Phase::Error; }

    // The data; only valid when hasValue().
    const T& value() const { return *_value; }
    // The data, or nullopt while loading or failed.
    std::optional<T> valueOrNull() const { return _value; }
    std::exception_ptr error() const { return _error; }
    std::string errorText() const { return _error ? log::describe(_error) : std::string(); }

private:
    AsyncValue(Phase phase, std::optional<T> value, std::exception_ptr error)
        : _phase(phase), _value(std::move(value)), _error(std::move(error))
    {
    }

    Phase _phase;
    std::optional<T> _value;
    std::exception_ptr _error;
};

}  // namespace zelbo
