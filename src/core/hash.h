#pragma once
// Hash helpers for the value types: fields are combined in a fixed order.

#include <QHashFunctions>
#include <QString>

#include <cstddef>
#include <functional>
#include <optional>

namespace zelbo {

// Mixes one field's hash into a running seed (order matters).
inline void hashCombine(std::size_t& seed, std::size_t value)
{
    seed ^= value + 0x9e3779b97f4a7c15ULL + (seed << 6) + (seed >> 2);
}

// Hash of a text by content.
inline std::size_t hashText(const QString& text)
{
    return qHash(text, 0);
}

// Hash of an amount; +0.0 and -0.0 compare equal, so they hash alike.
inline std::size_t hashAmount(double value)
{
    return value == 0.0 ? 0 : std::hash<double>{}(value);
}

// Hash of an optional text: absent differs from every present text, including the empty one.
inline std::size_t hashOptionalText(const std::optional<QString>& text)
{
    std::size_t seed = text.has_value() ? 1 : 0;
    if (text)
        hashCombine(seed, hashText(*text));
    return seed;
}

}  // namespace zelbo
