// The product list's state and rules over a real database file in a temporary folder.

#include "ui/products/view_models/product_list_view_model.h"

#include "database/database_fixture.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QSignalSpy>
#include <QStringList>

#include <ostream>
#include <string>

namespace zelbo {
namespace {

using db::test::await;
using db::test::categoryRow;
using db::test::productRow;

// Runs the product list's view model in a provider container whose database entry is replaced by a
// real file database, so loads, searches, category choices and refreshes pass through the actual
// repository. A case stores its rows first and then takes a list from loadedList, which subscribes
// to it and waits for the first load; rows stored later show up in a category read or after a
// refresh. Products are compared as lists of ids, which checks content and order at once. The
// closing cases need no database: they cover copyWith on the state value and the column count for
// a window width.
class ProductListTest : public db::test::DatabaseTest {
protected:
    void SetUp() override
    {
        // The override has to be in place before the first read of a list. It hands out the same
        // _db the helpers write to, so rows stored by a case are the rows the view model reads.
        _db = open();
        _container.overrideWith<std::shared_ptr<db::AppDatabase>>(appDatabaseProvider, [this](Ref&) { return _db; });
    }

    void addProduct(const QString& id, const QString& name, const QString& description, const QString& categoryIds,
                    bool available = true)
    {
        // productRow fills the remaining columns; the fields set below are the ones that searches
        // and category reads look at. Waiting for the insert keeps rows in call order, which the
        // expected id lists rely on.
        db::ProductsCompanion row = productRow(id, available);
        row.name = name;
        row.description = description;
        // Stored as raw text without parsing, so a case can also store something that is not a
        // JSON array.
        row.categoryIds = categoryIds;
        await(_db->insertProduct(row));
    }

    // The menu most cases use, in insertion (= repository) order.
    void addMenu()
    {
        // The sort orders run against the insertion order: drinks goes in first with 2, dishes
        // second with 1. A list that came back in insertion order would therefore be noticed.
        await(_db->categories.insert(categoryRow("drinks", 2)));
        await(_db->categories.insert(categoryRow("dishes", 1)));
        addProduct("p-1", "Frango grelhado", "Com arroz", R"(["dishes"])");
        addProduct("p-2", "Suco de laranja", "Natural", R"(["drinks"])");
        // Has "frango" in its description but not in its name, and as the last word, so "frango"
        // finds it while "frango " with a space does not.
        addProduct("p-3", "Salada", "Alface e tiras de frango", R"(["dishes"])");
        addProduct("p-4", "Refrigerante", "Lata", R"(["drinks"])");
        addProduct("p-5", "Filé", "Filé ao molho", R"(["dishes"])");
        // Matches "frango" and belongs to dishes, so only its unavailability keeps it out of the
        // results. Seeing p-off in a list means that check was lost.
        addProduct("p-off", "Frango frito", "Indisponível", R"(["dishes"])", false);
    }

    // The list of `language`, watched for the rest of the test, once its first load is done.
    std::shared_ptr<ProductListViewModel> loadedList(const QString& language = "pt")
    {
        // Subscribing comes before reading, and the subscription is stored, because an unobserved
        // entry is dropped on a later turn of the event loop, and the wait below turns that loop.
        _held.push_back(_container.listen(productListViewModelProvider(language)));
        auto list = _container.read(productListViewModelProvider(language));
        waitUntilLoaded(*list);
        return list;
    }

    // Returns void because GoogleTest's ASSERT macros can only be used in void functions. Each
    // round waits up to five seconds for one change and then looks at the state again, since a
    // change need not mean that loading has ended.
    static void waitUntilLoaded(ProductListViewModel& list)
    {
        while (list.state().isLoading()) {
            QSignalSpy changed(&list, &ProductListViewModel::stateChanged);
            ASSERT_TRUE(changed.wait(5000));
        }
    }

