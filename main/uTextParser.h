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

// Where the parts of what a parser reads stand in its stream, for a reader
// that points at them (the level checker). A parser that is given one
// takes its general reading, a little slower; one without pays nothing.
//
// Offsets are stream positions. Lines are counted by line feeds (a carriage
// return alone ends no line), from the stream's start over what the parser
// has read, and columns in bytes; both from 1.
class TTextPositions {
 public:
  static constexpr int64_t kNowhere = -1;

  // The element the last ReadElement read; kNowhere where the stream ended
  // first.
  struct Element {
    int64_t start = 0;            // where the reading began: text outside elements runs from here
    int64_t open = kNowhere;      // the "<" of the opening tag
    int64_t tagEnd = kNowhere;    // its ">"
    int64_t textEnd = kNowhere;   // the "<" of the closing tag, which ends the text
    int64_t closeEnd = kNowhere;  // the closing tag's ">"
    int64_t end = 0;              // where the reading stopped
  };
  // A pair: its first name byte, the byte that ended the name (consumed
  // with it), and its two quotes.
  struct Pair {
    int64_t name = kNowhere, nameEnd = kNowhere, open = kNowhere, close = kNowhere;
  };
  struct Place {
    int line = 1, column = 1;
  };

  Element element;
  // The pair being handed to the handler, while it is.
  Pair pair;
  // What the last split left unreported at the end of the text: a name whose
  // value never opens (open kNowhere) or whose closing quote never comes
  // (close kNowhere), and that name; name kNowhere when nothing was left.
  Pair rest;
  std::string restName;

  Place PlaceOf(int64_t offset) const;

 private:
  friend class TTextParser;
  // The stream offset of byte `index` of the element's text.
  int64_t OffsetInText(size_t index) const;
  void NoteLineFeed(int64_t offset) {
    if (offset >= lineStarts_.back()) lineStarts_.push_back(offset + 1);
  }

  std::vector<int64_t> lineStarts_{0};
  // The bytes between the element's tags that its text leaves out (line
  // feeds, zero bytes), in order.
  std::vector<int64_t> dropped_;
};

class TTextParser {
 public:
  using TAttributeEvent =
      platform::TMethod<void(const std::string& name, const std::string& value)>;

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
  // Where each element, pair and tag stands, when set (not owned).
  TTextPositions* Positions = nullptr;

 private:
  struct Untracked;
  class Tracked;
  bool ReadElementAtOnce(platform::TMemoryStream& Body, std::string& TagName);
  template <class Track>
  void ReadElementByBlocks(platform::TMemoryStream& Body, std::string& TagName, Track track);
  // Where the split hands its pairs.
  struct Receiver {
    void* object;
    void (*take)(void* object, const std::string& name, const std::string& value);
  };
  void Split(platform::TMemoryStream& Body, Receiver receiver);
  bool SplitShortText(platform::TMemoryStream& Body, Receiver receiver, size_t& at);
  template <bool kObserve>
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
