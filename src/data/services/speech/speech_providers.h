#pragma once
// Container entry of the kiosk's voice.

#include "core/provider_container.h"
#include "data/services/speech/speech.h"

#include <memory>

namespace zelbo {

// The machine's voice for the whole run; tests put a RecordingSpeech in its place. The engine
// itself is set up on the first utterance, so a kiosk whose customers never ask for audio guidance
// never starts one.
inline const Provider<std::shared_ptr<Speech>> speechProvider{
    "speechProvider", [](Ref&) { return makeSystemSpeech(); }};

}  // namespace zelbo
