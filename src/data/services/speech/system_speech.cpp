// The machine's voice: Qt's text-to-speech engine when the program is built with the module, a
// silent voice otherwise.
#include "data/services/speech/speech.h"

#include "core/log.h"

#if ZELBO_HAVE_TEXT_TO_SPEECH

#include <QLocale>
#include <QMetaEnum>
#include <QTextToSpeech>

#include <map>

namespace zelbo {

namespace {

// The locale whose voice speaks a language code: Brazilian Portuguese, Spain's Spanish, American
// English.
QLocale wantedLocale(const QString& languageCode)
{
    if (languageCode == QLatin1String("es"))
        return QLocale(QLocale::Spanish, QLocale::Spain);
    if (languageCode == QLatin1String("en"))
        return QLocale(QLocale::English, QLocale::UnitedStates);
    return QLocale(QLocale::Portuguese, QLocale::Brazil);
}

class QtSpeech final : public Speech {
public:
    explicit QtSpeech(QString engineName) : _engineName(std::move(engineName)) {}

    void say(const QString& text, const QString& languageCode) override
    {
        if (!_ready())
            return;
        _engine->stop();
        if (text.isEmpty())
            return;
        const QLocale locale = _localeFor(languageCode);
        if (_engine->locale() != locale)
            _engine->setLocale(locale);
        _engine->say(text);
    }

    void stop() override
    {
        if (_engine && !_broken)
            _engine->stop();
    }

protected:
    void volumeChanged() override
    {
        if (_engine && !_broken)
            _engine->setVolume(volume());
    }

private:
    // Sets the engine up on first use; false (after one log line) when it cannot speak.
    bool _ready()
    {
        if (_broken)
            return false;
        if (_engine)
            return true;
        const QStringList engines = QTextToSpeech::availableEngines();
        if (engines.isEmpty()) {
            _fail(QStringLiteral("no text-to-speech engine is installed"));
            return false;
        }
        _engine = std::make_unique<QTextToSpeech>(_engineName);
        if (_engine->state() == QTextToSpeech::Error) {
            _fail(QStringLiteral("the engine \"%1\" cannot start: %2")
                      .arg(_engineName.isEmpty() ? engines.front() : _engineName, _engine->errorString()));
            return false;
        }
        QObject::connect(_engine.get(), &QTextToSpeech::errorOccurred, _engine.get(),
                         [this](QTextToSpeech::ErrorReason, const QString& message) {
                             if (!_toldRuntimeError) {
                                 _toldRuntimeError = true;
                                 log::line(QStringLiteral("Speech: the engine reported an error: ") + message);
                             }
                         });
        _engine->setVolume(volume());
        log::line(QStringLiteral("Speech: engine \"%1\" ready").arg(_engine->engine()));
        return true;
    }

    void _fail(const QString& why)
    {
        _broken = true;
        _engine.reset();
        log::line(QStringLiteral("Speech: ") + why + QStringLiteral("; audio guidance stays silent"));
    }

    // The available locale closest to the language's: the same country, else the same language,
    // else the wanted one as it is (the engine then uses its default voice). Chosen once per code.
    QLocale _localeFor(const QString& languageCode)
    {
        auto found = _locales.find(languageCode);
        if (found != _locales.end())
            return found->second;
        const QLocale wanted = wantedLocale(languageCode);
        QLocale chosen = wanted;
        bool sameLanguage = false;
        for (const QLocale& available : _engine->availableLocales()) {
            if (available.language() != wanted.language())
                continue;
            if (available.territory() == wanted.territory()) {
                chosen = available;
                break;
            }
            if (!sameLanguage) {
                chosen = available;
                sameLanguage = true;
            }
        }
        _locales.emplace(languageCode, chosen);
        return chosen;
    }

    QString _engineName;
    std::unique_ptr<QTextToSpeech> _engine;
    std::map<QString, QLocale> _locales;
    bool _broken = false;
    bool _toldRuntimeError = false;
};

}  // namespace

std::shared_ptr<Speech> makeSystemSpeech(const QString& engineName)
{
    return std::make_shared<QtSpeech>(engineName);
}

bool systemSpeechBuiltIn()
{
    return true;
}

}  // namespace zelbo

#else

namespace zelbo {

namespace {

// Speaks nothing: the program was built without the text-to-speech module.
class SilentSpeech final : public Speech {
public:
    void say(const QString& text, const QString&) override
    {
        if (!text.isEmpty() && !_told) {
            _told = true;
            log::line("Speech: this build has no text-to-speech module; audio guidance stays silent");
        }
    }
    void stop() override {}

private:
    bool _told = false;
};

}  // namespace

std::shared_ptr<Speech> makeSystemSpeech(const QString&)
{
    return std::make_shared<SilentSpeech>();
}

bool systemSpeechBuiltIn()
{
    return false;
}

}  // namespace zelbo

#endif
