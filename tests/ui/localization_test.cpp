// The customer screens' texts: the whole catalogue in the three languages, the locale rules, and
// the item count's singular and plural, both through the text sets and through the texts that QML
// reads once a language is installed application-wide.
#include "core/errors.h"
#include "l10n/app_localizations.h"
#include "ui/app/language.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QLocale>

namespace zelbo {
namespace {

// The fields are filled by position, so each row must keep the order key, Portuguese, Spanish,
// English. The texts are UTF-8 and have to be read with fromUtf8.
struct CatalogueEntry {
    const char* key;
    const char* pt;
    const char* es;
    const char* en;
};

// The expected texts, written out here so that a change in the product's texts shows up as a
// failure. A key that is not listed is not checked; itemCount is left to its own test because its
// text depends on a number.
const CatalogueEntry catalogue[] = {
    {"welcomeTitle", "Bem-vindo", "Bienvenido", "Welcome"},
    {"startOrderButton", "Iniciar Pedido", "Iniciar Pedido", "Start Order"},
    {"selectLanguageLabel", "Selecione o Idioma", "Seleccionar Idioma", "Select Language"},
    {"outOfServiceMessage", "Temporariamente fora de serviço", "Temporalmente fuera de servicio",
     "Temporarily out of service"},
    // The welcome page's aids: the audio button's label, the "A+" button's name.
    {"audioGuidanceButton", "Áudio", "Audio", "Audio"},
    {"largerTextButton", "Letras maiores e alto contraste", "Letras más grandes y alto contraste",
     "Larger text and high contrast"},
    {"categoriesTitle", "Categorias", "Categorías", "Categories"},
    {"searchHint", "Buscar", "Buscar", "Search"},
    {"retryButton", "Tentar Novamente", "Reintentar", "Retry"},
    {"unavailableBadge", "Indisponível", "No Disponible", "Unavailable"},
    {"addToCartButton", "Adicionar ao Carrinho", "Agregar al Carrito", "Add to Cart"},
    {"observationsLabel", "Observações", "Observaciones", "Observations"},
    {"observationsHint", "Ex: Sem cebola, ponto da carne mal passado...", "Ej: Sin cebolla, carne bien cocida...",
     "Ex: No onions, well done meat..."},
    {"customizationOptionsTitle", "Opções de Personalização", "Opciones de Personalización", "Customization Options"},
    {"customizableBadge", "Personalizável", "Personalizable", "Customizable"},
    {"cartTitle", "Carrinho", "Carrito", "Cart"},
    {"clearCartTitle", "Limpar Carrinho", "Vaciar Carrito", "Clear Cart"},
    {"clearCartConfirmation", "Tem certeza que deseja limpar o carrinho?",
     "¿Estás seguro de que quieres vaciar el carrito?", "Are you sure you want to clear the cart?"},
    {"cancelButton", "Cancelar", "Cancelar", "Cancel"},
    {"checkoutButton", "Finalizar", "Finalizar", "Checkout"},
    {"emptyCartTitle", "Seu carrinho está vazio", "Tu carrito está vacío", "Your cart is empty"},
    {"emptyCartHint", "Adicione itens do menu para começar", "Añade artículos del menú para empezar",
     "Add items from the menu to get started"},
    {"backButton", "Voltar", "Volver", "Back"},
    {"removeItemTooltip", "Remover item", "Eliminar artículo", "Remove item"},
    {"paymentMethodTitle", "Forma de Pagamento", "Método de Pago", "Payment Method"},
    {"selectPaymentMethodPrompt", "Selecione a forma de pagamento", "Selecciona el método de pago",
     "Select payment method"},
    {"creditCardLabel", "Cartão de Crédito", "Tarjeta de Crédito", "Credit Card"},
    {"debitCardLabel", "Cartão de Débito", "Tarjeta de Débito", "Debit Card"},
    {"followCardReaderInstructions", "Siga as instruções na maquininha de cartão",
     "Sigue las instrucciones en el lector de tarjetas", "Follow the instructions on the card reader"},
    {"paymentApprovedTitle", "Pagamento aprovado!", "¡Pago aprobado!", "Payment approved!"},
    {"thankYouMessage", "Obrigado pelo seu pedido!", "¡Gracias por tu pedido!", "Thank you for your order!"},
    {"finishOrderButton", "Finalizar Pedido", "Finalizar Pedido", "Finish Order"},
    {"paymentDeclinedTitle", "Pagamento recusado", "Pago rechazado", "Payment declined"},
    {"tryAgainButton", "Tentar Novamente", "Intentar de Nuevo", "Try Again"},
    {"simulateSuccessButton", "Simular Sucesso", "Simular Éxito", "Simulate Success"},
    {"simulateErrorButton", "Simular Erro", "Simular Error", "Simulate Error"},
    {"simulatedPaymentNotice", "Pagamento simulado: nada foi cobrado, registrado ou impresso",
     "Pago simulado: no se cobró, registró ni imprimió nada",
     "Simulated payment: nothing was charged, recorded or printed"},
    // Names (and tooltips) of the icon-only controls.
    {"increaseQuantityTooltip", "Aumentar quantidade", "Aumentar cantidad", "Increase quantity"},
    {"decreaseQuantityTooltip", "Diminuir quantidade", "Disminuir cantidad", "Decrease quantity"},
    {"clearSearchTooltip", "Limpar busca", "Borrar búsqueda", "Clear search"},
    // The idle reset's question.
    {"idleQuestionTitle", "Ainda está aí?", "¿Sigue ahí?", "Are you still there?"},
    {"idleContinueButton", "Continuar", "Continuar", "Continue"},
};

// Any code other than pt and es gives the English text, so callers must pass one of the three
// supported codes.
const char* textOf(const CatalogueEntry& entry, const QString& code)
{
    return code == QLatin1String("pt") ? entry.pt : code == QLatin1String("es") ? entry.es : entry.en;
}

// Language::apply changes the whole application, so each test puts Portuguese back; otherwise the
// next test in the same process would start in the language this one left.
class Localization : public testing::Test {
protected:
    void TearDown() override { Language::apply(QStringLiteral("pt")); }
};

// Compares every row along two paths: the text set asked for directly, and qtTrId, which answers
// from the language that is installed at that moment.
TEST_F(Localization, EveryKeyInEveryLanguage)
{
    for (const QString& code : {QStringLiteral("pt"), QStringLiteral("es"), QStringLiteral("en")}) {
        const AppLocalizations& texts = AppLocalizations::forLanguageCode(code);
        EXPECT_EQ(texts.localeName(), code);
        // What QML's qsTrId reads once the language is the application's.
        Language::apply(code);
        for (const CatalogueEntry& entry : catalogue) {
            // Names the language and the key in a failure, for example "es cartTitle"; without it
            // the loop would not tell which row failed.
            SCOPED_TRACE(code.toStdString() + " " + entry.key);
            EXPECT_EQ(texts.text(entry.key), QString::fromUtf8(textOf(entry, code)));
            // qtTrId returns the id itself when it finds no translation, so a key missing from the
            // installed texts fails here by showing its own name.
            EXPECT_EQ(qtTrId(entry.key), QString::fromUtf8(textOf(entry, code)));
        }
    }
}

// Checks the plural rule on both sides of one, along the same two paths as the catalogue test.
TEST_F(Localization, ItemCountIsSingularForExactlyOne)
{
    // Zero takes the plural in all three languages. 21 guards against a rule that looks at the
    // last digit, as some languages have, and 1000 shows that the number is written without a
    // thousands separator.
    const struct {
        const char* code;
        qint64 count;
        const char* text;
    } cases[] = {
        {"pt", 0, "0 itens"}, {"pt", 1, "1 item"}, {"pt", 2, "2 itens"}, {"pt", 21, "21 itens"},
        {"es", 0, "0 artículos"}, {"es", 1, "1 artículo"}, {"es", 2, "2 artículos"},
        {"en", 0, "0 items"}, {"en", 1, "1 item"}, {"en", 2, "2 items"}, {"en", 1000, "1000 items"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.code) + " " + std::to_string(c.count));
        const QString code = QString::fromLatin1(c.code);
        EXPECT_EQ(AppLocalizations::forLanguageCode(code).itemCount(c.count), QString::fromUtf8(c.text));
        // The same through the application's texts, as a screen would ask for it.
        Language::apply(code);
        // qtTrId takes an int while itemCount takes 64 bits, hence the cast; the largest count in
        // the table is 1000, so nothing is lost.
        EXPECT_EQ(qtTrId("itemCount", int(c.count)), QString::fromUtf8(c.text));
    }
}

// Two regions of one language must give the same texts: pt_BR and pt_PT both end at pt. The table
// also holds languages that have no texts, which must be refused.
TEST_F(Localization, LocalesPickTheirLanguageByCodeAlone)
{
    const struct {
        const char* locale;
        const char* language;  // nullptr: not supported
    } cases[] = {
        {"pt_BR", "pt"}, {"pt_PT", "pt"}, {"es_ES", "es"}, {"es_MX", "es"}, {"en_US", "en"},
        {"en_GB", "en"}, {"fr_FR", nullptr}, {"de_DE", nullptr}, {"iw_IL", nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.locale);
        const QLocale locale(QString::fromLatin1(c.locale));
        // isSupported and the lookup must agree: a caller can ask first and then look up without
        // an exception.
        EXPECT_EQ(AppLocalizations::isSupported(locale), c.language != nullptr);
        if (c.language) {
            EXPECT_EQ(lookupAppLocalizations(locale).localeName(), QString::fromLatin1(c.language));
        } else {
            // An unsupported locale is an error of the caller and throws; there is no silent
            // fallback to another language.
            EXPECT_THROW(lookupAppLocalizations(locale), ProgrammingError);
        }
    }
    // A deprecated code reads as its current one.
    EXPECT_EQ(AppLocalizations::languageCodeOf(QLocale(QStringLiteral("iw"))), QStringLiteral("he"));
}

// Applying a language sets three things together: the current code, the default QLocale and the
// texts behind qtTrId.
TEST_F(Localization, SwitchingChangesTheApplicationLocale)
{
    // Each short code stands for one full locale, for example en for en_US. Portuguese has to stay
    // the last row, because the check after the loop expects pt to be still in force.
    const struct {
        const char* code;
        const char* locale;
    } cases[] = {{"en", "en_US"}, {"es", "es_ES"}, {"pt", "pt_BR"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.code);
        Language::apply(QString::fromLatin1(c.code));
        EXPECT_EQ(Language::current(), QString::fromLatin1(c.code));
        // A QLocale made without arguments is a copy of the application's default, so this reads
        // what apply() installed.
        EXPECT_EQ(QLocale().name(), QString::fromLatin1(c.locale));
    }
    // An unknown code changes nothing.
    Language::apply(QStringLiteral("fr"));
    EXPECT_EQ(Language::current(), QStringLiteral("pt"));
    // The texts are checked as well as the code, so a refused language cannot leave the two out of
    // step.
    EXPECT_EQ(qtTrId("welcomeTitle"), QStringLiteral("Bem-vindo"));
}

}  // namespace
}  // namespace zelbo
