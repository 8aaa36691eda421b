/*
 * Hides the type of a family argument behind ArgBase, so that container code can match and name
 * members without knowing it. ArgHolder keeps the value and answers equals with the type's own ==,
 * and describe with the describeArg overload that fits. Pairs and tuples are printed by calling
 * describeArg again for their parts.
 */
#pragma once
// Family arguments: compared by value and printed in diagnostic names ("family(arg)").

#include <QString>

#include <sstream>
#include <string>
#include <tuple>
#include <type_traits>
#include <utility>

namespace zelbo::detail {

inline std::string describeArg(const std::string& value) { return value; }
inline std::string describeArg(const QString& value) { return value.toStdString(); }
// Without this overload a literal would pick the bool one, as a pointer converts to bool before
// std::string, and print "true".
inline std::string describeArg(const char* value) { return value; }
inline std::string describeArg(bool value) { return value ? "true" : "false"; }

template <typename A>
    requires std::is_arithmetic_v<A>
std::string describeArg(A value)
{
    std::ostringstream out;
    out << value;
    return out.str();
}

template <typename A, typename B>
std::string describeArg(const std::pair<A, B>& value)
{
    return describeArg(value.first) + ", " + describeArg(value.second);
}

template <typename... Ts>
std::string describeArg(const std::tuple<Ts...>& value)
{
    std::string out;
    std::apply(
        [&out](const auto&... items) {
            ((out += (out.empty() ? "" : ", ") + describeArg(items)), ...);
        },
        value);
    return out;
}

// Type-erased argument of one family member.
struct ArgBase {
    virtual ~ArgBase() = default;
    virtual bool equals(const ArgBase& other) const = 0;
    virtual std::string describe() const = 0;
};

template <typename A>
struct ArgHolder final : ArgBase {
    explicit ArgHolder(A v) : value(std::move(v)) {}
    bool equals(const ArgBase& other) const override
    {
        // Null when the other argument has a different type, which makes the two unequal.
        const auto* same = dynamic_cast<const ArgHolder<A>*>(&other);
        return same && same->value == value;
    }
    std::string describe() const override
    {
        using zelbo::detail::describeArg;
        return describeArg(value);
    }
    A value;
};

}  // namespace zelbo::detail
