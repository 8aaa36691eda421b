/*
 * Holds one language for the whole process and tells every engine when it changes. select()
 * filters out repeats and hands over to apply(), which swaps the default locale and the
 * translator, then walks the registered instances. The first instance installs the default
 * language if nothing is installed yet.
 */
#include "ui/app/language.h"

#include "core/log.h"
#include "l10n/app_localizations.h"

#include <QCoreApplication>
#include <QLocale>
#include <QPointer>
#include <QQmlEngine>
#include <QTranslator>

namespace zelbo {

namespace {

// The process's language: the installed text set and every engine's instance to tell.
struct LanguageState {
    AppLocalizations* installed = nullptr;
    QList<QPointer<Language>> instances;
};

LanguageState& state()
{
    static LanguageState s;
    return s;
}

}  // namespace

Language::Language(QQmlEngine* engine, QObject* parent) : QObject(parent), _engine(engine)
{
    // A language applied before the first engine exists is kept. The instance registers itself
    // only afterwards, so it is not notified during its own construction.
    if (!state().installed)
        apply(QString::fromLatin1(defaultCode));
    state().instances.append(QPointer<Language>(this));
}

QString Language::code() const { return current(); }

QString Language::localeName() const { return AppLocalizations::supportedLocaleFor(current()).name(); }

QString Language::current()
{
    return state().installed ? state().installed->localeName() : QString::fromLatin1(defaultCode);
}

void Language::select(const QString& code)
{
    // Before anything is installed current() already answers "pt", so the second test lets a first
    // select("pt") through to install it.
    if (code == current() && state().installed)
        return;
    apply(code);
}

void Language::apply(const QString& code)
{
    AppLocalizations* next = nullptr;
    try {
        next = &AppLocalizations::forLanguageCode(code);
    } catch (const std::exception& error) {
        log::line("⚠️  Language not changed: " + log::describe(error));
        return;
    }
    LanguageState& s = state();
    if (next == s.installed)
        return;
    QLocale::setDefault(AppLocalizations::supportedLocaleFor(code));
    if (s.installed)
        QCoreApplication::removeTranslator(&s.installed->translator());
    QCoreApplication::installTranslator(&next->translator());
    s.installed = next;

    // Every engine re-evaluates its texts now, not on the next language-change event.
    s.instances.removeAll(QPointer<Language>());
    for (const QPointer<Language>& instance : std::as_const(s.instances)) {
        // An instance made without an engine falls back to the one QML associates with it, which
        // may be null.
        QQmlEngine* engine = instance->_engine ? instance->_engine : qmlEngine(instance.data());
        if (engine)
            engine->retranslate();
        Q_EMIT instance->changed();
    }
}

}  // namespace zelbo
