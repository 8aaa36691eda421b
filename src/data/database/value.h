#pragma once
// A field of a partial-update record: absent, or present with a value.

#include "core/errors.h"

#include <concepts>
#include <optional>
#include <type_traits>
#include <utility>

namespace zelbo::db {

// Absent (default) or present. For a nullable column T is std::optional<X>, so a present
// value may itself be nothing: `Value<std::optional<QString>>(std::nullopt)` writes NULL.
template <typename T>
class Value {
public:
    using Type = T;

    // Absent: the column is not written (insert: its default; update: left as it is).
    Value() = default;

    // Present with anything T can be made from (a T, a text literal, std::nullopt for optionals).
    template <typename U>
        requires(!std::same_as<std::remove_cvref_t<U>, Value> && std::constructible_from<T, U &&>)
    Value(U&& value) // NOLINT(google-explicit-constructor): `companion.name = "x"` reads naturally
        : _value(std::in_place, std::forward<U>(value))
    {
    }

    static Value absent() { return Value(); }

    bool present() const { return _value.has_value(); }

    // The present value; asking an absent field is a programming error.
    const T& value() const
    {
        if (!_value)
            throw ProgrammingError("Value::value() called on an absent field");
        return *_value;
    }

    // The present value, or `fallback` when absent.
    T valueOr(T fallback) const { return _value ? *_value : std::move(fallback); }

    bool operator==(const Value&) const = default;

private:
    std::optional<T> _value;
};

}  // namespace zelbo::db
