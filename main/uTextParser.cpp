#include "uTextParser.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>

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

// The element text: what each byte becomes, and whether it is kept.
constexpr auto kTextByte = [] {
  std::array<uint8_t, 256> to{};
  for (int i = 0; i < 256; ++i) to[i] = static_cast<uint8_t>(i);
  to[kCarriageReturn] = ' ';
  return to;
}();
constexpr auto kKeepInText = [] {
  std::array<uint8_t, 256> keep{};
  for (auto& k : keep) k = 1;
  keep[kLineFeed] = keep[kZero] = 0;
  return keep;
}();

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

  // Text: gathered in our own buffer and handed to Body in one write. Each
  // byte is stored as its replacement (a carriage return as a space) and
  // kept or not by a table, without a branch: line breaks come every few
  // bytes, and a branch on them would be mispredicted as often.
  uint8_t* out = text_.data();
  uint8_t* outEnd = out + text_.size();
  while (in.ReadByte(c)) {
    if (c == kOpen) {
      // The closing tag, whatever it says, is read and thrown away.
      while (in.ReadByte(c) && c != kClose) {
      }
      break;
    }
    if (out == outEnd) out = GrowText(out, outEnd);
    *out = kTextByte[c];
    out += kKeepInText[c];
  }
  Body.Write(text_.data(), out - text_.data());
}

uint8_t* TTextParser::GrowText(uint8_t* out, uint8_t*& outEnd) {
  const size_t used = static_cast<size_t>(out - text_.data());
  text_.resize(std::max<size_t>(256, text_.size() * 2));
  outEnd = text_.data() + text_.size();
  return text_.data() + used;
}

// The four states of the split are the four scans below: seeking a name,
// the name, seeking the value, the value. The element text is already in
// memory, so each scan runs over it directly.
void TTextParser::ParseAttributes(platform::TMemoryStream& Body) {
  size_t at = 0;
  for (;;) {
    // The handler could in principle touch Body: look at it afresh for
    // every pair.
    const uint8_t* base = Body.Memory();
    const uint8_t* end = base + Body.Size();
    const uint8_t* p = base + at;
    while (p < end && !IsNameChar(*p)) ++p;
    const uint8_t* nameStart = p;
    while (p < end && IsNameChar(*p)) ++p;
    const uint8_t* nameEnd = p;
    if (p == end) break;  // a name that runs to the end reports nothing
    ++p;                  // the byte that ends a name is used up, whatever it is
    p = static_cast<const uint8_t*>(std::memchr(p, kQuote, static_cast<size_t>(end - p)));
    if (!p) break;  // the value never opens
    const uint8_t* valueStart = p + 1;
    p = static_cast<const uint8_t*>(std::memchr(valueStart, kQuote, static_cast<size_t>(end - valueStart)));
    if (!p) break;  // no closing quote: the pair is not reported
    name_.assign(reinterpret_cast<const char*>(nameStart), static_cast<size_t>(nameEnd - nameStart));
    value_.assign(reinterpret_cast<const char*>(valueStart), static_cast<size_t>(p - valueStart));
    at = static_cast<size_t>(p + 1 - base);
    Body.SetPosition(static_cast<int64_t>(at));  // read up to the closing quote
    OnAttribute(name_, value_);
  }
  Body.Seek(0, platform::soEnd);
}
