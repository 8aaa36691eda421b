#pragma once
// A shell over a small menu in a temporary database, for the product list and detail screen tests.

#include "data/database/app_database.h"
#include "data/database/database_providers.h"
#include "images/config_database.h"
#include "support/fake_timers.h"
#include "support/wait_for.h"
#include "ui/cart/view_models/cart_view_model_provider.h"
#include "ui/products/view_models/product_list_models.h"
#include "ui/shell_harness.h"

#include <gtest/gtest.h>

#include <QStringList>

#include <optional>

namespace zelbo::test {

// Categories lanches (1), bebidas (2), sobremesas (3); products in this (repository) order. "noite"
// is outside its visibility window (22:00 to 02:00 matches no time), so it cannot be ordered.
class MenuScreenTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        _database.attach(_container);
        _db = _container.read(appDatabaseProvider);
        category("lanches", "Lanches", 1);
        category("bebidas", "Bebidas", 2);
        category("sobremesas", "Sobremesas", 3);
        product("frango", "Frango grelhado", "Com arroz e feijão", 25, R"(["lanches"])", "simples");
        product("salada", "Salada", "Alface e tiras de frango", 18.9, R"(["lanches"])", "customizavel");
        product("suco", "Suco de laranja", "Natural", 7, R"(["bebidas"])", "simples");
        product("combo", "Combo Burger", "Burger, batata e refri", 32.5, R"(["lanches","bebidas"])", "combo");
        product("pao", "Pão de queijo", "Porção com 6", 9.5, R"(["lanches"])", "simples");
        product("noite", "Sopa da noite", "Só à noite", 12, R"(["sobremesas"])", "simples",
                QStringLiteral(R"({"start_time":"22:00","end_time":"02:00"})"));
        // A description longer than a card has room for.
        product("pudim", "Pudim", "Pudim de leite condensado com calda de caramelo, feito todos os dias na casa e servido gelado", 12.5, R"(["sobremesas"])", "simples");
    }

    void category(const QString& id, const QString& name, std::int64_t order)
    {
        db::CategoriesCompanion c;
        c.id = id;
        c.storeId = "store-1";
        c.name = name;
        c.sortOrder = order;
        zelbo::waitFor(_db->categories.insert(c));
    }

    void product(const QString& id, const QString& name, const QString& description, double price,
                 const QString& categoryIds, const QString& type, std::optional<QString> schedule = std::nullopt)
    {
        db::ProductsCompanion c;
        c.id = id;
        c.storeId = "store-1";
        c.name = name;
        c.description = description;
        c.basePrice = price;
        c.categoryIds = categoryIds;
        c.available = true;
        c.productType = type;
        c.visibilitySchedule = schedule;
        zelbo::waitFor(_db->insertProduct(c));
    }

    // Starts the shell, picks the language on the welcome page and opens the menu.
    bool openMenu(QSize size = QSize(540, 960), const char* language = "pt")
    {
        if (!_shell.window() && !_shell.start(size))
            return false;
        _shell.resize(size.width(), size.height());
        if (!_shell.click(QStringLiteral("languageButton_") + QLatin1String(language)))
            return false;
        if (!_shell.click(QStringLiteral("startOrderButton")))
            return false;
        if (!_shell.waitForPage(QStringLiteral("productListScreen")))
            return false;
        return ShellHarness::waitUntil([&] { return grid() && grid()->count() > 0; });
    }

    // The grid's model of the page on top.
    ProductGridModel* grid() const
    {
        QQuickItem* view = _shell.find(QStringLiteral("productGrid"));
        return view ? view->property("model").value<ProductGridModel*>() : nullptr;
    }
    // The ids the grid shows, in order.
    QStringList gridIds() const
    {
        QStringList ids;
        if (ProductGridModel* model = grid()) {
            for (const Product& p : model->products())
                ids.append(p.id());
        }
        return ids;
    }
    bool waitForGrid(const QStringList& ids) { return ShellHarness::waitUntil([&] { return gridIds() == ids; }); }

    // Opens the detail of a product from its card.
    bool openDetail(const QString& id)
    {
        if (!_shell.click(QStringLiteral("productCard_") + id))
            return false;
        return _shell.waitForPage(QStringLiteral("productDetailScreen"));
    }

    // Waits until no picture is moving.
    bool waitForPictureToLand()
    {
        return ShellHarness::waitUntil([&] {
            QQuickItem* move = _shell.find(QStringLiteral("pictureMove"));
            return move && !move->property("flying").toBool();
        });
    }

    ProviderContainer _container{std::make_shared<FakeTimers>()};
    ConfigDatabase _database;
    std::shared_ptr<db::AppDatabase> _db;
    ShellHarness _shell{_container};
};

}  // namespace zelbo::test
