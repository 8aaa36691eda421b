#pragma once
// The customer screens' texts in Portuguese, Spanish and English. The texts themselves live in the
// Linguist files beside this one (zelbo_pt.ts, zelbo_es.ts, zelbo_en.ts), one message per key, so a
// translator adds or corrects a language with Qt Linguist alone; the build compiles them into the
// program.

#include <QList>
#include <QLocale>
#include <QString>

#include <memory>

class QTranslator;

namespace zelbo {

// The text set of one language. One object per language, made on first use and kept for the run;
// it has no other state. Lives on the event loop's thread.
class AppLocalizations {
public:
    AppLocalizations(const AppLocalizations&) = delete;
    AppLocalizations& operator=(const AppLocalizations&) = delete;
    ~AppLocalizations();

    // The locales the shell offers, in its order: pt_BR, en_US, es_ES.
    static QList<QLocale> supportedLocales();
    // The supported locale of a language code ("pt" -> pt_BR); pt_BR for any other code.
    static QLocale supportedLocaleFor(const QString& languageCode);
    // The locale's language code after the standard canonicalisation of deprecated codes
    // ("iw" becomes "he"); the country is not looked at.
    static QString languageCodeOf(const QLocale& locale);
    // True for the languages "pt", "es" and "en", whatever the country.
    static bool isSupported(const QLocale& locale);
    // The text set of a language code ("pt", "es", "en"); throws ProgrammingError naming the
    // unsupported code for any other.
    static AppLocalizations& forLanguageCode(const QString& languageCode);

    // "pt", "es" or "en".
    const QString& localeName() const { return _localeName; }
    // The text of a catalogue key; the key itself when the catalogue has no such text.
    QString text(const char* key) const;
    // The count, a space, and the singular for exactly 1, the plural for every other count.
    QString itemCount(qint64 count) const;
    // The compiled catalogue of this language, for installing it application-wide.
    QTranslator& translator() const { return *_translator; }

private:
    explicit AppLocalizations(QString localeName);

    QString _localeName;
    std::unique_ptr<QTranslator> _translator;
};

// The text set of the locale's language (by language code alone); throws ProgrammingError naming
// the unsupported locale for any other language.
AppLocalizations& lookupAppLocalizations(const QLocale& locale);

}  // namespace zelbo
