// Audio guidance through the real shell: a whole order done with the keyboard alone while the
// recording voice writes down what the kiosk says, in each language; the guidance keys; and a
// kiosk whose voice cannot speak.
#include "data/database/database_providers.h"
#include "data/services/speech/recording_speech.h"
#include "data/services/speech/speech_providers.h"
#include "data/services/tef/tef_providers.h"
#include "images/config_database.h"
#include "support/log_capture.h"
#include "support/wait_for.h"
#include "tef/tef_test_support.h"
#include "ui/app/arrow_keys.h"
#include "ui/app/customer_aids.h"
#include "ui/app/language.h"
#include "ui/shell_harness.h"
#include "ui/speech/audio_guide.h"
#include "ui/speech/spoken_words.h"

#include <gtest/gtest.h>

#include <SQLiteCpp/SQLiteCpp.h>

namespace zelbo {
namespace {

using test::ShellHarness;

// Each test gets a fresh simulator, recorder, database and shell. The container's providers are
// overridden in SetUp(), before a test starts the shell, so the shell picks up the simulator's
// address and the recording voice.
class AudioGuidance : public testing::Test {
protected:
    void SetUp() override
    {
        // A fatal failure in SetUp() keeps the test body from running, so no test goes on without
        // a payment service.
        ASSERT_TRUE(_tef.isRunning());
        _tef.setScenario({{"scenario", "approved"}, {"delay", 0.3}});
        _database.attach(_container);
        _database.store(test::ConfigDatabase::row());
        _container.overrideWith<TefSettings>(tefSettingsProvider, [this](Ref&) {
            return TefSettings{_tef.baseUrl(), QString::fromLatin1(test::TefSimulator::apiKey)};
        });
        // Hands out the same recorder the fixture holds, so what the shell says can be read
        // directly in the tests.
        _container.overrideWith<std::shared_ptr<Speech>>(speechProvider, [this](Ref&) { return _voice; });
        auto db = _container.read(appDatabaseProvider);
        db::CategoriesCompanion lanches;
        lanches.id = "lanches";
        lanches.storeId = "store-1";
        lanches.name = "Lanches";
        lanches.sortOrder = std::int64_t(1);
        zelbo::waitFor(db->categories.insert(lanches));
        // The price matters to the journey texts: one costs 25, and the two that are ordered come
        // to 50.
        product(*db, "frango", "Frango grelhado", "Com arroz e feijão", 25);
        product(*db, "suco", "Suco de laranja", "Natural", 7.5);
    }
    // The language is set through a static call and outlives the shell. The long test ends in
    // English, so Portuguese is restored for whatever runs next in this process.
    void TearDown() override { Language::apply(QStringLiteral("pt")); }

    static void product(db::AppDatabase& db, const QString& id, const QString& name, const QString& description,
                        double price)
    {
        db::ProductsCompanion c;
        c.id = id;
        c.storeId = "store-1";
        c.name = name;
        c.description = description;
        c.basePrice = price;
        // The category list is stored as JSON text and has to name the id inserted in SetUp() for
        // the product to show up under it.
        c.categoryIds = QStringLiteral(R"(["lanches"])");
        c.available = true;
        c.productType = "simples";
        zelbo::waitFor(db.insertProduct(c));
    }

    CustomerAids* aids() { return _shell.singleton<CustomerAids>("CustomerAids"); }
    QString focused() const { return _shell.focusedItem() ? _shell.focusedItem()->objectName() : QString(); }

    // Tab until the named control has the focus (what a customer does, listening to each one).
    bool tabTo(const QString& objectName)
    {
        // The limit ends the search when the control cannot be reached, instead of going round the
        // focus chain for good.
        for (int i = 0; i < 80; ++i) {
            if (focused() == objectName)
                return true;
            _shell.key(Qt::Key_Tab);
            // Lets queued work caused by the focus change run before the next Tab.
            QCoreApplication::processEvents();
        }
        // Covers the last Tab, after which the loop no longer looks.
        return focused() == objectName;
    }
    // Tab to the control and press Enter.
    bool choose(const QString& objectName)
    {
        if (!tabTo(objectName))
            return false;
        _shell.key(Qt::Key_Return);
        return true;
    }

