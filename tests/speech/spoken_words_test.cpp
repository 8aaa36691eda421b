// Numbers, money and order numbers in words, in the three languages.
#include "ui/speech/spoken_words.h"

#include <gtest/gtest.h>

#include <limits>

namespace zelbo::spoken {
namespace {

struct MoneyCase {
    std::int64_t centavos;
    const char* pt;
    const char* es;
    const char* en;
};

TEST(SpokenWords, MoneyAsAPersonSaysIt)
{
    const MoneyCase cases[] = {
        {0, "zero reais", "cero reales", "zero reais"},
        {1, "um centavo", "un centavo", "one centavo"},
        {100, "um real", "un real", "one real"},
        {101, "um real e um centavo", "un real con un centavo", "one real and one centavo"},
        {1250, "doze reais e cinquenta centavos", "doce reales con cincuenta centavos",
         "twelve reais and fifty centavos"},
        {50, "cinquenta centavos", "cincuenta centavos", "fifty centavos"},
        {1500, "quinze reais", "quince reales", "fifteen reais"},
        {1790, "dezessete reais e noventa centavos", "diecisiete reales con noventa centavos",
         "seventeen reais and ninety centavos"},
        {2100, "vinte e um reais", "veintiún reales", "twenty-one reais"},
        {3199, "trinta e um reais e noventa e nove centavos", "treinta y un reales con noventa y nueve centavos",
         "thirty-one reais and ninety-nine centavos"},
        {10000, "cem reais", "cien reales", "one hundred reais"},
        {10100, "cento e um reais", "ciento un reales", "one hundred one reais"},
        {12345, "cento e vinte e três reais e quarenta e cinco centavos",
         "ciento veintitrés reales con cuarenta y cinco centavos",
         "one hundred twenty-three reais and forty-five centavos"},
        {50000, "quinhentos reais", "quinientos reales", "five hundred reais"},
        {100000, "mil reais", "mil reales", "one thousand reais"},
        {110000, "mil e cem reais", "mil cien reales", "one thousand one hundred reais"},
        {123400, "mil duzentos e trinta e quatro reais", "mil doscientos treinta y cuatro reales",
         "one thousand two hundred thirty-four reais"},
        {2100000, "vinte e um mil reais", "veintiún mil reales", "twenty-one thousand reais"},
        {100000000, "um milhão de reais", "un millón de reales", "one million reais"},
        {250000000, "dois milhões e quinhentos mil reais", "dos millones quinientos mil reales",
         "two million five hundred thousand reais"},
        {-1250, "menos doze reais e cinquenta centavos", "menos doce reales con cincuenta centavos",
         "minus twelve reais and fifty centavos"},
    };
    for (const MoneyCase& c : cases) {
        SCOPED_TRACE(c.centavos);
        EXPECT_EQ(moneyFromCentavos(c.centavos, QStringLiteral("pt")), QString::fromUtf8(c.pt));
        EXPECT_EQ(moneyFromCentavos(c.centavos, QStringLiteral("es")), QString::fromUtf8(c.es));
        EXPECT_EQ(moneyFromCentavos(c.centavos, QStringLiteral("en")), QString::fromUtf8(c.en));
    }
}

TEST(SpokenWords, AmountsRoundToTheCentavoAsTheScreenDoes)
{
    EXPECT_EQ(money(12.5, QStringLiteral("pt")), QStringLiteral("doze reais e cinquenta centavos"));
    EXPECT_EQ(money(0.1 + 0.2, QStringLiteral("en")), QStringLiteral("thirty centavos"));
    EXPECT_EQ(money(2.125, QStringLiteral("en")), QStringLiteral("two reais and thirteen centavos"));
    EXPECT_EQ(money(std::numeric_limits<double>::quiet_NaN(), QStringLiteral("pt")), QString());
}

TEST(SpokenWords, NumbersAgreeWithTheirNoun)
{
    const struct {
        std::int64_t n;
        NumberUse use;
        const char* pt;
        const char* es;
    } cases[] = {
        {1, NumberUse::Alone, "um", "uno"},
        {1, NumberUse::Masculine, "um", "un"},
        {1, NumberUse::Feminine, "uma", "una"},
        {2, NumberUse::Feminine, "duas", "dos"},
        {21, NumberUse::Alone, "vinte e um", "veintiuno"},
        {21, NumberUse::Feminine, "vinte e uma", "veintiuna"},
        {200, NumberUse::Feminine, "duzentas", "doscientas"},
        {532, NumberUse::Feminine, "quinhentas e trinta e duas", "quinientas treinta y dos"},
        {2002, NumberUse::Feminine, "duas mil e duas", "dos mil dos"},
        {11, NumberUse::Masculine, "onze", "once"},
        {14, NumberUse::Alone, "catorze", "catorce"},
        {16, NumberUse::Alone, "dezesseis", "dieciséis"},
        {1001, NumberUse::Alone, "mil e um", "mil uno"},
        {1000000, NumberUse::Alone, "um milhão", "un millón"},
        {3000000000, NumberUse::Alone, "três bilhões", "tres mil millones"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.n);
        EXPECT_EQ(number(c.n, QStringLiteral("pt"), c.use), QString::fromUtf8(c.pt));
        EXPECT_EQ(number(c.n, QStringLiteral("es"), c.use), QString::fromUtf8(c.es));
    }
    EXPECT_EQ(number(0, QStringLiteral("es")), QStringLiteral("cero"));
    EXPECT_EQ(number(115, QStringLiteral("en")), QStringLiteral("one hundred fifteen"));
}

TEST(SpokenWords, OrderNumbersAreSpelledOneCharacterAtATime)
{
    EXPECT_EQ(spelled(QStringLiteral("kiosk-1_7A"), QStringLiteral("pt")),
              QString::fromUtf8("k, i, o, s, k, hífen, um, sublinhado, sete, A maiúsculo"));
    EXPECT_EQ(spelled(QStringLiteral("k-10B"), QStringLiteral("es")),
              QString::fromUtf8("k, guion, uno, cero, B mayúscula"));
    EXPECT_EQ(spelled(QStringLiteral("k-10B"), QStringLiteral("en")), QStringLiteral("k, dash, one, zero, capital B"));
}

TEST(SpokenWords, ScreenAmountsInsideTextsAreSaidInWords)
{
    EXPECT_EQ(withMoneyInWords(QStringLiteral("Carrinho, 2 itens, R$ 25.80"), QStringLiteral("pt")),
              QStringLiteral("Carrinho, 2 itens, vinte e cinco reais e oitenta centavos"));
    EXPECT_EQ(withMoneyInWords(QStringLiteral("Add to Cart R$ 1.00 R$ 0.05"), QStringLiteral("en")),
              QStringLiteral("Add to Cart one real five centavos"));
    EXPECT_EQ(withMoneyInWords(QStringLiteral("Sem preço"), QStringLiteral("pt")), QString::fromUtf8("Sem preço"));
}

}  // namespace
}  // namespace zelbo::spoken
