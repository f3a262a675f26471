// Reads tagged text one element at a time and splits an element's text into
// name/value pairs. The level files are read by exactly these rules.
#pragma once

#include <array>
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

  platform::TStream* Stream = nullptr;
  TAttributeEvent OnAttribute;
  bool OwnsStream;

 private:
  bool ReadElementAtOnce(platform::TMemoryStream& Body, std::string& TagName);

  // Reused between calls so that reading an element allocates nothing once
  // the buffers have grown.
  std::vector<uint8_t> text_;
  // The name and value handed to OnAttribute, one pair of strings for each
  // place in an element (the last one shared by all later places).
  struct Pair {
    std::string name, value;
  };
  std::array<Pair, 8> pairs_;
  // The element text classified for the split: name characters and quotes.
  std::vector<uint64_t> nameBits_, quoteBits_;
};
