#pragma once
// Numbers, money and codes as a person says them in Portuguese (Brazil), Spanish and English, for
// the kiosk's voice. Pure functions of their arguments.

#include <QString>

#include <cstdint>

namespace zelbo::spoken {

// How a number is used, where the language makes its words agree: on its own ("um", "uno"),
// before a masculine noun ("um real", "un real", "veintiún reales") or before a feminine one
// ("uma", "duas", "una", "doscientas"). English has one form.
enum class NumberUse { Alone, Masculine, Feminine };

// The whole number in words in the language of `languageCode` ("pt", "es", "en"; any other code
// reads as "pt"): "cento e vinte e três", "ciento veintitrés", "one hundred twenty-three". Negative
// numbers start with the language's "minus"; good from -999 999 999 999 to 999 999 999 999.
QString number(std::int64_t n, const QString& languageCode, NumberUse use = NumberUse::Alone);

// An amount of Brazilian reais as it is said: "doze reais e cinquenta centavos", "un real",
// "twelve reais and fifty centavos", "cinquenta centavos", "zero reais". Rounded to the centavo
// as the screen rounds it (halves away from zero).
QString money(double reais, const QString& languageCode);
QString moneyFromCentavos(std::int64_t centavos, const QString& languageCode);

// A code spelled one character at a time, separated by commas: digits in words, letters as they
// are (a capital announced as such: "A maiúsculo"), '-' and '_' by their names, other characters
// as they are. "ab-12" in pt: "a, b, hífen, um, dois".
QString spelled(const QString& code, const QString& languageCode);

// A text shown on screen made ready to be spoken: every amount written as the screen writes money
// ("R$ 12.50") in words.
QString withMoneyInWords(const QString& text, const QString& languageCode);

}  // namespace zelbo::spoken
