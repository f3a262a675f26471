// The COM side of our speech stand-ins: the one class and interface, the
// counted CoInitialize and the checks CoCreateInstance makes before it asks
// the system for a voice.
#include <atomic>
#include <cstring>

#include "platform/audio_debug.h"
#include "platform/sapi.h"

const CLSID CLSID_SpVoice = {
    0x96749377, 0x3391, 0x11D2, {0x9E, 0xE3, 0x00, 0xC0, 0x4F, 0x79, 0x73, 0x96}};
const IID IID_ISpVoice = {
    0x6C44DF74, 0x72B9, 0x4992, {0xA1, 0xEC, 0xEF, 0x99, 0x6E, 0x04, 0x22, 0xD4}};

bool operator==(const GUID& a, const GUID& b) { return std::memcmp(&a, &b, sizeof(GUID)) == 0; }

namespace {

std::atomic<int> comInits{0};

}  // namespace

HRESULT CoInitialize(void* /*reserved*/) { return comInits.fetch_add(1) == 0 ? S_OK : S_FALSE; }

void CoUninitialize() {
  int n = comInits.load();
  while (n > 0 && !comInits.compare_exchange_weak(n, n - 1)) {
  }
}

HRESULT CoCreateInstance(const CLSID& clsid, void* outer, DWORD /*context*/, const IID& iid,
                         void** out) {
  if (!out) return E_POINTER;
  *out = nullptr;
  if (comInits.load() == 0) return CO_E_NOTINITIALIZED;
  if (outer) return CLASS_E_NOAGGREGATION;
  if (!(clsid == CLSID_SpVoice)) return REGDB_E_CLASSNOTREG;
  if (!(iid == IID_ISpVoice)) return E_NOINTERFACE;
  ISpVoice* voice = newSpVoice();
  if (!voice) return E_FAIL;
  *out = voice;
  return S_OK;
}

namespace audio_debug {

int comInitCount() { return comInits.load(); }

}  // namespace audio_debug