    // Waits until `fragment` is heard at or after the last fragment heard: in a later utterance, or
    // further on in the same one.
    bool heard(const QString& fragment, int timeoutMs = 5000)
    {
        // _heardAt and _heardPos form a cursor just behind the last match, so successive calls
        // prove an order and not mere presence. If "Categorias" (10 letters) is found at the start
        // of utterance 3, the cursor becomes 3 and 10, and the next search begins there. A failed
        // search leaves the cursor where it was.
        const bool found = ShellHarness::waitUntil(
            [&] {
                const auto& said = _voice->utterances();
                for (std::size_t i = _heardAt; i < said.size(); ++i) {
                    // Only the utterance of the last match is searched from the middle; later ones
                    // are searched from their beginning.
                    const qsizetype from = i == _heardAt ? _heardPos : 0;
                    const qsizetype at = said[i].text.indexOf(fragment, from);
                    if (at >= 0) {
                        _heardAt = i;
                        _heardPos = at + fragment.size();
                        return true;
                    }
                }
                return false;
            },
            timeoutMs);
        // Prints everything said so far, since a phrase that is worded differently or came too
        // early is easiest to spot in the full list.
        if (!found)
            ADD_FAILURE() << "not heard: " << fragment.toStdString() << "\nheard:\n" << transcript().toStdString();
        return found;
    }
    QString transcript() const
    {
        QString out;
        for (const auto& u : _voice->utterances())
            out += QStringLiteral("[%1] %2\n").arg(u.languageCode, u.text);
        return out;
    }

    QString storedOrderNumber()
    {
        auto database = _container.read(appDatabaseProvider);
        // Takes the row inserted last, which belongs to the journey just finished, since one
        // database serves all three. Without any order the result is empty, and the caller checks
        // for that.
        return test::waitFor(database->run([](SQLite::Database& db) {
            SQLite::Statement query(db, R"(SELECT "order_number" FROM "orders" ORDER BY rowid DESC LIMIT 1)");
            return query.executeStep() ? QString::fromStdString(query.getColumn(0).getString()) : QString();
        }));
    }

