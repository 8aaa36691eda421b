#pragma once
// A menu category as the screens see it (not the database row).

#include <QDateTime>
#include <QString>

#include <nlohmann/json.hpp>

#include <cstddef>
#include <optional>

namespace zelbo {

// One category of the menu: an immutable value; equality and hash cover all seven fields.
class Category {
public:
    // Every field, in its defined order.
    struct Fields {
        QString id{};
        QString storeId{};
        QString name{};
        qint64 sortOrder = 0;
        bool ageRestricted = false;
        std::optional<QString> imagePath{};
        QDateTime createdAt{};
    };

    explicit Category(Fields fields);

    const QString& id() const { return _f.id; }
    const QString& storeId() const { return _f.storeId; }
    const QString& name() const { return _f.name; }
    qint64 sortOrder() const { return _f.sortOrder; }
    bool ageRestricted() const { return _f.ageRestricted; }
    const std::optional<QString>& imagePath() const { return _f.imagePath; }
    const QDateTime& createdAt() const { return _f.createdAt; }

    // The JSON form, keys in field order.
    nlohmann::ordered_json toJson() const;

    std::size_t hash() const;
    friend bool operator==(const Category& a, const Category& b);

private:
    Fields _f;
};

}  // namespace zelbo

template <>
struct std::hash<zelbo::Category> {
    std::size_t operator()(const zelbo::Category& value) const { return value.hash(); }
};
