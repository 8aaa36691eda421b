#pragma once
// A voice that writes down what it is asked to say instead of speaking (tests, the key bench).

#include "data/services/speech/speech.h"

#include <QString>

#include <vector>

namespace zelbo {

// Keeps every utterance with its language, in order, and counts the stops.
class RecordingSpeech final : public Speech {
public:
    struct Utterance {
        QString text;
        QString languageCode;
        friend bool operator==(const Utterance&, const Utterance&) = default;
    };

    void say(const QString& text, const QString& languageCode) override;
    void stop() override { ++_stops; }

    const std::vector<Utterance>& utterances() const { return _utterances; }
    // The texts alone, in order.
    std::vector<QString> texts() const;
    int stops() const { return _stops; }
    void clear()
    {
        _utterances.clear();
        _stops = 0;
    }

private:
    std::vector<Utterance> _utterances;
    int _stops = 0;
};

}  // namespace zelbo
