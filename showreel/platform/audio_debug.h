// Read-only views into the audio stand-ins, for tests: where a stream is,
// how much the output has mixed, whether the voice still has something to
// say. The demo itself never needs these.
#pragma once

#include <cstdint>
#include <string>

#include "platform/bass.h"

class ISpVoice;

namespace audio_debug {

enum class StreamState { Unknown, Stopped, Playing, Ended };

// Unknown for handle 0, handles never given out and freed streams.
StreamState streamState(HSTREAM handle);
// Output frames (44.1 kHz) the stream has played since it was created or
// last started from the beginning; 0 for unknown handles.
uint64_t streamPosition(HSTREAM handle);
// Frames the output has mixed since BASS_Init.
uint64_t mixedFrames();

// True while the voice, not paused, has text queued, in synthesis or
// waiting in its buffer to be heard.
bool voiceSpeaking(ISpVoice* voice);
// Output frames of speech the output has played from this voice.
uint64_t voicePlayedFrames(ISpVoice* voice);
// How many CoInitialize calls are not yet matched by CoUninitialize.
int comInitCount();
// The speech engine's phonemes for a text as the voice would say it (after
// the voice's own clean-up), words separated by spaces. Empty when the
// engine cannot be loaded.
std::string spokenPhonemes(const wchar_t* text);

}  // namespace audio_debug
