// The machine's voice: Qt's text-to-speech engine when the program is built with the module, a
// silent voice otherwise.
#include "data/services/speech/speech.h"

#include "core/log.h"

#include <string>

namespace zelbo {
namespace {

// Speaks nothing, and says why once, at the first thing it is asked to say.
class SilentSpeech final : public Speech {
public:
    explicit SilentSpeech(std::string why) : _why(std::move(why)) {}

    void say(const QString& text, const QString&) override
    {
        if (!text.isEmpty() && !_told) {
            _told = true;
            log::line("Speech: " + _why + "; audio guidance stays silent");
        }
    }
    void stop() override {}

private:
    std::string _why;
    bool _told = false;
};

}  // namespace
}  // namespace zelbo

#if ZELBO_HAVE_TEXT_TO_SPEECH

#include <QDeadlineTimer>
#include <QLocale>
#include <QThread>
#include <QTimer>
#include <QTextToSpeech>

#include <atomic>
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

// Qt's engine, used on the voice's own thread only. Set up on first use.
class QtVoice {
public:
    explicit QtVoice(QString engineName) : _engineName(std::move(engineName)) {}

    void say(const QString& text, const QString& languageCode, double volume)
    {
        if (!_ready(volume))
            return;
        _engine->stop();
        if (text.isEmpty())
            return;
        const QLocale locale = _localeFor(languageCode);
        if (_engine->locale() != locale)
            _engine->setLocale(locale);
        _engine->say(text);
    }

    void stop()
    {
        if (_engine && !_broken)
            _engine->stop();
    }

    void setVolume(double volume)
    {
        if (_engine && !_broken)
            _engine->setVolume(volume);
    }

private:
    // Sets the engine up on first use; false (after one log line) when it cannot speak.
    bool _ready(double volume)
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
        _engine->setVolume(volume);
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

// The engine on a thread of its own. Setting an engine up can take seconds, or never end: a speech
// service without a working sound output keeps its first caller waiting for good. The customer's
// keys never wait for it; a voice that has not answered five seconds after its first utterance says
// so once in the log.
class ThreadedSpeech final : public Speech {
public:
    static constexpr int answerWaitMs = 5000;
    static constexpr int stopWaitMs = 2000;

    explicit ThreadedSpeech(QString engineName)
        : _voice(std::make_unique<QtVoice>(std::move(engineName))), _thread(new QThread), _context(new QObject)
    {
        _thread->setObjectName(QStringLiteral("speech"));
        _context->moveToThread(_thread);
        _thread->start();
    }

    ~ThreadedSpeech() override
    {
        // The engine ends on its own thread, which then stops.
        QtVoice* voice = _voice.release();
        QMetaObject::invokeMethod(_context, [voice] {
            delete voice;
            QThread::currentThread()->quit();
        });
        if (_thread->wait(QDeadlineTimer(stopWaitMs))) {
            delete _context;
            delete _thread;
            return;
        }
        // The engine is still stuck in its set-up: the thread, its engine and its context are left to
        // the end of the process rather than destroyed under it.
        log::line("Speech: the engine did not stop; it is left running until the program ends");
    }

    void say(const QString& text, const QString& languageCode) override
    {
        QtVoice* voice = _voice.get();
        const double level = volume();
        std::atomic<bool>* answered = &_answered;
        QMetaObject::invokeMethod(_context, [voice, text, languageCode, level, answered] {
            voice->say(text, languageCode, level);
            answered->store(true);
        });
        if (!_waitingForAnswer && !_answered.load() && !text.isEmpty()) {
            _waitingForAnswer = true;
            QTimer::singleShot(answerWaitMs, &_uiContext, [this] {
                if (!_answered.load())
                    log::line("Speech: the engine has not answered in 5 s; audio guidance is silent until it does");
            });
        }
    }

    void stop() override
    {
        QtVoice* voice = _voice.get();
        QMetaObject::invokeMethod(_context, [voice] { voice->stop(); });
    }

protected:
    void volumeChanged() override
    {
        QtVoice* voice = _voice.get();
        const double level = volume();
        QMetaObject::invokeMethod(_context, [voice, level] { voice->setVolume(level); });
    }

private:
    std::unique_ptr<QtVoice> _voice;  // used on _thread only, and deleted there
    QThread* _thread;
    QObject* _context;  // lives on _thread: what is posted to it runs there, in order
    QObject _uiContext;
    std::atomic<bool> _answered = false;
    bool _waitingForAnswer = false;
};

}  // namespace

std::shared_ptr<Speech> makeSystemSpeech(const QString& engineName)
{
    if (engineName == QLatin1String(noSpeechEngine))
        return std::make_shared<SilentSpeech>("turned off (engine \"none\")");
    return std::make_shared<ThreadedSpeech>(engineName);
}

bool systemSpeechBuiltIn()
{
    return true;
}

}  // namespace zelbo

#else

namespace zelbo {

std::shared_ptr<Speech> makeSystemSpeech(const QString& engineName)
{
    if (engineName == QLatin1String(noSpeechEngine))
        return std::make_shared<SilentSpeech>("turned off (engine \"none\")");
    return std::make_shared<SilentSpeech>("this build has no text-to-speech module");
}

bool systemSpeechBuiltIn()
{
    return false;
}

}  // namespace zelbo

#endif
