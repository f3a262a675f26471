// The split of an element's text into name/value pairs (TTextParser's
// ParseAttributes and ParseAttributesTo); the element reading is in
// uTextParser.cpp.
#include <algorithm>
#include <bit>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/ByteBlocks.h"
#include "uTextParser.h"
#include "uTextParserBytes.h"

using namespace textparser;

namespace {

// Sixty-four bytes of element text as bits, one per byte: which are name
// characters, which are quotes.
inline void ClassifyWord(const uint8_t* chunk, uint64_t& names, uint64_t& quotes) {
  names = quotes = 0;
  for (int k = 0; k < 4; ++k) {
    const TByteBlock block = TByteBlock::Load(chunk + 16 * k);
    names |= static_cast<uint64_t>(IsNameChar{}(block)) << (16 * k);
    quotes |= static_cast<uint64_t>(IsByte{kQuote}(block)) << (16 * k);
  }
}

// The element text as bits, 64 to a word: which bytes are name characters,
// which are quotes. Bits past the end are clear. The text lies in a memory
// stream, which may be read a whole chunk past its end. Returns the size of
// the text.
size_t ClassifyText(const uint8_t* text, size_t size, std::vector<uint64_t>& names,
                    std::vector<uint64_t>& quotes) {
  static_assert(platform::TMemoryStream::kSlack >= 64);
  const size_t words = (size + 63) / 64;
  names.resize(words + 1);  // a clear word at the end stops every search
  quotes.resize(words + 1);
  names[words] = quotes[words] = 0;
  for (size_t w = 0; w < words; ++w) {
    uint64_t name, quote;
    ClassifyWord(text + w * 64, name, quote);
    const size_t left = size - w * 64;
    const uint64_t inText = left >= 64 ? ~uint64_t{0} : (uint64_t{1} << left) - 1;
    names[w] = name & inText;
    quotes[w] = quote & inText;
  }
  return size;
}

// The index of the first bit at or after `from` that is set (or clear),
// where the bits end with a clear word; an index past the text when there
// is none within it.
inline size_t NextBit(const std::vector<uint64_t>& bits, size_t from, bool set) {
  const size_t last = bits.size() - 1;  // the clear word
  size_t w = from / 64;
  if (w >= last) return last * 64 + (set ? 64 : 0);
  const uint64_t flip = set ? 0 : ~uint64_t{0};
  uint64_t word = (bits[w] ^ flip) & (~uint64_t{0} << (from % 64));
  while (word == 0) {
    if (++w == last) return last * 64 + (set ? 64 : 0);
    word = bits[w] ^ flip;
  }
  return w * 64 + static_cast<size_t>(std::countr_zero(word));
}

// The 64 bits from index `from` on (bit 0 is `from`), for `from` within
// the text.
inline uint64_t BitsFrom(const std::vector<uint64_t>& bits, size_t from) {
  const size_t w = from / 64, shift = from % 64;
  const uint64_t low = bits[w] >> shift;
  return shift ? low | bits[w + 1] << (64 - shift) : low;
}

}  // namespace

TTextParser::Texts::Texts() {
  for (size_t n = 0; n < byLength.size(); ++n) byLength[n].assign(n, ' ');
}

const std::string& TTextParser::Texts::HoldLonger(const uint8_t* from, size_t n) {
  longer.assign(reinterpret_cast<const char*>(from), n);
  return longer;
}

inline const std::string& TTextParser::Texts::Hold(const uint8_t* from, const uint8_t* end) {
  const size_t n = static_cast<size_t>(end - from);
  if (n >= byLength.size()) return HoldLonger(from, n);
  std::string& text = byLength[n];
  CopyShort(text.data(), from, n);
  return text;
}

// The four states of the split - seeking a name, the name, seeking the
// value, the value - each end at the first byte of a class: a name
// character, a byte that is none, a quote. So the text is classified once,
// into one bit per byte for name characters and one for quotes, and a pair
// is found with a few operations on the 64 bits from where it may start,
// which wait on no memory and take no branch on the text.
namespace {

// The pair that starts in `names` and `quotes` (bits of the text from some
// place on, bit 0 first): its first name character, the byte after the
// name, its opening quote and its closing quote, each as a single bit. The
// closing quote is 0 when the pair does not end within the 64 bits.
struct PairBits {
  uint64_t first, afterName, open, close;
};
inline PairBits FindPair(uint64_t names, uint64_t quotes) {
  PairBits pair;
  pair.first = names & (0 - names);
  pair.afterName = (names + pair.first) & ~names;  // 0 when the name runs past bit 63
  const uint64_t valueQuotes = quotes & (0 - (pair.afterName << 1));  // the quotes past that byte
  pair.open = valueQuotes & (0 - valueQuotes);
  const uint64_t later = valueQuotes & (valueQuotes - 1);
  pair.close = later & (0 - later);
  return pair;
}

inline size_t BitIndex(uint64_t bit) { return static_cast<size_t>(std::countr_zero(bit)); }

}  // namespace

