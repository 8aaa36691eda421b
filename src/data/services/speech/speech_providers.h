#pragma once
// Container entry of the kiosk's voice.

#include "core/provider_container.h"
#include "data/services/speech/speech.h"

#include <QtGlobal>

#include <memory>

namespace zelbo {

// The machine's voice for the whole run: the engine named by ZELBO_SPEECH_ENGINE (unset: the
// system's default; "none": silence, as the test suites run); tests that listen put a
// RecordingSpeech in its place. The engine itself is set up on the first utterance, so a kiosk whose
// customers never ask for audio guidance never starts one.
inline const Provider<std::shared_ptr<Speech>> speechProvider{
    "speechProvider", [](Ref&) { return makeSystemSpeech(qEnvironmentVariable("ZELBO_SPEECH_ENGINE")); }};

}  // namespace zelbo
