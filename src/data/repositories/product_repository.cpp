#include "data/repositories/product_repository.h"

#include "core/errors.h"
#include "data/database/category_filter.h"

#include <nlohmann/json.hpp>

#include <SQLiteCpp/Exception.h>
#include <SQLiteCpp/Statement.h>

#include <algorithm>

namespace zelbo {

namespace {

bool isJsonSpace(QChar c)
{
    return c == u' ' || c == u'\t' || c == u'\n' || c == u'\r';
}

// The form the catalogue sync writes, an array of strings without escapes, read without the JSON
// parser's allocations. Anything else (numbers, escapes, damage) gives nothing: the parser decides.
std::optional<QStringList> plainTextArray(QStringView text)
{
    qsizetype i = 0;
    const qsizetype n = text.size();
    const auto skipSpaces = [&] {
        while (i < n && isJsonSpace(text[i]))
            ++i;
    };
    const auto closed = [&]() -> bool {
        ++i;
        skipSpaces();
        return i == n;
    };
    QStringList ids;
    skipSpaces();
    if (i == n || text[i] != u'[')
        return std::nullopt;
    ++i;
    skipSpaces();
    if (i < n && text[i] == u']')
        return closed() ? std::optional(ids) : std::nullopt;
    for (;;) {
        if (i == n || text[i] != u'"')
            return std::nullopt;
        const qsizetype start = ++i;
        while (i < n && text[i] != u'"') {
            if (text[i] == u'\\' || text[i].unicode() < 0x20)
                return std::nullopt;
            ++i;
        }
        if (i == n)
            return std::nullopt;
        ids.append(text.sliced(start, i - start).toString());
        ++i;
        skipSpaces();
        if (i < n && text[i] == u',') {
            ++i;
            skipSpaces();
            continue;
        }
        if (i < n && text[i] == u']')
            return closed() ? std::optional(ids) : std::nullopt;
        return std::nullopt;
    }
}

}  // namespace

ProductRepository::ProductRepository(std::shared_ptr<db::AppDatabase> database) : _database(std::move(database)) {}

// Coroutine bodies keep temporaries out of co_await expressions (g++ 12 destroys them twice).

QCoro::Task<std::vector<Category>> ProductRepository::getAllCategories()
{
    auto task = _database->getAllCategories();
    const std::vector<db::Category> rows = co_await task;
    std::vector<Category> out;
    out.reserve(rows.size());
    for (const db::Category& row : rows)
        out.push_back(_mapToCategory(row));
    co_return out;
}

QCoro::Task<std::vector<Product>> ProductRepository::getAvailableProducts()
{
    auto task = _database->getAvailableProducts();
    const std::vector<db::Product> rows = co_await task;
    std::vector<Product> out;
    out.reserve(rows.size());
    for (const db::Product& row : rows)
        out.push_back(_mapToProduct(row));
    co_return out;
}

QCoro::Task<std::vector<Product>> ProductRepository::getProductsByCategory(QString categoryId)
{
    // A search typed inside a category reads again at every keystroke, so SQLite leaves out the
    // rows whose array holds only other plain texts (db::mayHoldCategory, one scan of each row's
    // text): just the category's rows are mapped. Every row it cannot rule out that way (an escape,
    // an element that is not text, text that is not a JSON array) is mapped and matched here as
    // ever, so a bad row still fails the whole read and is named. Should the query itself fail,
    // the read is made the long way.
    std::optional<std::vector<db::Product>> rows;
    try {
        auto job = [id = categoryId.toStdString()](SQLite::Database& db) {
            const std::string sql =
                db::selectSql(db::ProductsDescription::info(), db::Condition{"available", db::toSql(true)});
            db::StatementLease select(db, sql.substr(0, sql.size() - 1) + " AND " + db::kMayHoldCategory +
                                              R"(("category_ids", ?);)");
            db::bindValue(*select, 1, db::toSql(true));
            select->bind(2, id);
            std::vector<db::Product> found;
            while (select->executeStep())
                found.push_back(db::ProductsDescription::map(*select));
            return found;
        };
        auto task = _database->run(std::move(job));
        rows = co_await task;
    } catch (const SQLite::Exception&) {
        // A database failure, which the long way meets again.
    }
    if (!rows) {
        auto task = getAvailableProducts();
        std::vector<Product> products = co_await task;
        std::erase_if(products, [&](const Product& product) { return !product.categoryIds().contains(categoryId); });
        co_return products;
    }
    std::vector<Product> products;
    for (const db::Product& row : *rows) {
        Product product = _mapToProduct(row);
        if (product.categoryIds().contains(categoryId))
            products.push_back(std::move(product));
    }
    co_return products;
}

Product ProductRepository::_mapToProduct(const db::Product& row)
{
    QStringList categoryIds;
    try {
        categoryIds = _parseCategoryIds(row.categoryIds);
    } catch (const ZelboException& error) {
        // Name the product, so that the operator can find the row that emptied the list.
        throw ZelboException("Product " + row.id.toStdString() + ": " + error.what());
    }
    std::optional<VisibilitySchedule> schedule;
    if (row.visibilitySchedule)
        schedule = _parseVisibilitySchedule(*row.visibilitySchedule);
    return Product({
        .id = row.id,
        .storeId = row.storeId,
        .name = row.name,
        .description = row.description,
        .basePrice = row.basePrice,
        .categoryIds = std::move(categoryIds),
        .available = row.available,
        // Any other text (other case, spaces, empty) is a plain product.
        .productType = productTypeFromText(row.productType).value_or(ProductType::simples),
        .imagePath = row.imagePath,
        .clonedFromProductId = std::nullopt,
        .visibilitySchedule = std::move(schedule),
        .createdAt = row.createdAt,
        .updatedAt = row.updatedAt,
    });
}

QStringList ProductRepository::_parseCategoryIds(const QString& text)
{
    if (std::optional<QStringList> plain = plainTextArray(text))
        return std::move(*plain);
    const QByteArray utf8 = text.toUtf8();
    const auto parsed = nlohmann::json::parse(utf8.cbegin(), utf8.cend(), nullptr, false);
    if (parsed.is_discarded())
        throw ZelboException("Stored category ids are not JSON: " + utf8.toStdString());
    if (!parsed.is_array())
        throw ZelboException("Stored category ids are not a JSON array: " + utf8.toStdString());
    QStringList ids;
    ids.reserve(qsizetype(parsed.size()));
    for (const auto& element : parsed) {
        // Ids sent as numbers (or anything else) keep their JSON rendering: 12 becomes "12".
        const std::string id = element.is_string() ? element.get_ref<const std::string&>() : element.dump();
        ids.append(QString::fromStdString(id));
    }
    return ids;
}

std::optional<VisibilitySchedule> ProductRepository::_parseVisibilitySchedule(const QString& text)
{
    // A window that cannot be read leaves the product visible all day.
    const QByteArray utf8 = text.toUtf8();
    const auto parsed = nlohmann::json::parse(utf8.cbegin(), utf8.cend(), nullptr, false);
    if (parsed.is_discarded() || !parsed.is_object())
        return std::nullopt;
    const auto start = parsed.find("start_time");
    const auto end = parsed.find("end_time");
    if (start == parsed.end() || end == parsed.end() || !start->is_string() || !end->is_string())
        return std::nullopt;
    return VisibilitySchedule(QString::fromStdString(start->get<std::string>()),
                              QString::fromStdString(end->get<std::string>()));
}

Category ProductRepository::_mapToCategory(const db::Category& row)
{
    // The stored age restriction and picture are not shown by the kiosk.
    return Category({
        .id = row.id,
        .storeId = row.storeId,
        .name = row.name,
        .sortOrder = row.sortOrder,
        .ageRestricted = false,
        .imagePath = std::nullopt,
        .createdAt = row.createdAt,
    });
}

}  // namespace zelbo