// A text of at most 64 bytes, the usual element's, classified into one
// word of each kind and split without leaving the registers. False when
// the handler has changed Body: the split then goes on from `at` in what
// Body holds now.
[[gnu::always_inline]] inline bool TTextParser::SplitShortText(platform::TMemoryStream& Body,
                                                               Receiver receiver, size_t& at) {
  static_assert(platform::TMemoryStream::kSlack >= 64);
  const uint8_t* text = Body.Memory();
  const size_t size = static_cast<size_t>(Body.TMemoryStream::Size());
  uint64_t names, quotes;
  ClassifyWord(text, names, quotes);
  const uint64_t inText = size == 64 ? ~uint64_t{0} : (uint64_t{1} << size) - 1;
  names &= inText;
  quotes &= inText;
  for (;;) {
    // The text is all here: a pair that does not end within it never will.
    const PairBits bits = FindPair(names, quotes);
    if (!bits.close) return true;
    at = BitIndex(bits.close) + 1;
    Body.Consume(text + at);  // read up to the closing quote
    const std::string& name =
        names_.Hold(text + BitIndex(bits.first), text + BitIndex(bits.afterName));
    const std::string& value = values_.Hold(text + BitIndex(bits.open) + 1, text + at - 1);
    const uint64_t changes = Body.Changes();
    receiver.take(receiver.object, name, value);
    if (Body.Changes() != changes || Body.WindowBegin() != text + at) return false;
    const uint64_t rest = ~((bits.close << 1) - 1);  // the bits past the closing quote
    names &= rest;
    quotes &= rest;
  }
}

void TTextParser::ParseAttributes(platform::TMemoryStream& Body) {
  Split(Body, {this, [](void* parser, const std::string& name, const std::string& value) {
                 static_cast<TTextParser*>(parser)->OnAttribute(name, value);
               }});
}

void TTextParser::Split(platform::TMemoryStream& Body, Receiver receiver) {
  Body.Rewind();
  size_t at = 0;
  if (Positions)
    SplitText<true>(Body, receiver, at);
  else if (Body.TMemoryStream::Size() > 64 || !SplitShortText(Body, receiver, at))
    SplitText<false>(Body, receiver, at);
  Body.SeekToEnd();
}

// Any text, classified into words in the parser's own buffers; a pair may
// reach across words. Observing, each pair's place is noted before it is
// handed over, and what is left unreported at the end after.
template <bool kObserve>
void TTextParser::SplitText(platform::TMemoryStream& Body, Receiver receiver, size_t at) {
  if constexpr (kObserve) {
    Positions->rest = {};
    Positions->restName.clear();
  }
  Body.SetPosition(static_cast<int64_t>(at));
  size_t size =
      ClassifyText(Body.Memory(), static_cast<size_t>(Body.Size()), nameBits_, quoteBits_);
  while (at < size) {
    size_t nameStart, nameEnd, open, close;
    const PairBits bits = FindPair(BitsFrom(nameBits_, at), BitsFrom(quoteBits_, at));
    if (bits.close) {
      nameStart = at + BitIndex(bits.first);
      nameEnd = at + BitIndex(bits.afterName);
      open = at + BitIndex(bits.open);
      close = at + BitIndex(bits.close);
    } else {
      // The pair reaches past these 64 bits, or the text ends first.
      nameStart = NextBit(nameBits_, at, true);
      nameEnd = NextBit(nameBits_, nameStart, false);
      open = nameEnd < size ? NextBit(quoteBits_, nameEnd + 1, true) : size;
      close = open < size ? NextBit(quoteBits_, open + 1, true) : size;
    }
    // A name that runs to the end, a value that never opens, or one whose
    // closing quote never comes: the pair is not reported.
    if (nameEnd >= size || open >= size || close >= size) {
      if constexpr (kObserve) {
        if (nameStart < size) {
          const char* text = reinterpret_cast<const char*>(Body.Memory());
          TTextPositions& positions = *Positions;
          positions.rest.name = positions.OffsetInText(nameStart);
          if (nameEnd < size) positions.rest.nameEnd = positions.OffsetInText(nameEnd);
          if (open < size) positions.rest.open = positions.OffsetInText(open);
          positions.restName.assign(text + nameStart, std::min(nameEnd, size) - nameStart);
        }
      }
      break;
    }
    at = close + 1;
    const uint8_t* text = Body.Memory();
    Body.Consume(text + at);  // read up to the closing quote

    const std::string& name = names_.Hold(text + nameStart, text + nameEnd);
    const std::string& value = values_.Hold(text + open + 1, text + close);
    if constexpr (kObserve) {
      const TTextPositions& positions = *Positions;
      Positions->pair = {positions.OffsetInText(nameStart), positions.OffsetInText(nameEnd),
                         positions.OffsetInText(open), positions.OffsetInText(close)};
    }
    const uint64_t changes = Body.Changes();
    receiver.take(receiver.object, name, value);
    // The handler could in principle have touched Body: go on from where
    // the pair ended, in whatever Body now holds.
    if (Body.Changes() != changes || Body.WindowBegin() != Body.Memory() + at) {
      Body.SetPosition(static_cast<int64_t>(at));
      size = ClassifyText(Body.Memory(), static_cast<size_t>(Body.Size()), nameBits_, quoteBits_);
    }
  }
}
