#pragma once
// The read side of the local catalogue: stored product and category rows as catalogue values.

#include "core/provider_container.h"
#include "data/database/database_providers.h"
#include "domain/models/category.h"
#include "domain/models/product.h"

#include <QString>
#include <QStringList>

#include <qcoro/qcorotask.h>

#include <memory>
#include <optional>
#include <vector>

namespace zelbo {

// Reads products and categories from the database and maps them to catalogue values. It holds
// nothing but the database: every call reads again. Used on the event loop's thread.
class ProductRepository {
public:
    explicit ProductRepository(std::shared_ptr<db::AppDatabase> database);

    // Every category, ascending by sort order.
    QCoro::Task<std::vector<Category>> getAllCategories();

    // The products whose available flag is set, in the order the database yields them. A product
    // whose stored category ids are not a JSON array fails the whole read.
    QCoro::Task<std::vector<Product>> getAvailableProducts();

    // The available products listed in `categoryId` (exact text match), in the same order; a
    // fresh read every time.
    QCoro::Task<std::vector<Product>> getProductsByCategory(QString categoryId);

private:
    static Product _mapToProduct(const db::Product& row);
    static QStringList _parseCategoryIds(const QString& text);
    static std::optional<VisibilitySchedule> _parseVisibilitySchedule(const QString& text);
    static Category _mapToCategory(const db::Category& row);

    std::shared_ptr<db::AppDatabase> _database;
};

// The repository over the process's database; dropped when nobody holds it.
inline const Provider<std::shared_ptr<ProductRepository>> productRepositoryProvider{
    "productRepositoryProvider",
    [](Ref& ref) { return std::make_shared<ProductRepository>(ref.watch(appDatabaseProvider)); },
    Lifetime::AutoDispose};

}  // namespace zelbo
