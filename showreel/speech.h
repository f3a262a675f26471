// The demo's speech: one voice, made at start-up, told to speak, paused and
// released by the screens. Every operation is a no-op while there is no voice,
// so the demo runs on silently when the voice could not be made.
#pragma once

#include "voice_api.h"

// The voice; null until createVoice succeeds and again after releaseVoice.
extern ISpVoice* voice;
// 1 while the voice exists, else 0.
extern int voiceReady;

// Sets up COM and makes the voice. False (voiceReady stays 0) on failure.
bool createVoice();
// Queues an XML text behind what the voice still has to say; returns at once.
void speakText(const wchar_t* text);
// Stops the voice where it is; nothing resumes it.
void pauseVoice();
// Frees the voice and closes COM; nothing at all if no voice was made.
void releaseVoice();
