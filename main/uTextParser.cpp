#include "uTextParser.h"

#include <cstdint>

// The format's rules where the text is cut short:
// - The stream ending inside an opening tag ("<GRA" and nothing more) gives
//   no element: TagName and Body come back empty. A truncated file must not
//   create an object out of half a tag.
// - The stream ending inside the text or inside the closing tag ends the
//   element there: it counts, with the text read so far.
// - A name that runs to the end of the text, or a value whose closing quote
//   never comes, is not reported: a pair exists only once its closing quote
//   has been read.

namespace {

constexpr uint8_t kOpen = '<';
constexpr uint8_t kClose = '>';
constexpr uint8_t kQuote = '"';
constexpr uint8_t kCarriageReturn = 13;
constexpr uint8_t kLineFeed = 10;
constexpr uint8_t kZero = 0;

bool IsNameChar(uint8_t c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_'; }

}  // namespace

TTextParser::TTextParser(bool OwnsStream) : OwnsStream(OwnsStream) {}

TTextParser::~TTextParser() {
  if (OwnsStream) delete Stream;
}

void TTextParser::SetStream(platform::TStream* stream) { Stream = stream; }

// A position beyond the size counts as the end too: nothing can be read
// there, and a reader looping "until the end" must not loop for ever.
bool TTextParser::EndOfStream() {
  if (!Stream) return true;
  return Stream->Position() >= Stream->Size();
}

void TTextParser::ReadElement(platform::TMemoryStream& Body, std::string& TagName) {
  Body.Clear();
  TagName.clear();
  if (!Stream) return;
  platform::TStream& in = *Stream;
  uint8_t c;

  // Outside: everything up to the opening "<" is skipped.
  do {
    if (!in.ReadByte(c)) return;
  } while (c != kOpen);

  // Opening tag: its bytes as they are, zero bytes left out.
  for (;;) {
    if (!in.ReadByte(c)) {
      TagName.clear();  // a cut-off opening tag is no element
      return;
    }
    if (c == kClose) break;
    if (c != kZero) TagName.push_back(static_cast<char>(c));
  }

  // Text: collected here and handed to Body in one write, so a long text
  // costs one copy instead of a stream call per byte.
  text_.clear();
  while (in.ReadByte(c)) {
    if (c == kCarriageReturn) {
      text_.push_back(' ');
    } else if (c == kLineFeed || c == kZero) {
      continue;
    } else if (c == kOpen) {
      // The closing tag, whatever it says, is read and thrown away.
      while (in.ReadByte(c) && c != kClose) {
      }
      break;
    } else {
      text_.push_back(static_cast<char>(c));
    }
  }
  Body.Write(text_.data(), static_cast<int64_t>(text_.size()));
}

void TTextParser::ParseAttributes(platform::TMemoryStream& Body) {
  enum { kSeekName, kName, kSeekValue, kValue } state = kSeekName;
  Body.SetPosition(0);
  name_.clear();
  value_.clear();
  uint8_t c;
  while (Body.ReadByte(c)) {
    switch (state) {
      case kSeekName:
        if (IsNameChar(c)) {
          name_.assign(1, static_cast<char>(c));
          state = kName;
        }
        break;
      case kName:
        // The byte that ends a name is used up, whatever it is.
        if (IsNameChar(c))
          name_.push_back(static_cast<char>(c));
        else
          state = kSeekValue;
        break;
      case kSeekValue:
        if (c == kQuote) {
          value_.clear();
          state = kValue;
        }
        break;
      case kValue:
        if (c == kQuote) {
          state = kSeekName;
          OnAttribute(name_, value_);
        } else {
          value_.push_back(static_cast<char>(c));
        }
        break;
    }
  }
}
