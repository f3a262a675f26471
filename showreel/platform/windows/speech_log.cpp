// For tests, also where no speech voice is installed (as under Wine): with
// SHOWREEL_SPEECH_LOG naming a file (best a relative name, from the working
// directory), every Speak and Pause the demo's voice receives is appended to
// that file, one UTF-8 line each, before it goes on to the system's voice if
// there is one:
//
//   Speak <flags in decimal> <text>
//   Pause
//
// It works at the COM level: at start a voice of this file's own is
// registered in this process for CLSID_SpVoice, so the demo's speech
// functions run unchanged and cannot tell. Without the variable nothing here
// happens at all.
#include <windows.h>
#include <sapi.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <string>

#include "platform/windows/WideText.h"

namespace {

std::string toUtf8(const wchar_t* text) {
  return text ? platform::WideToUtf8(text) : std::string();
}

class SpeechLog {
 public:
  explicit SpeechLog(std::wstring path) : path_(std::move(path)) {}

  // Opened per line, so a reader sees each line as soon as it is written.
  void write(const std::string& line) {
    std::lock_guard<std::mutex> hold(mutex_);
    if (FILE* file = _wfopen(path_.c_str(), L"ab")) {
      std::fwrite(line.data(), 1, line.size(), file);
      std::fputc('\n', file);
      std::fclose(file);
    }
  }

 private:
  std::wstring path_;
  std::mutex mutex_;
};

// Writes Speak and Pause to the log; everything goes on to the system's
// voice when there is one. Without one the calls the demo makes succeed,
// and the rest are not implemented.
class LoggingVoice final : public ISpVoice {
 public:
  LoggingVoice(SpeechLog& log, ISpVoice* system) : log_(log), system_(system) {}

  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override {
    if (!out) return E_POINTER;
    if (IsEqualIID(iid, IID_IUnknown) || IsEqualIID(iid, IID_ISpNotifySource) ||
        IsEqualIID(iid, IID_ISpEventSource) || IsEqualIID(iid, IID_ISpVoice)) {
      *out = static_cast<ISpVoice*>(this);
      AddRef();
      return S_OK;
    }
    *out = nullptr;
    return E_NOINTERFACE;
  }
  ULONG STDMETHODCALLTYPE AddRef() override { return ++references_; }
  ULONG STDMETHODCALLTYPE Release() override {
    const ULONG left = --references_;
    if (left == 0) {
      if (system_) system_->Release();
      delete this;
    }
    return left;
  }

  HRESULT STDMETHODCALLTYPE Speak(LPCWSTR text, DWORD flags, ULONG* streamNumber) override {
    log_.write("Speak " + std::to_string(flags) + " " + toUtf8(text));
    return system_ ? system_->Speak(text, flags, streamNumber) : S_OK;
  }
  HRESULT STDMETHODCALLTYPE Pause() override {
    log_.write("Pause");
    return system_ ? system_->Pause() : S_OK;
  }

#define FORWARD(name, params, args)                  \
  HRESULT STDMETHODCALLTYPE name params override {   \
    return system_ ? system_->name args : E_NOTIMPL; \
  }
  FORWARD(SetNotifySink, (ISpNotifySink * sink), (sink))
  FORWARD(SetNotifyWindowMessage, (HWND window, UINT message, WPARAM w, LPARAM l),
          (window, message, w, l))
  FORWARD(SetNotifyCallbackFunction, (SPNOTIFYCALLBACK * callback, WPARAM w, LPARAM l),
          (callback, w, l))
  FORWARD(SetNotifyCallbackInterface, (ISpNotifyCallback * callback, WPARAM w, LPARAM l),
          (callback, w, l))
  FORWARD(SetNotifyWin32Event, (), ())
  FORWARD(WaitForNotifyEvent, (DWORD milliseconds), (milliseconds))
  FORWARD(SetInterest, (ULONGLONG interest, ULONGLONG queued), (interest, queued))
  FORWARD(GetEvents, (ULONG count, SPEVENT* events, ULONG* fetched), (count, events, fetched))
  FORWARD(GetInfo, (SPEVENTSOURCEINFO * info), (info))
  FORWARD(SetOutput, (IUnknown * output, WINBOOL allowFormatChanges), (output, allowFormatChanges))
  FORWARD(GetOutputObjectToken, (ISpObjectToken * *token), (token))
  FORWARD(GetOutputStream, (ISpStreamFormat * *stream), (stream))
  FORWARD(Resume, (), ())
  FORWARD(SetVoice, (ISpObjectToken * token), (token))
  FORWARD(GetVoice, (ISpObjectToken * *token), (token))
  FORWARD(SpeakStream, (IStream * stream, DWORD flags, ULONG* streamNumber),
          (stream, flags, streamNumber))
  FORWARD(GetStatus, (SPVOICESTATUS * status, LPWSTR* lastBookmark), (status, lastBookmark))
  FORWARD(Skip, (LPCWSTR itemType, LONG items, ULONG* skipped), (itemType, items, skipped))
  FORWARD(SetPriority, (SPVPRIORITY priority), (priority))
  FORWARD(GetPriority, (SPVPRIORITY * priority), (priority))
  FORWARD(SetAlertBoundary, (SPEVENTENUM boundary), (boundary))
  FORWARD(GetAlertBoundary, (SPEVENTENUM * boundary), (boundary))
  FORWARD(SetRate, (LONG rate), (rate))
  FORWARD(GetRate, (LONG * rate), (rate))
  FORWARD(SetVolume, (USHORT volume), (volume))
  FORWARD(GetVolume, (USHORT * volume), (volume))
  FORWARD(WaitUntilDone, (ULONG milliseconds), (milliseconds))
  FORWARD(SetSyncSpeakTimeout, (ULONG milliseconds), (milliseconds))
  FORWARD(GetSyncSpeakTimeout, (ULONG * milliseconds), (milliseconds))
  FORWARD(IsUISupported, (LPCWSTR type, void* data, ULONG size, WINBOOL* supported),
          (type, data, size, supported))
  FORWARD(DisplayUI, (HWND parent, LPCWSTR title, LPCWSTR type, void* data, ULONG size),
          (parent, title, type, data, size))
#undef FORWARD
  HANDLE STDMETHODCALLTYPE GetNotifyEventHandle() override {
    return system_ ? system_->GetNotifyEventHandle() : nullptr;
  }
  HANDLE STDMETHODCALLTYPE SpeakCompleteEvent() override {
    return system_ ? system_->SpeakCompleteEvent() : nullptr;
  }

