// Our own stand-ins for the system speech voice, reached the COM way the
// demo expects (CoInitialize, CoCreateInstance of CLSID_SpVoice for
// IID_ISpVoice, Speak, Pause, Release, CoUninitialize): on Linux over
// espeak-ng, playing through the same output as the audio streams
// (posix/sapi.cpp); in a browser over the page's speech synthesis
// (emscripten/web_speech.cpp). The COM part is shared (com.cpp).
//
// What a voice does, on both:
// - Speak queues the text behind whatever is still to be said. With
//   SPF_ASYNC it returns at once. Without it, on Linux it returns once that
//   text has been heard (or at once if no output is open, since it would
//   never be); in a browser, whose thread cannot wait, at once too.
// - With SPF_IS_XML the tags <pitch middle|absmiddle='n'> and
//   <rate speed|absspeed='n'> are obeyed (n from -10 to 10, values beyond
//   are clamped; as an empty tag they hold for the rest of the text, as an
//   open tag up to its closing one); other tags are skipped, the text
//   between them is spoken, and the five XML entities are understood
//   (posix/sapi_text.h).
// - Pause stops the voice where it is, for good: nothing resumes it, and
//   texts spoken to a paused voice are dropped.
// - Release (of the last reference) stops and frees the voice.
// - At most 1000 texts wait at once; beyond that Speak fails with
//   E_OUTOFMEMORY rather than letting the queue grow without bound.
// On Linux words are read as words whatever their letter case ("POGgNAaLi"
// is one word, not letters to spell), and a voice can be made before the
// output is open: what it is told to say waits until it is.
#pragma once

#include <cstdint>

typedef long HRESULT;
typedef uint32_t DWORD;
typedef unsigned long ULONG;

struct GUID {
  uint32_t Data1;
  uint16_t Data2;
  uint16_t Data3;
  uint8_t Data4[8];
};
typedef GUID CLSID;
typedef GUID IID;
bool operator==(const GUID& a, const GUID& b);

constexpr HRESULT S_OK = 0;
constexpr HRESULT S_FALSE = 1;
constexpr HRESULT E_FAIL = HRESULT(int32_t(0x80004005u));
constexpr HRESULT E_POINTER = HRESULT(int32_t(0x80004003u));
constexpr HRESULT E_NOINTERFACE = HRESULT(int32_t(0x80004002u));
constexpr HRESULT E_OUTOFMEMORY = HRESULT(int32_t(0x8007000Eu));
constexpr HRESULT CLASS_E_NOAGGREGATION = HRESULT(int32_t(0x80040110u));
constexpr HRESULT REGDB_E_CLASSNOTREG = HRESULT(int32_t(0x80040154u));
constexpr HRESULT CO_E_NOTINITIALIZED = HRESULT(int32_t(0x800401F0u));

#define SUCCEEDED(hr) (((HRESULT)(hr)) >= 0)
#define FAILED(hr) (((HRESULT)(hr)) < 0)

constexpr DWORD CLSCTX_ALL = 0x17;
constexpr DWORD SPF_DEFAULT = 0;
constexpr DWORD SPF_ASYNC = 1;
constexpr DWORD SPF_IS_XML = 8;

extern const CLSID CLSID_SpVoice;
extern const IID IID_ISpVoice;

// Counted: each successful call needs one CoUninitialize.
HRESULT CoInitialize(void* reserved);
void CoUninitialize();
// Makes a voice (the only class offered). Fails with E_FAIL, *out null,
// when the system has no speech (Linux: the engine or its data cannot be
// loaded; a browser: the page has no speechSynthesis); the process goes on.
HRESULT CoCreateInstance(const CLSID& clsid, void* outer, DWORD context, const IID& iid,
                         void** out);

class ISpVoice {
 public:
  virtual ULONG AddRef() = 0;
  virtual ULONG Release() = 0;
  virtual HRESULT Speak(const wchar_t* text, DWORD flags, ULONG* streamNumber) = 0;
  virtual HRESULT Pause() = 0;

 protected:
  virtual ~ISpVoice() = default;
};

// The system's voice with one reference, or null when the system has none
// (posix/sapi.cpp, emscripten/web_speech.cpp).
ISpVoice* newSpVoice();
