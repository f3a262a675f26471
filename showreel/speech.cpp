/*
 * Holds the demo's one voice in two globals: createVoice fills them once COM is up, the speak and
 * pause calls use them, and releaseVoice clears both and closes COM.
 */
#include "speech.h"

ISpVoice* voice = nullptr;
int voiceReady = 0;

bool createVoice() {
  if (FAILED(CoInitialize(nullptr))) return false;
  if (FAILED(CoCreateInstance(CLSID_SpVoice, nullptr, CLSCTX_ALL, IID_ISpVoice,
                              reinterpret_cast<void**>(&voice))))
    return false;
  voiceReady = 1;
  return true;
}

void speakText(const wchar_t* text) {
  if (voiceReady) voice->Speak(text, SPF_ASYNC | SPF_IS_XML, nullptr);
}

void pauseVoice() {
  if (voice) voice->Pause();
}

void releaseVoice() {
  if (!voiceReady) return;
  voice->Release();
  voice = nullptr;
  voiceReady = 0;
  CoUninitialize();
}
