/*
 * Records utterances in memory, so a caller can check afterwards what would have been spoken.
 */
#include "data/services/speech/recording_speech.h"

namespace zelbo {

void RecordingSpeech::say(const QString& text, const QString& languageCode)
{
    // Empty text leaves no entry and does not count as a stop.
    if (!text.isEmpty())
        _utterances.push_back({text, languageCode});
}

std::vector<QString> RecordingSpeech::texts() const
{
    std::vector<QString> out;
    out.reserve(_utterances.size());
    for (const Utterance& u : _utterances)
        out.push_back(u.text);
    return out;
}

}  // namespace zelbo