    // Members are destroyed in reverse order, so the shell goes first, while the container, voice
    // and simulator it uses still exist. Keep it last among them.
    test::TefSimulator _tef;
    std::shared_ptr<RecordingSpeech> _voice = std::make_shared<RecordingSpeech>();
    ProviderContainer _container;
    test::ConfigDatabase _database;
    ShellHarness _shell{_container};
    // The cursor of heard(). It indexes the recorder's list, so it must be reset whenever that
    // list is cleared.
    std::size_t _heardAt = 0;
    qsizetype _heardPos = 0;
};

// What the kiosk says along the journey, in one language.
struct Journey {
    const char* code;
    const char* introduction;  // the introduction's first words
    const char* menuTitle;
    const char* card;          // the product card heard when focused
    const char* quantityTwo;   // after one press of "+" on the detail
    const char* cartLine;
    const char* total;
    const char* paymentPage;
    const char* creditCard;
    const char* cardStatus;
    const char* approved;
    const char* orderNumber;   // "%1": the order number spelled
    const char* volume;
};

// Product names are stored data and stay as entered in every language; only the words around them
// and the spoken amounts change. The texts are UTF-8 and must be converted with fromUtf8(). The
// card speaks the price of one, 25, and everything from the quantity step on speaks 2 x 25 = 50.
const Journey journeys[] = {
    {"pt", "Quiosque de autoatendimento", "Categorias", "Frango grelhado, botão, vinte e cinco reais",
     "Quantidade: 2. Total: cinquenta reais.", "Frango grelhado, Quantidade: 2, cinquenta reais",
     "Total: cinquenta reais.",
     "Forma de Pagamento. Total: cinquenta reais. Selecione a forma de pagamento. Cartão de Crédito, Cartão de Débito, PIX.",
     "Cartão de Crédito, botão", "Aproxime o cartão ou insira no leitor", "Pagamento aprovado!",
     "Pedido número %1", "Volume 9 de 10"},
    {"es", "Quiosco de autoservicio", "Categorías", "Frango grelhado, botón, veinticinco reales",
     "Cantidad: 2. Total: cincuenta reales.", "Frango grelhado, Cantidad: 2, cincuenta reales",
     "Total: cincuenta reales.",
     "Método de Pago. Total: cincuenta reales. Selecciona el método de pago. Tarjeta de Crédito, Tarjeta de Débito, PIX.",
     "Tarjeta de Crédito, botón", "Acerque la tarjeta o insértela en el lector", "¡Pago aprobado!",
     "Pedido número %1", "Volumen 9 de 10"},
    {"en", "Self-service kiosk", "Categories", "Frango grelhado, button, twenty-five reais",
     "Quantity: 2. Total: fifty reais.", "Frango grelhado, Quantity: 2, fifty reais", "Total: fifty reais.",
     "Payment Method. Total: fifty reais. Select payment method. Credit Card, Debit Card, PIX.",
     "Credit Card, button", "Tap your card or insert it in the reader", "Payment approved!", "Order number %1",
     "Volume 9 of 10"},
};

// All journeys run in one shell, one after another, so each also shows that the previous customer
// left nothing behind.
TEST_F(AudioGuidance, AWholeOrderByKeyboardIsHeardInOrderInEachLanguage)
{
    ASSERT_TRUE(_shell.start());
    for (const Journey& j : journeys) {
        // Adds the language code to any failure inside this round of the loop.
        SCOPED_TRACE(j.code);
        const QString code = QString::fromLatin1(j.code);
        const auto u = [](const char* text) { return QString::fromUtf8(text); };
        ASSERT_TRUE(_shell.waitForPage(QStringLiteral("welcomePage")));
        // From the second round on, this confirms that the finished order switched guidance off.
        ASSERT_FALSE(aids()->audioGuidance());
        // The recorder and the cursor are reset together; an old cursor would point past the new,
        // shorter list and hide what is said next.
        _voice->clear();
        _heardAt = 0;
        _heardPos = 0;

        // Any navigation key on the welcome page turns guidance on, and still moves the focus.
        _shell.key(Qt::Key_Tab);
        ASSERT_TRUE(ShellHarness::waitUntil([&] { return aids()->audioGuidance(); }));
        EXPECT_FALSE(focused().isEmpty());
        // Expected in Portuguese in every round, so the welcome page must be back in that language
        // after an order finished in another one.
        ASSERT_TRUE(heard(u("Quiosque de autoatendimento")));
        // The language by keyboard: from here on everything is in it.
        ASSERT_TRUE(choose(QStringLiteral("languageButton_") + code));
        ASSERT_TRUE(ShellHarness::waitUntil([&] { return Language::current() == code; }));
        // A new language repeats the introduction in it (Portuguese was on already).
        if (code != QLatin1String("pt"))
            ASSERT_TRUE(heard(u(j.introduction)));
        // The utterance that holds the introduction in the chosen language. The language check
        // further down starts here, because what came before was still in Portuguese.
        const std::size_t fromHere = _heardAt;

        ASSERT_TRUE(choose(QStringLiteral("startOrderButton")));
        ASSERT_TRUE(_shell.waitForPage(QStringLiteral("productListScreen")));
        ASSERT_TRUE(heard(u(j.menuTitle)));
        // Focus and Enter are separate steps here, unlike in choose(), because the card's own
        // announcement is checked in between.
        ASSERT_TRUE(tabTo(QStringLiteral("productCard_frango")));
        ASSERT_TRUE(heard(u(j.card)));
        _shell.key(Qt::Key_Return);
        ASSERT_TRUE(_shell.waitForPage(QStringLiteral("productDetailScreen")));
        ASSERT_TRUE(heard(QStringLiteral("Frango grelhado. Com arroz e feijão.")));

        ASSERT_TRUE(choose(QStringLiteral("increaseQuantityButton")));
        ASSERT_TRUE(heard(u(j.quantityTwo)));
        ASSERT_TRUE(choose(QStringLiteral("addToCartButton")));
        ASSERT_TRUE(_shell.waitForPage(QStringLiteral("productListScreen")));
        // The same title was heard before, but the cursor has moved on, so this needs the page to
        // be announced again on return.
        ASSERT_TRUE(heard(u(j.menuTitle)));

        ASSERT_TRUE(choose(QStringLiteral("cartFab")));
        ASSERT_TRUE(_shell.waitForPage(QStringLiteral("cartScreen")));
        ASSERT_TRUE(heard(u(j.cartLine)));
        // Has to follow the cart line: the cursor stands behind the amount spoken there, so that
        // text cannot count twice.
        ASSERT_TRUE(heard(u(j.total)));

        ASSERT_TRUE(choose(QStringLiteral("checkoutButton")));
        ASSERT_TRUE(_shell.waitForPage(QStringLiteral("paymentScreen")));
        ASSERT_TRUE(heard(u(j.paymentPage)));
        ASSERT_TRUE(tabTo(QStringLiteral("paymentMethod_credit_card")));
        ASSERT_TRUE(heard(u(j.creditCard)));
        _shell.key(Qt::Key_Return);
        ASSERT_TRUE(heard(u(j.cardStatus)));
        // The approval depends on the simulator's delayed answer, so it gets twice the usual time.
        ASSERT_TRUE(heard(u(j.approved), 10000));
        const QString number = storedOrderNumber();
        ASSERT_FALSE(number.isEmpty());
        // The number comes from the database, so the spoken one is compared with the order really
        // stored. It is matched in the spelled form that spoken::spelled() gives for this
        // language.
        ASSERT_TRUE(heard(u(j.orderNumber).arg(spoken::spelled(number, code))));

        // Everything after the language was chosen was said in it.
        const auto& said = _voice->utterances();
        for (std::size_t i = fromHere; i < said.size(); ++i)
            EXPECT_EQ(said[i].languageCode, code) << said[i].text.toStdString();

        // 5 and F5 say the last utterance again; + is heard at the new volume.
        const QString last = said.back().text;
        // Both this count and the text above are copies, because the list grows with the keys
        // pressed next.
        const std::size_t before = said.size();
        _shell.key(Qt::Key_5);
        _shell.key(Qt::Key_F5);
        // Read without waiting, so each key must have produced its one utterance by the time key()
        // returns.
        ASSERT_EQ(_voice->utterances().size(), before + 2);
        EXPECT_EQ(_voice->utterances()[before].text, last);
        EXPECT_EQ(_voice->utterances()[before + 1].text, last);
        _shell.key(Qt::Key_Plus);
        // The level changes first and is then announced as the new value: 9 of 10, one above the
        // default.
        EXPECT_EQ(_voice->level(), Speech::defaultLevel + 1);
        EXPECT_EQ(_voice->utterances().back().text, u(j.volume));
        // Also puts the level back, which the next round needs for its own "one above the default"
        // check.
        _shell.key(Qt::Key_Minus);
        EXPECT_EQ(_voice->level(), Speech::defaultLevel);

        // The finished order turns guidance off and silences the voice for the next customer.
        const int stops = _voice->stops();
        ASSERT_TRUE(choose(QStringLiteral("finishOrderButton")));
        ASSERT_TRUE(_shell.waitForPage(QStringLiteral("welcomePage")));
        EXPECT_FALSE(aids()->audioGuidance());
        // Compared with the count from before, since the voice may have been stopped at other
        // moments of the journey too.
        EXPECT_GT(_voice->stops(), stops);
        // With guidance off the same keys must do nothing: no new utterance and no change of
        // level.
        const std::size_t atEnd = _voice->utterances().size();
        _shell.key(Qt::Key_5);
        _shell.key(Qt::Key_Plus);
        QCoreApplication::processEvents();
        EXPECT_EQ(_voice->utterances().size(), atEnd);
        EXPECT_EQ(_voice->level(), Speech::defaultLevel);
    }
}

// The guidance keys have two limits: only the welcome page turns guidance on by a key press, and
// while a text field has the focus 5, + and - are plain characters. F5 types nothing, so it keeps
// its meaning there.
TEST_F(AudioGuidance, GuidanceKeysTypeInTextFieldsAndPagesOffTheWelcomeDoNotTurnItOn)
{
    ASSERT_TRUE(_shell.start());
    // Without guidance, a navigation key off the welcome page is only a navigation key.
    ASSERT_TRUE(_shell.click(QStringLiteral("startOrderButton")));
    ASSERT_TRUE(_shell.waitForPage(QStringLiteral("productListScreen")));
    _shell.key(Qt::Key_Tab);
    _shell.key(Qt::Key_Down);
    // Gives queued work a chance to run, so that the silence checked next is not just a late
    // reaction.
    QCoreApplication::processEvents();
    EXPECT_FALSE(aids()->audioGuidance());
    EXPECT_TRUE(_voice->utterances().empty());

    // The "Áudio" control's way: the aid set from outside.
    aids()->setAudioGuidance(true);
    ASSERT_TRUE(heard(QStringLiteral("Quiosque de autoatendimento")));
    ASSERT_TRUE(tabTo(QStringLiteral("productCard_frango")));
    _shell.key(Qt::Key_Return);
    ASSERT_TRUE(_shell.waitForPage(QStringLiteral("productDetailScreen")));
    ASSERT_TRUE(tabTo(QStringLiteral("observationsField")));
    // Waits for the field's announcement, so it is not counted among the utterances after the
    // typing below.
    ASSERT_TRUE(heard(QStringLiteral("campo de texto")));
    const std::size_t before = _voice->utterances().size();
    _shell.key(Qt::Key_5);
    _shell.key(Qt::Key_Plus);
    _shell.key(Qt::Key_Minus);
    // All three characters arrive in order, which shows that none of them was taken as a guidance
    // key.
    EXPECT_TRUE(ShellHarness::waitUntil(
        [&] { return _shell.focusedItem()->property("text").toString() == QStringLiteral("5+-"); }));
    EXPECT_EQ(_voice->level(), Speech::defaultLevel);
    // F5 still repeats.
    _shell.key(Qt::Key_F5);
    // One more than before the typing, so F5 spoke and 5, + and - did not.
    EXPECT_EQ(_voice->utterances().size(), before + 1);
}

TEST_F(AudioGuidance, ArrowsMoveThroughTheGridByRowsAndColumnsAndThroughTheCategories)
{
    auto db = _container.read(appDatabaseProvider);
    // Five more products join the two from SetUp(), which makes the seven cards the grid is
    // checked with.
    for (int i = 3; i <= 7; ++i)
        product(*db, QStringLiteral("p%1").arg(i), QStringLiteral("Produto %1").arg(i), QString(), i);
    ASSERT_TRUE(_shell.start());
    ASSERT_TRUE(_shell.click(QStringLiteral("startOrderButton")));
    ASSERT_TRUE(_shell.waitForPage(QStringLiteral("productListScreen")));
    QQuickItem* grid = _shell.waitForItem(QStringLiteral("productGrid"));
    ASSERT_TRUE(grid);
    // The cards arrive after the page does; arrow keys pressed earlier could meet a grid that is
    // still incomplete.
    ASSERT_TRUE(ShellHarness::waitUntil([&] { return grid->property("count").toInt() == 7; }));
    // Read from the grid instead of being fixed here, since the steps below only need two columns
    // or more for a second card in the first row.
    const int columns = grid->property("columns").toInt();
    ASSERT_GE(columns, 2);
    // Gives -1 when the focus is not on a product card, so a wrong focus fails the comparison
    // instead of passing as some index.
    const auto cardIndex = [&] {
        QQuickItem* item = _shell.focusedItem();
        return item && item->objectName().startsWith(QLatin1String("productCard_")) ? item->property("index").toInt()
                                                                                  : -1;
    };

    ASSERT_TRUE(tabTo(QStringLiteral("categoryAll")));
    _shell.key(Qt::Key_Down);
    EXPECT_EQ(focused(), QStringLiteral("category_lanches"));
    _shell.key(Qt::Key_Up);
    EXPECT_EQ(focused(), QStringLiteral("categoryAll"));
    _shell.key(Qt::Key_Up);  // nothing above
    EXPECT_EQ(focused(), QStringLiteral("categoryAll"));
    _shell.key(Qt::Key_Right);
    // Right leaves the category list for the first card, and Left from the first column leads
    // back.
    EXPECT_EQ(cardIndex(), 0);
    _shell.key(Qt::Key_Right);
    EXPECT_EQ(cardIndex(), 1);
    _shell.key(Qt::Key_Down);
    // Down keeps the column, so the index grows by one row: from 1 to 4 if the grid has three
    // columns.
    EXPECT_EQ(cardIndex(), 1 + columns);
    _shell.key(Qt::Key_Up);
    EXPECT_EQ(cardIndex(), 1);
    _shell.key(Qt::Key_Left);
    EXPECT_EQ(cardIndex(), 0);
    // Left of the first column: the category shown.
    _shell.key(Qt::Key_Left);
    EXPECT_EQ(focused(), QStringLiteral("categoryAll"));

    // The rule itself, at the edges of a 7-card grid 3 wide (rows 0-2, 3-5, 6).
    const struct {
        int index;
        int key;
        // The card to move to, or -1 when the key leads to no other card.
        int target;
    } moves[] = {
        {0, Qt::Key_Left, -1}, {2, Qt::Key_Right, -1}, {1, Qt::Key_Up, -1},  {4, Qt::Key_Down, 6},
        {5, Qt::Key_Down, 6},  {6, Qt::Key_Down, -1},  {6, Qt::Key_Right, -1}, {6, Qt::Key_Up, 3},
        {3, Qt::Key_Right, 4},
    };
    // Down from 4 would be 4 + 3 = 7, past the last index 6, but a shorter row lies below, so the
    // move lands on its last card. From 6 no row is left and the result is -1. Right from 2 gives
    // -1 as well: a row does not wrap into the next one.
    for (const auto& move : moves)
        EXPECT_EQ(ArrowKeys::gridTarget(move.index, 3, 7, move.key), move.target) << move.index << " " << move.key;
}

TEST_F(AudioGuidance, AVoiceThatCannotSpeakLogsOneLineAndTheKeyboardStillWorks)
{
    test::LogCapture log;
    // A container, database and shell of its own, because the fixture's are tied to the recorder,
    // which can speak. The fixture's shell is never started here.
    ProviderContainer container;
    test::ConfigDatabase database;
    database.attach(container);
    database.store(test::ConfigDatabase::row());
    container.overrideWith<std::shared_ptr<Speech>>(
        speechProvider, [](Ref&) { return makeSystemSpeech(QStringLiteral("no-such-engine")); });
    ShellHarness shell(container);
    ASSERT_TRUE(shell.start());
    ASSERT_TRUE(shell.waitForPage(QStringLiteral("welcomePage")));
    shell.key(Qt::Key_Tab);
    auto* aids = shell.singleton<CustomerAids>("CustomerAids");
    ASSERT_TRUE(ShellHarness::waitUntil([&] { return aids->audioGuidance(); }));
    // Stops when the start button has the focus, when nothing has it, or after 40 steps. If the
    // button was not reached, the wait for the product list below fails.
    for (int i = 0; i < 40 && shell.focusedItem() && shell.focusedItem()->objectName() != QLatin1String("startOrderButton"); ++i)
        shell.key(Qt::Key_Tab);
    shell.key(Qt::Key_Return);
    ASSERT_TRUE(shell.waitForPage(QStringLiteral("productListScreen")));
    shell.key(Qt::Key_F5);
    shell.key(Qt::Key_Escape);
    ASSERT_TRUE(shell.waitForPage(QStringLiteral("welcomePage")));
    const auto speechLines = [&] {
        std::size_t lines = 0;
        // The comparison is a bool added as 0 or 1, so this counts the lines that begin with
        // "Speech: ".
        for (const std::string& line : log.lines())
            lines += line.rfind("Speech: ", 0) == 0;
        return lines;
    };
    // The engine is set up on the voice's own thread: its line comes when it has tried.
    EXPECT_TRUE(ShellHarness::waitUntil([&] { return speechLines() >= 1; }, 10000));
    // Several things were due to be spoken by now, yet the failure is logged once and not for each
    // of them.
    EXPECT_EQ(speechLines(), 1u);
}

}  // namespace
}  // namespace zelbo
