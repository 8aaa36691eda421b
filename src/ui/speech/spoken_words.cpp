/*
 * Writes whole numbers, amounts in reais and order codes as words in Portuguese, Spanish or
 * English. Amounts found in text and amounts given as a double both become integer centavos and
 * meet in `moneyFromCentavos`, which words each half through `number`. `number` deals with zero
 * and the sign, then passes a positive value to the builder of the language, which works in groups
 * of digits. The builders return an empty string for zero, so empty groups vanish from the result.
 * `NumberUse` selects gender and shortened forms in Portuguese and Spanish and has no effect in
 * English.
 */
#include "ui/speech/spoken_words.h"

#include <QRegularExpression>
#include <QStringList>

#include <array>
#include <cmath>

namespace zelbo::spoken {

namespace {

enum class Lang { Pt, Es, En };

// Only the exact codes "es" and "en" are told apart; anything else is spoken as Portuguese.
Lang langOf(const QString& code)
{
    if (code == QLatin1String("es"))
        return Lang::Es;
    if (code == QLatin1String("en"))
        return Lang::En;
    return Lang::Pt;
}

QString u(const char* text)
{
    // The word tables hold accented letters as UTF-8 bytes, so they are decoded as such.
    return QString::fromUtf8(text);
}

// --- Portuguese (Brazil) -------------------------------------------------------------------

QString ptBelow1000(int n, NumberUse use)
{
    static const std::array<const char*, 20> units{
        "", "um", "dois", "três", "quatro", "cinco", "seis", "sete", "oito", "nove", "dez", "onze", "doze",
        "treze", "catorze", "quinze", "dezesseis", "dezessete", "dezoito", "dezenove"};
    static const std::array<const char*, 10> tens{
        "", "", "vinte", "trinta", "quarenta", "cinquenta", "sessenta", "setenta", "oitenta", "noventa"};
    static const std::array<const char*, 10> hundreds{
        "", "cento", "duzentos", "trezentos", "quatrocentos", "quinhentos", "seiscentos", "setecentos",
        "oitocentos", "novecentos"};
    const bool feminine = use == NumberUse::Feminine;
    QStringList parts;
    const int h = n / 100;
    const int rest = n % 100;
    // Exactly one hundred is "cem"; from 101 on the table's "cento" is used, as in "cento e um".
    if (n == 100)
        return u("cem");
    if (h > 0) {
        QString word = u(hundreds[h]);
        // Changes the ending "os" to "as", "duzentos" to "duzentas". "Cento" has no feminine,
        // hence the lower limit of 2.
        if (feminine && h >= 2)
            word.replace(word.size() - 2, 2, u("as"));
        parts.append(word);
    }
    if (rest > 0) {
        // Only one and two have a feminine form, which also serves compounds such as "vinte e
        // uma".
        const auto unit = [&](int k) {
            if (feminine && k == 1)
                return u("uma");
            if (feminine && k == 2)
                return u("duas");
            return u(units[k]);
        };
        // Numbers below twenty are single words; above that, tens and unit are separate parts.
        if (rest < 20) {
            parts.append(unit(rest));
        } else {
            parts.append(u(tens[rest / 10]));
            if (rest % 10)
                parts.append(unit(rest % 10));
        }
    }
    return parts.join(u(" e "));
}

QString ptNumber(std::int64_t n, NumberUse use)
{
    // Four groups of three digits cover values up to 999,999,999,999.
    const int g3 = int(n / 1000000000 % 1000), g2 = int(n / 1000000 % 1000), g1 = int(n / 1000 % 1000),
              g0 = int(n % 1000);
    QStringList parts;
    int last = 0;
    if (g3) {
        // "Bilhão" and "milhão" are masculine nouns, so their count ignores `use`, while thousands
        // follow the counted noun: "duas mil".
        parts.append(g3 == 1 ? u("um bilhão") : ptBelow1000(g3, NumberUse::Masculine) + u(" bilhões"));
        last = g3;
    }
    if (g2) {
        parts.append(g2 == 1 ? u("um milhão") : ptBelow1000(g2, NumberUse::Masculine) + u(" milhões"));
        last = g2;
    }
    if (g1) {
        // One thousand is plain "mil", without "um" before it.
        parts.append(g1 == 1 ? u("mil") : ptBelow1000(g1, use) + u(" mil"));
        last = g1;
    }
    if (g0) {
        parts.append(ptBelow1000(g0, use));
        last = g0;
    }
    if (parts.size() < 2)
        return parts.join(QString());
    // "mil e cem", "mil e um", "dois milhões e quinhentos mil"; but "mil duzentos e trinta".
    const QString tail = parts.takeLast();
    // `last` is the value of the lowest group that is not zero. For 1230 it is 230, neither below
    // 100 nor a full hundred, so a space is used; for 2,000,045 it is 45, giving "dois milhões e
    // quarenta e cinco".
    const QString joiner = (last < 100 || last % 100 == 0) ? u(" e ") : u(" ");
    return parts.join(u(" ")) + joiner + tail;
}

// --- Spanish ---------------------------------------------------------------------------------

QString esBelow1000(int n, NumberUse use)
{
    static const std::array<const char*, 30> units{
        "", "uno", "dos", "tres", "cuatro", "cinco", "seis", "siete", "ocho", "nueve", "diez", "once", "doce",
        "trece", "catorce", "quince", "dieciséis", "diecisiete", "dieciocho", "diecinueve", "veinte",
        "veintiuno", "veintidós", "veintitrés", "veinticuatro", "veinticinco", "veintiséis", "veintisiete",
        "veintiocho", "veintinueve"};
    static const std::array<const char*, 10> tens{
        "", "", "", "treinta", "cuarenta", "cincuenta", "sesenta", "setenta", "ochenta", "noventa"};
    static const std::array<const char*, 10> hundreds{
        "", "ciento", "doscientos", "trescientos", "cuatrocientos", "quinientos", "seiscientos",
        "setecientos", "ochocientos", "novecientos"};
    // "Cien" is for exactly one hundred; 101 and up use "ciento", which has no feminine and is
    // skipped by the ending change below.
    if (n == 100)
        return u("cien");
    QStringList parts;
    const int h = n / 100;
    const int rest = n % 100;
    if (h > 0) {
        QString word = u(hundreds[h]);
        if (use == NumberUse::Feminine && h >= 2)
            word.replace(word.size() - 2, 2, u("as"));
        parts.append(word);
    }
    if (rest > 0) {
        QString word;
        if (rest < 30) {
            word = u(units[rest]);
        } else {
            word = u(tens[rest / 10]);
            if (rest % 10)
                word += u(" y ") + u(units[rest % 10]);
        }
        // "uno" before a noun: "un real", "veintiún reales", "una", "veintiuna".
        if (rest % 10 == 1 && rest != 11 && word.endsWith(u("uno"))) {
            // Masculine cuts "uno" and adds the short form: 31 becomes "treinta y un", and 21
            // becomes "veintiún", which needs the accent. Feminine swaps only the last letter. A
            // number standing alone keeps "uno".
            if (use == NumberUse::Masculine)
                word = word.chopped(3) + (rest == 21 ? u("ún") : u("un"));
            else if (use == NumberUse::Feminine)
                word = word.chopped(1) + u("a");
        }
        parts.append(word);
    }
    return parts.join(u(" "));
}

QString esBelowMillion(int n, NumberUse use)
{
    const int thousands = n / 1000;
    const int rest = n % 1000;
    QStringList parts;
    // One thousand is "mil" without a count. For more, a number standing alone still uses the
    // masculine before "mil", because a word follows: 21,021 is "veintiún mil veintiuno".
    if (thousands == 1)
        parts.append(u("mil"));
    else if (thousands > 1)
        parts.append(esBelow1000(thousands, use == NumberUse::Alone ? NumberUse::Masculine : use) + u(" mil"));
    if (rest)
        parts.append(esBelow1000(rest, use));
    return parts.join(u(" "));
}

QString esNumber(std::int64_t n, NumberUse use)
{
    // Spanish counts thousands of millions, so there is no separate group for billions:
    // 2,000,000,000 gives 2000 millions and is read "dos mil millones". The count must stay below
    // one million.
    const int millions = int(n / 1000000);
    const int rest = int(n % 1000000);
    QStringList parts;
    if (millions == 1)
        parts.append(u("un millón"));
    else if (millions > 1)
        parts.append(esBelowMillion(millions, NumberUse::Masculine) + u(" millones"));
    if (rest)
        parts.append(esBelowMillion(rest, use));
    return parts.join(u(" "));
}

// --- English ---------------------------------------------------------------------------------

QString enBelow1000(int n)
{
    static const std::array<const char*, 20> units{
        "", "one", "two", "three", "four", "five", "six", "seven", "eight", "nine", "ten", "eleven", "twelve",
        "thirteen", "fourteen", "fifteen", "sixteen", "seventeen", "eighteen", "nineteen"};
    static const std::array<const char*, 10> tens{
        "", "", "twenty", "thirty", "forty", "fifty", "sixty", "seventy", "eighty", "ninety"};
    QStringList parts;
    if (n / 100)
        parts.append(u(units[n / 100]) + u(" hundred"));
    const int rest = n % 100;
    if (rest > 0 && rest < 20)
        parts.append(u(units[rest]));
    else if (rest >= 20)
        parts.append(rest % 10 ? u(tens[rest / 10]) + u("-") + u(units[rest % 10]) : u(tens[rest / 10]));
    return parts.join(u(" "));
}

QString enNumber(std::int64_t n)
{
    static const std::array<const char*, 4> scales{"", " thousand", " million", " billion"};
    QStringList parts;
    // Goes from billions down to units and skips groups that are zero, so 1,000,005 is "one
    // million five".
    for (int scale = 3; scale >= 0; --scale) {
        std::int64_t divisor = 1;
        for (int i = 0; i < scale; ++i)
            divisor *= 1000;
        const int group = int(n / divisor % 1000);
        if (group)
            parts.append(enBelow1000(group) + u(scales[scale]));
    }
    return parts.join(u(" "));
}

}  // namespace

QString number(std::int64_t n, const QString& languageCode, NumberUse use)
{
    const Lang lang = langOf(languageCode);
    // Zero has to be caught here, since the builders would return nothing for it.
    if (n == 0)
        return lang == Lang::Es ? u("cero") : u("zero");
    // The builders expect positive values, so the sign is spoken first and the rest is worded as
    // its opposite.
    if (n < 0)
        return (lang == Lang::En ? u("minus ") : u("menos ")) + number(-n, languageCode, use);
    switch (lang) {
    case Lang::Es:
        return esNumber(n, use);
    case Lang::En:
        return enNumber(n);
    case Lang::Pt:
        break;
    }
    return ptNumber(n, use);
}

QString moneyFromCentavos(std::int64_t centavos, const QString& languageCode)
{
    const Lang lang = langOf(languageCode);
    // The sign is removed before the split; division and remainder of a negative amount would make
    // both halves negative and "minus" would be said twice.
    if (centavos < 0)
        return (lang == Lang::En ? u("minus ") : u("menos ")) + moneyFromCentavos(-centavos, languageCode);
    const std::int64_t reais = centavos / 100;
    const std::int64_t cents = centavos % 100;
    // Portuguese and Spanish put "de" between a round number of millions and the currency: "dois
    // milhões de reais", but "dois milhões e um reais".
    const bool exactMillions = reais >= 1000000 && reais % 1000000 == 0;
    QString reaisWords = number(reais, languageCode, NumberUse::Masculine);
    QString centsWords = number(cents, languageCode, NumberUse::Masculine);
    switch (lang) {
    case Lang::Pt:
        reaisWords += reais == 1 ? u(" real") : exactMillions ? u(" de reais") : u(" reais");
        centsWords += cents == 1 ? u(" centavo") : u(" centavos");
        break;
    case Lang::Es:
        reaisWords += reais == 1 ? u(" real") : exactMillions ? u(" de reales") : u(" reales");
        centsWords += cents == 1 ? u(" centavo") : u(" centavos");
        break;
    case Lang::En:
        reaisWords += reais == 1 ? u(" real") : u(" reais");
        centsWords += cents == 1 ? u(" centavo") : u(" centavos");
        break;
    }
    // This test comes first so that an amount of 0 is "zero reais" and not "zero centavos". After
    // it, 50 centavos gives only "cinquenta centavos", and 1250 gives "doze reais e cinquenta
    // centavos".
    if (cents == 0)
        return reaisWords;
    if (reais == 0)
        return centsWords;
    const QString joiner = lang == Lang::Es ? u(" con ") : lang == Lang::En ? u(" and ") : u(" e ");
    return reaisWords + joiner + centsWords;
}

QString money(double reais, const QString& languageCode)
{
    // Infinity and NaN have no rounded integer value, so they give an empty string.
    if (!std::isfinite(reais))
        return QString();
    // Rounding matters because a double holds most decimal fractions inexactly: 0.29 times 100
    // comes out just under 29, and cutting it off would lose a centavo.
    return moneyFromCentavos(std::llround(reais * 100.0), languageCode);
}

QString spelled(const QString& code, const QString& languageCode)
{
    const Lang lang = langOf(languageCode);
    QStringList parts;
    // Each character becomes one item, separated by commas so that the voice pauses: "A1-b" in
    // English is "capital A, one, dash, b". Lowercase letters are said without a remark, and
    // spaces are left out.
    for (const QChar c : code) {
        if (c.isDigit()) {
            parts.append(number(c.digitValue(), languageCode));
        } else if (c.isLetter() && c.isUpper()) {
            parts.append(lang == Lang::En   ? u("capital ") + c
                         : lang == Lang::Es ? QString(c) + u(" mayúscula")
                                            : QString(c) + u(" maiúsculo"));
        } else if (c == u'-') {
            parts.append(lang == Lang::En ? u("dash") : lang == Lang::Es ? u("guion") : u("hífen"));
        } else if (c == u'_') {
            parts.append(lang == Lang::En ? u("underscore") : lang == Lang::Es ? u("guion bajo") : u("sublinhado"));
        } else if (!c.isSpace()) {
            parts.append(QString(c));
        }
    }
    return parts.join(u(", "));
}

QString withMoneyInWords(const QString& text, const QString& languageCode)
{
    // Matches "R$", at most one space, an optional minus, digits, a point and exactly two
    // decimals. Amounts written in another way stay in the text as they are.
    static const QRegularExpression amount(QStringLiteral("R\\$\\s?(-?)(\\d+)\\.(\\d{2})"));
    QString out;
    qsizetype from = 0;
    auto matches = amount.globalMatch(text);
    while (matches.hasNext()) {
        const QRegularExpressionMatch m = matches.next();
        out += text.mid(from, m.capturedStart() - from);
        // Whole and decimal digits are combined as integers, so "R$ 12.50" is 12 * 100 + 50 = 1250
        // centavos with no rounding involved.
        std::int64_t centavos = m.captured(2).toLongLong() * 100 + m.captured(3).toLongLong();
        if (!m.captured(1).isEmpty())
            centavos = -centavos;
        out += moneyFromCentavos(centavos, languageCode);
        // `from` marks the end of the last amount; the text between amounts is copied from there
        // unchanged.
        from = m.capturedEnd();
    }
    // Adds what follows the last amount, or the whole text when no amount was found.
    out += text.mid(from);
    return out;
}

}  // namespace zelbo::spoken
