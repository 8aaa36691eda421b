#pragma once
// An option chosen for a cart line (the same data an order line publishes for it).

#include <QString>

#include <nlohmann/json.hpp>

#include <cstddef>

namespace zelbo {

// One chosen option item: which option, which of its items, and what it adds to the unit price.
class SelectedOption {
public:
    // Every field, in order.
    struct Fields {
        QString optionId{};
        QString optionName{};
        QString optionItemId{};
        QString optionItemName{};
        double priceAdjustment = 0.0;  // reais added to one unit
    };

    explicit SelectedOption(Fields fields);

    const QString& optionId() const { return _f.optionId; }
    const QString& optionName() const { return _f.optionName; }
    const QString& optionItemId() const { return _f.optionItemId; }
    const QString& optionItemName() const { return _f.optionItemName; }
    double priceAdjustment() const { return _f.priceAdjustment; }

    // {"optionId", "optionName", "optionItemId", "optionItemName", "priceAdjustment"}
    nlohmann::ordered_json toJson() const;

    std::size_t hash() const;
    friend bool operator==(const SelectedOption& a, const SelectedOption& b);

private:
    Fields _f;
};

}  // namespace zelbo

template <>
struct std::hash<zelbo::SelectedOption> {
    std::size_t operator()(const zelbo::SelectedOption& value) const { return value.hash(); }
};