    static QStringList ids(const std::vector<Product>& products)
    {
        QStringList out;
        for (const Product& product : products)
            out.append(product.id());
        return out;
    }
    // Reads value(), so the list must already hold data; call it after loadedList or after an
    // awaited operation.
    static QStringList shown(const ProductListViewModel& list) { return ids(list.state().value().filteredProducts()); }

    // The order of these three fields matters: members are destroyed in reverse, so the
    // subscriptions go before the container they belong to, and this fixture's hold on the
    // database goes last.
    std::shared_ptr<db::AppDatabase> _db;
    ProviderContainer _container;
    std::vector<Subscription> _held;
};

TEST_F(ProductListTest, FirstLoadShowsEveryAvailableProductAndTheCategoriesInOrder)
{
    addMenu();
    // "es" differs from the helper's default "pt", so the language check below shows that the
    // requested language reached the state.
    auto list = loadedList("es");

    ASSERT_TRUE(list->state().hasValue());
    const ProductListState& state = list->state().value();
    EXPECT_EQ(ids(state.allProducts()), (QStringList{"p-1", "p-2", "p-3", "p-4", "p-5"}));
    EXPECT_EQ(state.filteredProducts(), state.allProducts());
    ASSERT_EQ(state.categories().size(), 2u);
    EXPECT_EQ(state.categories()[0].id(), "dishes");
    EXPECT_EQ(state.categories()[1].id(), "drinks");
    EXPECT_EQ(state.selectedCategoryId(), std::nullopt);
    EXPECT_EQ(state.searchQuery(), "");
    EXPECT_EQ(state.languageCode(), "es");
    EXPECT_EQ(state.error(), std::nullopt);
}

TEST_F(ProductListTest, AFailedLoadIsDataWithEmptyListsAndTheFailureUntilARefreshSucceeds)
{
    addMenu();
    // One product whose category ids cannot be parsed is enough to fail the whole load, although
    // the five rows of the menu are good.
    addProduct("bad", "Quebrado", "", "not json");
    auto list = loadedList();

    // The failure travels as a field of ordinary data, so the state has a value even here, and a
    // caller has to look at error() to tell a failed load from an empty menu.
    ASSERT_TRUE(list->state().hasValue());
    const ProductListState& failed = list->state().value();
    EXPECT_TRUE(failed.allProducts().empty());
    EXPECT_TRUE(failed.filteredProducts().empty());
    EXPECT_TRUE(failed.categories().empty());
    EXPECT_EQ(failed.languageCode(), "pt");
    ASSERT_TRUE(failed.error());
    EXPECT_TRUE(failed.error()->startsWith("Exception: Product bad:")) << failed.error()->toStdString();

    // With the unreadable row gone the refresh can succeed, and the five available products of the
    // menu remain.
    await(_db->deleteProduct("bad"));
    await(list->refresh());
    ASSERT_TRUE(list->state().hasValue());
    EXPECT_EQ(list->state().value().error(), std::nullopt);
    EXPECT_EQ(shown(*list).size(), 5);
}

struct SearchCase {
    const char* name;
    QString query;
    QStringList expected;
};
// GoogleTest finds this by argument lookup and prints the case's name in failure messages instead
// of the raw bytes of the struct.
void PrintTo(const SearchCase& c, std::ostream* os) { *os << c.name; }

class SearchRule : public ProductListTest, public ::testing::WithParamInterface<SearchCase> {};

TEST_P(SearchRule, MatchesNameOrDescriptionIgnoringCaseOnly)
{
    addMenu();
    auto list = loadedList();
    await(list->searchProducts(GetParam().query));
    EXPECT_EQ(shown(*list), GetParam().expected);
    // The query is kept as typed, not in the form used for matching: after searching "FRANGO" the
    // state still says "FRANGO".
    EXPECT_EQ(list->state().value().searchQuery(), GetParam().query);
}

// Matching looks for the whole query as one piece of text, spaces included: "frango " is in
// "Frango grelhado" but not in "Alface e tiras de frango". Case is ignored for accented letters
// too, so "FILÉ" finds "Filé", while "file" does not because é and e stay different. The last
// argument turns each case's name into its test name, so names must be unique and free of spaces.
INSTANTIATE_TEST_SUITE_P(
    Queries, SearchRule,
    ::testing::Values(SearchCase{"name_or_description", "FRANGO", {"p-1", "p-3"}},
                      SearchCase{"empty_shows_all", "", {"p-1", "p-2", "p-3", "p-4", "p-5"}},
                      SearchCase{"trailing_space_is_kept", "frango ", {"p-1"}},
                      SearchCase{"inner_space", "de laranja", {"p-2"}},
                      SearchCase{"accents_not_folded", "file", {}},
                      SearchCase{"accented_upper_case", "FILÉ", {"p-5"}},
                      SearchCase{"no_match", "pizza", {}}),
    [](const auto& p) { return std::string(p.param.name); });

TEST_F(ProductListTest, CategoryAndSearchCombine)
{
    addMenu();
    auto list = loadedList();

    // Each of the five products has an "a" in its name or description, so in the next step the
    // category alone does the narrowing.
    await(list->searchProducts("a"));
    await(list->selectCategory(QString("drinks")));
    EXPECT_EQ(shown(*list), (QStringList{"p-2", "p-4"}));  // Suco de laranja, Lata
    EXPECT_EQ(list->state().value().selectedCategoryId(), "drinks");

    // The selected drinks category stays in force, so p-1 and p-3, which do contain the text, are
    // not shown.
    await(list->searchProducts("frango"));
    EXPECT_TRUE(shown(*list).empty());

    // Another category keeps the search applied.
    await(list->selectCategory(QString("dishes")));
    EXPECT_EQ(shown(*list), (QStringList{"p-1", "p-3"}));
    EXPECT_EQ(list->state().value().searchQuery(), "frango");

    // Clearing the search brings back the whole selected category.
    await(list->clearSearch());
    EXPECT_EQ(shown(*list), (QStringList{"p-1", "p-3", "p-5"}));
    EXPECT_EQ(list->state().value().selectedCategoryId(), "dishes");

    // All products, narrowed by the same text.
    await(list->searchProducts("FRANGO"));
    await(list->selectCategory(std::nullopt));
    EXPECT_EQ(shown(*list), (QStringList{"p-1", "p-3"}));
    EXPECT_EQ(list->state().value().selectedCategoryId(), std::nullopt);

    // An id that no product holds gives an empty list, not an error.
    await(list->selectCategory(QString("unknown")));
    EXPECT_TRUE(shown(*list).empty());
}

// A customer taps faster than the database answers: a search still reading a category must not
// bring that category back over a later tap, and the latest search wins.
TEST_F(ProductListTest, OverlappingRequestsEndWithTheLatestCategoryAndSearch)
{
    addMenu();
    auto list = loadedList();
    await(list->selectCategory(QString("drinks")));

    auto search = list->searchProducts("a");  // reads the drinks from the database
    // Runs before the pending search is awaited, so the two overlap. If the search put back the
    // category it started with, only p-2 and p-4 would be shown at the end instead of all five.
    await(list->selectCategory(std::nullopt));
    await(std::move(search));
    EXPECT_EQ(list->state().value().selectedCategoryId(), std::nullopt);
    EXPECT_EQ(list->state().value().searchQuery(), "a");
    EXPECT_EQ(shown(*list), (QStringList{"p-1", "p-2", "p-3", "p-4", "p-5"}));

    await(list->selectCategory(QString("dishes")));
    // Three requests start without waiting while dishes is selected. The result must combine the
    // last search with the last category, "fra" within drinks, and is checked once all three have
    // finished.
    auto first = list->searchProducts("f");
    auto second = list->searchProducts("fra");
    auto other = list->selectCategory(QString("drinks"));
    await(std::move(first));
    await(std::move(second));
    await(std::move(other));
    EXPECT_EQ(list->state().value().selectedCategoryId(), "drinks");
    EXPECT_EQ(list->state().value().searchQuery(), "fra");
    // Empty tells the two searches apart: "f" would have left p-4, Refrigerante, while no drink
    // contains "fra".
    EXPECT_TRUE(shown(*list).empty());
    await(list->clearSearch());
    EXPECT_EQ(shown(*list), (QStringList{"p-2", "p-4"}));
}

TEST_F(ProductListTest, OnlyCategoryReadsSeeTheDatabaseChangeUntilTheNextLoad)
{
    addMenu();
    auto list = loadedList();
    // Stored after the first load, so the loaded product list does not have it, but a category
    // read, which goes to the database, does.
    addProduct("p-new", "Água", "Sem gás", R"(["drinks"])");

    await(list->selectCategory(QString("drinks")));
    EXPECT_EQ(shown(*list), (QStringList{"p-2", "p-4", "p-new"}));
    await(list->selectCategory(std::nullopt));
    EXPECT_EQ(shown(*list).size(), 5);  // allProducts stays as loaded
    EXPECT_EQ(list->state().value().allProducts().size(), 5u);

    await(list->refresh());
    EXPECT_EQ(list->state().value().allProducts().size(), 6u);
}

TEST_F(ProductListTest, RefreshKeepsThePreviousDataWhileLoadingThenStartsOver)
{
    addMenu();
    auto list = loadedList();
    await(list->selectCategory(QString("drinks")));
    await(list->searchProducts("suco"));
    // Taken as a copy, because the refresh replaces the state it is later compared with.
    const ProductListState before = list->state().value();

    std::vector<std::pair<bool, std::optional<ProductListState>>> seen;
    QObject::connect(list.get(), &ProductListViewModel::stateChanged,
                     [&] { seen.emplace_back(list->state().isLoading(), list->previousData()); });
    await(list->refresh());

    // Exactly two changes are expected: first loading, with the old data still available as
    // previousData, then loaded, with previousData empty again.
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_TRUE(seen[0].first);
    EXPECT_EQ(seen[0].second, before);
    EXPECT_FALSE(seen[1].first);
    EXPECT_EQ(seen[1].second, std::nullopt);
    const ProductListState& after = list->state().value();
    EXPECT_EQ(after.selectedCategoryId(), std::nullopt);
    EXPECT_EQ(after.searchQuery(), "");
    EXPECT_EQ(after.filteredProducts(), after.allProducts());
}

TEST_F(ProductListTest, ARefreshDuringTheFirstLoadStillLoads)
{
    addMenu();
    _held.push_back(_container.listen(productListViewModelProvider("pt")));
    // Usually still loading here; the database worker may already have answered on a fast machine.
    auto list = _container.read(productListViewModelProvider("pt"));

    await(list->refresh());
    ASSERT_TRUE(list->state().hasValue());
    EXPECT_EQ(shown(*list).size(), 5);
    EXPECT_EQ(list->state().value().languageCode(), "pt");
}

TEST_F(ProductListTest, OperationsStartedDuringTheFirstLoadWaitForIt)
{
    addMenu();
    _held.push_back(_container.listen(productListViewModelProvider("pt")));
    auto list = _container.read(productListViewModelProvider("pt"));

    // Started without waiting for the load. The two matches show that the search ran on loaded
    // products and that its result was not overwritten by the load finishing afterwards.
    await(list->searchProducts("frango"));
    EXPECT_EQ(shown(*list), (QStringList{"p-1", "p-3"}));
}

TEST_F(ProductListTest, AFailedCategoryReadLeavesTheStateAndReachesTheCaller)
{
    addMenu();
    auto list = loadedList();
    await(list->searchProducts("a"));
    const ProductListState before = list->state().value();

    // Added after the load, so the category read is the first to meet it. The row need not belong
    // to drinks: ids that are not an array fail the read for whichever category is asked.
    addProduct("bad", "Quebrado", "", R"({"not":"an array"})");
    EXPECT_THROW(await(list->selectCategory(QString("drinks"))), ZelboException);
    EXPECT_EQ(list->state().value(), before);
}

TEST_F(ProductListTest, OneListPerLanguageLoadedAfreshOnEveryVisit)
{
    addMenu();
    auto portuguese = loadedList("pt");
    auto english = loadedList("en");
    EXPECT_NE(portuguese, english);
    EXPECT_EQ(_container.read(productListViewModelProvider("pt")), portuguese);
    await(portuguese->selectCategory(QString("drinks")));

    // Ends every subscription. The local pointers still keep both view models alive, but owning
    // one does not count as observing its entry.
    _held.clear();
    // Unobserved entries are dropped on later turns of the event loop (the list, then its repository).
    for (int turn = 0; turn < 10 && _container.exists(productRepositoryProvider); ++turn)
        QCoreApplication::processEvents();
    EXPECT_FALSE(_container.exists(productListViewModelProvider("pt")));
    EXPECT_FALSE(_container.exists(productRepositoryProvider));

    auto again = loadedList("pt");
    // The old list is still owned here, so its address cannot have been reused, and a different
    // pointer really means a new list.
    EXPECT_NE(again, portuguese);
    EXPECT_EQ(again->state().value().selectedCategoryId(), std::nullopt);
}

// The selection and the error alike: left out keeps, given empty clears.
TEST(ProductListStateTest, CopyWithTellsALeftOutOptionalFieldFromACleared)
{
    const ProductListState state({.selectedCategoryId = "drinks", .searchQuery = "suco", .error = "boom"});

    // The two optional fields have two levels of emptiness. A plain std::nullopt counts as left
    // out, so "boom" stays; clearing takes an explicit std::optional<QString>(), as in the calls
    // below.
    const ProductListState kept = state.copyWith({.searchQuery = "agua", .error = std::nullopt});
    EXPECT_EQ(kept.selectedCategoryId(), "drinks");
    EXPECT_EQ(kept.searchQuery(), "agua");
    EXPECT_EQ(kept.error(), "boom");

    const ProductListState cleared = state.copyWith({.selectedCategoryId = std::optional<QString>()});
    EXPECT_EQ(cleared.selectedCategoryId(), std::nullopt);
    EXPECT_EQ(cleared.searchQuery(), "suco");
    EXPECT_EQ(cleared.error(), "boom");

    const ProductListState recovered = state.copyWith({.error = std::optional<QString>()});
    EXPECT_EQ(recovered.error(), std::nullopt);
    EXPECT_EQ(recovered.selectedCategoryId(), "drinks");
}

TEST(ProductGridTest, ColumnsFollowTheWindowWidth)
{
    // The pairs sit on both sides of each limit: 1201 gives four columns and 1200 three, 901 gives
    // three and 900 two, so a limit itself belongs to the smaller count. Narrow windows stay at
    // two.
    const std::pair<double, int> cases[] = {{1920, 4}, {1201, 4}, {1200, 3}, {901, 3}, {900, 2}, {320, 2}};
    for (const auto& [width, columns] : cases)
        EXPECT_EQ(ProductListViewModel::crossAxisCount(width), columns) << width;
}

// Text 1.5 times larger: two columns for three, three for four, one for two.
TEST(ProductGridTest, LargerTextTakesFewerWiderColumns)
{
    // At normal text size these widths give 4, 3, 2 and 2 columns; at 1.5 they give 3, 2, 1 and 1.
    const std::pair<double, int> cases[] = {{1920, 3}, {1080, 2}, {900, 1}, {540, 1}};
    for (const auto& [width, columns] : cases)
        EXPECT_EQ(ProductListViewModel::crossAxisCount(width, 1.5), columns) << width;
}

}  // namespace
}  // namespace zelbo
