/*
 * Loads one compiled translation catalogue per language and looks texts up in it by key.
 * lookupAppLocalizations rejects unsupported locales and passes the language code to
 * forLanguageCode, which creates the set on first use. Unknown codes are treated in two ways:
 * supportedLocaleFor falls back to the first locale, while forLanguageCode throws. A missing key
 * does not make text throw.
 */
#include "l10n/app_localizations.h"

#include "core/errors.h"

#include <QTranslator>

#include <array>

namespace zelbo {

namespace {

// The position of a code here is also its slot in forLanguageCode's array. A code added here needs
// its own catalogue and an entry in supportedLocales.
constexpr std::array<const char*, 3> kLanguageCodes{"pt", "en", "es"};

}  // namespace

AppLocalizations::AppLocalizations(QString localeName)
    : _localeName(std::move(localeName)), _translator(std::make_unique<QTranslator>())
{
    const QString file = QStringLiteral(":/i18n/zelbo_%1.qm").arg(_localeName);
    if (!_translator->load(file))
        throw ProgrammingError("The texts of language " + _localeName.toStdString() + " are not in the program");
}

// Defined here because the header only forward-declares QTranslator, and unique_ptr needs the full
// type to delete it.
AppLocalizations::~AppLocalizations() = default;

QList<QLocale> AppLocalizations::supportedLocales()
{
    return {QLocale(QLocale::Portuguese, QLocale::Brazil), QLocale(QLocale::English, QLocale::UnitedStates),
            QLocale(QLocale::Spanish, QLocale::Spain)};
}

QLocale AppLocalizations::supportedLocaleFor(const QString& languageCode)
{
    for (const QLocale& locale : supportedLocales()) {
        if (languageCodeOf(locale) == languageCode)
            return locale;
    }
    return supportedLocales().front();
}

QString AppLocalizations::languageCodeOf(const QLocale& locale)
{
    // QLocale already maps deprecated codes to their current language ("iw" reads as Hebrew).
    return QLocale::languageToCode(locale.language());
}

bool AppLocalizations::isSupported(const QLocale& locale)
{
    const QString code = languageCodeOf(locale);
    for (const char* supported : kLanguageCodes) {
        if (code == QLatin1String(supported))
            return true;
    }
    return false;
}

AppLocalizations& AppLocalizations::forLanguageCode(const QString& languageCode)
{
    // One set per language, made when first asked for and kept for the run.
    static std::array<std::unique_ptr<AppLocalizations>, kLanguageCodes.size()> sets;
    for (std::size_t i = 0; i < kLanguageCodes.size(); ++i) {
        if (languageCode == QLatin1String(kLanguageCodes[i])) {
            // If the constructor throws, the slot stays empty and the next call tries again.
            if (!sets[i])
                sets[i].reset(new AppLocalizations(languageCode));
            return *sets[i];
        }
    }
    throw ProgrammingError("Unsupported language code: \"" + languageCode.toStdString() + "\"");
}

QString AppLocalizations::text(const char* key) const
{
    const QString translated = _translator->translate(nullptr, key);
    return translated.isEmpty() ? QString::fromLatin1(key) : translated;
}

QString AppLocalizations::itemCount(qint64 count) const
{
    // The catalogue's plural rule: the singular for exactly 1 only (0 takes the plural).
    QString form = _translator->translate(nullptr, "itemCount", nullptr, count == 1 ? 1 : 2);
    // QTranslator picks the plural form but leaves %n in place. For 0, the form for 2 is fetched
    // and the real 0 is written in.
    return form.replace(QLatin1String("%n"), QString::number(count));
}

AppLocalizations& lookupAppLocalizations(const QLocale& locale)
{
    // Checked first so that the error names the full locale, not just its code; pt_PT passes and
    // gets the "pt" set.
    if (!AppLocalizations::isSupported(locale))
        throw ProgrammingError("Unsupported locale: \"" + locale.name().toStdString() + "\"");
    return AppLocalizations::forLanguageCode(AppLocalizations::languageCodeOf(locale));
}

}  // namespace zelbo
