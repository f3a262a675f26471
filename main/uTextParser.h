// Reads tagged text one element at a time and splits an element's text into
// name/value pairs. The level files are read by exactly these rules.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/Classes.h"
#include "platform/Streams.h"

class TTextParser {
 public:
  using TAttributeEvent = platform::TMethod<void(const std::string& name, const std::string& value)>;

  explicit TTextParser(bool OwnsStream);
  ~TTextParser();
  TTextParser(const TTextParser&) = delete;
  TTextParser& operator=(const TTextParser&) = delete;

  // Reading starts at the stream's current position; a previous stream is
  // neither released nor rewound.
  void SetStream(platform::TStream* stream);
  bool EndOfStream();
  // Empties Body and TagName, then reads the next element into them.
  void ReadElement(platform::TMemoryStream& Body, std::string& TagName);
  // Reads Body from its start and reports every complete pair to OnAttribute.
  void ParseAttributes(platform::TMemoryStream& Body);
  // The same, with every pair going straight to Routine of `object`,
  // without OnAttribute and its call through a function object: the level
  // loader's way, for a pair costs little more than that call.
  template <class T, void (T::*Routine)(const std::string& name, const std::string& value)>
  void ParseAttributesTo(platform::TMemoryStream& Body, T& object) {
    Split(Body, {&object, [](void* to, const std::string& name, const std::string& value) {
                   (static_cast<T*>(to)->*Routine)(name, value);
                 }});
  }

  platform::TStream* Stream = nullptr;
  TAttributeEvent OnAttribute;
  bool OwnsStream;

 private:
  bool ReadElementAtOnce(platform::TMemoryStream& Body, std::string& TagName);
  void ReadElementByBlocks(platform::TMemoryStream& Body, std::string& TagName);
  // Where the split hands its pairs.
  struct Receiver {
    void* object;
    void (*take)(void* object, const std::string& name, const std::string& value);
  };
  void Split(platform::TMemoryStream& Body, Receiver receiver);
  bool SplitShortText(platform::TMemoryStream& Body, Receiver receiver, size_t& at);
  void SplitText(platform::TMemoryStream& Body, Receiver receiver, size_t at);

  // Reused between calls so that reading an element allocates nothing once
  // the buffers have grown.
  std::vector<uint8_t> text_;
  // The strings that hand a name or a value to OnAttribute: one of every
  // length below 16, made once, so that a short text is handed over by
  // copying its bytes into the string of its length; a longer one goes
  // through `longer`.
  struct Texts {
    Texts();
    const std::string& Hold(const uint8_t* from, const uint8_t* end);
    [[gnu::noinline]] const std::string& HoldLonger(const uint8_t* from, size_t n);
    std::array<std::string, 16> byLength;
    std::string longer;
  };
  Texts names_, values_;
  // The element text classified for the split: name characters and quotes.
  std::vector<uint64_t> nameBits_, quoteBits_;
};
