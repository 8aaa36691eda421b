#pragma once
// The kiosk's voice: one small interface for everything that speaks to the customer, so that the
// audio guide never knows which engine (or none) is behind it.

#include <QString>

#include <memory>

namespace zelbo {

// Speaks one utterance at a time, in the voice of its language. A new utterance interrupts the one
// being spoken. The volume goes up and down in steps between quietest and loudest. Lives on the
// event loop's thread; no call waits for the speech to end.
class Speech {
public:
    // Volume steps: 1 (quietest) to 10 (loudest); a new voice starts at `defaultLevel`.
    static constexpr int minLevel = 1;
    static constexpr int maxLevel = 10;
    static constexpr int defaultLevel = 8;

    virtual ~Speech() = default;

    // Speaks `text` in the language of `languageCode` ("pt", "es", "en"), stopping what is being
    // spoken first. An empty text only stops.
    virtual void say(const QString& text, const QString& languageCode) = 0;
    // Silence at once.
    virtual void stop() = 0;

    // One step louder / quieter (nothing beyond the ends); the new level.
    int louder() { return _setLevel(_level + 1); }
    int quieter() { return _setLevel(_level - 1); }
    int level() const { return _level; }
    // The level as the engines take it: 0.1 to 1.0.
    double volume() const { return double(_level) / maxLevel; }

protected:
    // The level changed: the engine takes volume() from now on.
    virtual void volumeChanged() {}

private:
    int _setLevel(int level);

    int _level = defaultLevel;
};

// The engine name that turns the voice off (ZELBO_SPEECH_ENGINE=none).
inline constexpr const char* noSpeechEngine = "none";

// The speech of this machine: Qt's text-to-speech engine, on a thread of its own, when the program
// was built with it and `engineName` (empty: the system's default) can be set up when first asked to
// speak; otherwise a silent voice. Either way a voice that cannot speak logs one line the first time
// it is asked to and stays silent; nothing blocks or throws.
std::shared_ptr<Speech> makeSystemSpeech(const QString& engineName = QString());

// True when the program was built with Qt's text-to-speech module.
bool systemSpeechBuiltIn();

}  // namespace zelbo