 private:
  ~LoggingVoice() = default;

  SpeechLog& log_;
  ISpVoice* system_;
  std::atomic<ULONG> references_{1};
};

// Makes logging voices, each over a voice of the system's own speech class
// (fetched before this factory took its place) when there is one.
class LoggingVoiceFactory final : public IClassFactory {
 public:
  LoggingVoiceFactory(const wchar_t* path, IClassFactory* system) : log_(path), system_(system) {}

  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override {
    if (!out) return E_POINTER;
    if (IsEqualIID(iid, IID_IUnknown) || IsEqualIID(iid, IID_IClassFactory)) {
      *out = static_cast<IClassFactory*>(this);
      AddRef();
      return S_OK;
    }
    *out = nullptr;
    return E_NOINTERFACE;
  }
  // Lives as long as the process; COM's references do not decide that.
  ULONG STDMETHODCALLTYPE AddRef() override { return 2; }
  ULONG STDMETHODCALLTYPE Release() override { return 1; }

  HRESULT STDMETHODCALLTYPE CreateInstance(IUnknown* outer, REFIID iid, void** out) override {
    if (!out) return E_POINTER;
    *out = nullptr;
    if (outer) return CLASS_E_NOAGGREGATION;
    ISpVoice* system = nullptr;
    if (system_ &&
        FAILED(system_->CreateInstance(nullptr, IID_ISpVoice, reinterpret_cast<void**>(&system))))
      system = nullptr;
    LoggingVoice* voice = new LoggingVoice(log_, system);
    const HRESULT result = voice->QueryInterface(iid, out);
    voice->Release();
    return result;
  }
  HRESULT STDMETHODCALLTYPE LockServer(WINBOOL) override { return S_OK; }

  void releaseSystem() {
    if (system_) system_->Release();
    system_ = nullptr;
  }

 private:
  SpeechLog log_;
  IClassFactory* system_;
};

class Registration {
 public:
  Registration() {
    const wchar_t* path = _wgetenv(L"SHOWREEL_SPEECH_LOG");
    if (!path || !*path) return;
    // Its own share of COM, so the class stays registered whatever the
    // demo's CoInitialize and CoUninitialize do.
    if (FAILED(CoInitialize(nullptr))) return;
    comStarted_ = true;
    IClassFactory* system = nullptr;
    if (FAILED(CoGetClassObject(CLSID_SpVoice, CLSCTX_INPROC_SERVER, nullptr, IID_IClassFactory,
                                reinterpret_cast<void**>(&system))))
      system = nullptr;
    factory_ = new LoggingVoiceFactory(path, system);
    if (FAILED(CoRegisterClassObject(CLSID_SpVoice, factory_, CLSCTX_INPROC_SERVER,
                                     REGCLS_MULTIPLEUSE, &cookie_)))
      cookie_ = 0;
  }
  ~Registration() {
    if (cookie_) CoRevokeClassObject(cookie_);
    if (factory_) factory_->releaseSystem();
    if (comStarted_) CoUninitialize();
    // The factory itself stays: a voice nobody released may still log.
  }
  Registration(const Registration&) = delete;
  Registration& operator=(const Registration&) = delete;

 private:
  bool comStarted_ = false;
  LoggingVoiceFactory* factory_ = nullptr;
  DWORD cookie_ = 0;
};

const Registration registration;

}  // namespace
