#include "uTextParser.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

// The format's rules where the text is cut short:
// - The stream ending inside an opening tag ("<GRA" and nothing more) gives
//   no element: TagName and Body come back empty. A truncated file must not
//   create an object out of half a tag.
// - The stream ending inside the text or inside the closing tag ends the
//   element there: it counts, with the text read so far.
// - A name that runs to the end of the text, or a value whose closing quote
//   never comes, is not reported: a pair exists only once its closing quote
//   has been read.
//
// The rules are those of a reader taking one byte at a time, but the bytes
// are looked at sixteen at a time: every phase of the reading ends at the
// first byte of some class (a "<", a quote, a byte that is no name
// character), and a block comparison finds it in a few instructions where a
// loop would take a branch per byte. A build without SSE2 takes the plain
// loops, by the same rules.

namespace {

constexpr uint8_t kOpen = '<';
constexpr uint8_t kClose = '>';
constexpr uint8_t kQuote = '"';
constexpr uint8_t kCarriageReturn = 13;
constexpr uint8_t kLineFeed = 10;
constexpr uint8_t kZero = 0;

constexpr auto kNameChar = [] {
  std::array<bool, 256> name{};
  for (int c = 'A'; c <= 'Z'; ++c) name[c] = name[c - 'A' + 'a'] = true;
  name['_'] = true;
  return name;
}();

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

// Byte classes, each as a test on one byte and on a block of sixteen (a
// mask with 0xFF in the bytes of the class).
struct IsByte {
  uint8_t byte;
  bool operator()(uint8_t c) const { return c == byte; }
#if defined(__SSE2__)
  __m128i operator()(__m128i block) const { return _mm_cmpeq_epi8(block, _mm_set1_epi8(static_cast<char>(byte))); }
#endif
};

struct IsNameChar {
  bool operator()(uint8_t c) const { return kNameChar[c]; }
#if defined(__SSE2__)
  // A letter is a byte whose lower-case form lies in 'a'..'z': one
  // unsigned range test, done as a signed one on bytes moved by 0x80.
  __m128i operator()(__m128i block) const {
    const __m128i lower = _mm_or_si128(block, _mm_set1_epi8(0x20));
    const __m128i shifted = _mm_xor_si128(_mm_sub_epi8(lower, _mm_set1_epi8('a')), _mm_set1_epi8(-128));
    const __m128i letter = _mm_cmplt_epi8(shifted, _mm_set1_epi8(static_cast<char>(26 - 128)));
    return _mm_or_si128(letter, _mm_cmpeq_epi8(block, _mm_set1_epi8('_')));
  }
#endif
};

// The first byte of [from, end) that passes `test`, or `end`. Every byte of
// [lowest, end) may be read: near the end, the last sixteen of them are
// loaded and the bits before `from` dropped, so short buffers are searched
// by blocks too.
template <class Test>
inline const uint8_t* FindFirst(const uint8_t* from, const uint8_t* end, const uint8_t* lowest, Test test) {
#if defined(__SSE2__)
  for (; end - from >= 16; from += 16) {
    const __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i*>(from));
    if (const unsigned hits = static_cast<unsigned>(_mm_movemask_epi8(test(block)))) return from + __builtin_ctz(hits);
  }
  if (from < end && end - lowest >= 16) {
    const __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i*>(end - 16));
    const unsigned hits = static_cast<unsigned>(_mm_movemask_epi8(test(block))) >> (16 - (end - from));
    return hits ? from + __builtin_ctz(hits) : end;
  }
#else
  (void)lowest;
#endif
  for (; from < end; ++from)
    if (test(*from)) return from;
  return end;
}

// The element text as bits, one per byte and 64 to a word: which bytes are
// name characters, which are quotes. Bits past the end are clear. Returns
// the size of the text.
size_t ClassifyText(const uint8_t* text, size_t size, std::vector<uint64_t>& names, std::vector<uint64_t>& quotes) {
  const size_t words = (size + 63) / 64;
  names.resize(words + 1);  // a clear word at the end stops every search
  quotes.resize(words + 1);
  names[words] = quotes[words] = 0;
  for (size_t w = 0; w < words; ++w) {
    const uint8_t* chunk = text + w * 64;
    uint8_t padded[64];
    if (size - w * 64 < 64) {
      // Zero bytes are neither name characters nor quotes.
      std::memset(padded, 0, sizeof padded);
      std::memcpy(padded, chunk, size - w * 64);
      chunk = padded;
    }
    uint64_t name = 0, quote = 0;
#if defined(__SSE2__)
    for (int k = 0; k < 4; ++k) {
      const __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i*>(chunk + 16 * k));
      name |= static_cast<uint64_t>(static_cast<uint16_t>(_mm_movemask_epi8(IsNameChar{}(block)))) << (16 * k);
      quote |= static_cast<uint64_t>(static_cast<uint16_t>(_mm_movemask_epi8(IsByte{kQuote}(block)))) << (16 * k);
    }
#else
    for (int k = 0; k < 64; ++k) {
      name |= static_cast<uint64_t>(kNameChar[chunk[k]]) << k;
      quote |= static_cast<uint64_t>(chunk[k] == kQuote) << k;
    }
#endif
    names[w] = name;
    quotes[w] = quote;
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
  return w * 64 + static_cast<size_t>(__builtin_ctzll(word));
}

// The 64 bits from index `from` on (bit 0 is `from`), for `from` within
// the text.
inline uint64_t BitsFrom(const std::vector<uint64_t>& bits, size_t from) {
  const size_t w = from / 64, shift = from % 64;
  const uint64_t low = bits[w] >> shift;
  return shift ? low | bits[w + 1] << (64 - shift) : low;
}

// Makes `to` hold the bytes [from, end). Pairs come in the same order from
// element to element, so a text of the length it already has is the
// common case: it is overwritten in place, without the general assign.
inline void SetText(std::string& to, const uint8_t* from, const uint8_t* end) {
  const size_t n = static_cast<size_t>(end - from);
  if (n != to.size()) {
    to.assign(reinterpret_cast<const char*>(from), n);
    return;
  }
  char* out = to.data();
  if (n >= 8 && n <= 16) {
    std::memcpy(out, from, 8);  // two overlapping words cover 8 to 16 bytes
    std::memcpy(out + n - 8, from + n - 8, 8);
  } else if (n >= 4 && n < 8) {
    std::memcpy(out, from, 4);
    std::memcpy(out + n - 4, from + n - 4, 4);
  } else {
    std::memcpy(out, from, n);
  }
}

// Appends bytes to a string, zero bytes left out.
void AppendWithoutZeros(std::string& to, const uint8_t* from, const uint8_t* end) {
  const size_t before = to.size();
  to.append(reinterpret_cast<const char*>(from), static_cast<size_t>(end - from));
  if (FindFirst(from, end, from, IsByte{kZero}) != end) {
    to.erase(std::remove(to.begin() + static_cast<std::ptrdiff_t>(before), to.end(), '\0'), to.end());
  }
}

// Reads up to and including the next `stop` byte; false when the stream
// ends first.
bool SkipPast(platform::TStream& in, uint8_t stop) {
  while (in.FillWindow()) {
    const uint8_t* p = in.WindowBegin();
    const uint8_t* end = in.WindowEnd();
    const uint8_t* at = FindFirst(p, end, p, IsByte{stop});
    if (at != end) {
      in.Consume(at + 1);
      return true;
    }
    in.Consume(end);
  }
  return false;
}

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
  if (Stream->WindowBegin() < Stream->WindowEnd()) return false;  // a byte is there to read
  return Stream->Position() >= Stream->Size();
}

#if defined(__SSE2__) && defined(__SIZEOF_INT128__)
namespace {

using Bits128 = unsigned __int128;

// The bits above bit i (i < 128).
inline Bits128 Above(unsigned i) { return ~((Bits128{2} << i) - 1); }
inline unsigned LowestBit(Bits128 bits) {
  const auto low = static_cast<uint64_t>(bits);
  return low ? static_cast<unsigned>(__builtin_ctzll(low))
             : 64 + static_cast<unsigned>(__builtin_ctzll(static_cast<uint64_t>(bits >> 64)));
}
inline uint16_t Hits(__m128i block, uint8_t byte) {
  return static_cast<uint16_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(block, _mm_set1_epi8(static_cast<char>(byte)))));
}

// Sixteen bytes of element text as they are stored: a carriage return
// becomes a space.
inline void StoreText16(const uint8_t* from, uint8_t* to) {
  const __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i*>(from));
  const __m128i isCr = _mm_cmpeq_epi8(block, _mm_set1_epi8(static_cast<char>(kCarriageReturn)));
  _mm_storeu_si128(reinterpret_cast<__m128i*>(to),
                   _mm_or_si128(_mm_andnot_si128(isCr, block), _mm_and_si128(isCr, _mm_set1_epi8(' '))));
}

}  // namespace

// The usual element, a few lines long, read whole out of the stream's
// window: its 128 bytes are classified once ("<", ">", the bytes left out
// of the text), its four boundaries found with bit operations, and the
// text copied between the bytes left out. Nothing is read when the element
// does not lie within those bytes (false).
bool TTextParser::ReadElementAtOnce(platform::TMemoryStream& Body, std::string& TagName) {
  constexpr unsigned kSpan = 128;
  const uint8_t* p = Stream->WindowBegin();
  // The copy stores whole blocks of sixteen and may look that far past
  // the span.
  if (Stream->WindowEnd() - p < static_cast<std::ptrdiff_t>(kSpan + 16)) return false;
  Bits128 opens = 0, closes = 0, zeros = 0, leftOut = 0;
  for (unsigned k = 0; k < kSpan / 16; ++k) {
    const __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 16 * k));
    opens |= Bits128{Hits(block, kOpen)} << (16 * k);
    closes |= Bits128{Hits(block, kClose)} << (16 * k);
    const uint16_t zero = Hits(block, kZero);
    zeros |= Bits128{zero} << (16 * k);
    leftOut |= Bits128{static_cast<uint16_t>(zero | Hits(block, kLineFeed))} << (16 * k);
  }
  if (!opens) return false;
  const unsigned tagStart = LowestBit(opens);  // the "<" of the opening tag
  const Bits128 tagEnds = closes & Above(tagStart);
  if (!tagEnds) return false;
  const unsigned tagEnd = LowestBit(tagEnds);
  const Bits128 textEnds = opens & Above(tagEnd);
  if (!textEnds) return false;
  const unsigned textEnd = LowestBit(textEnds);
  const Bits128 closingEnds = closes & Above(textEnd);
  if (!closingEnds) return false;
  const unsigned closingEnd = LowestBit(closingEnds);

  if (zeros & Above(tagStart) & ~Above(tagEnd - 1)) {
    AppendWithoutZeros(TagName, p + tagStart + 1, p + tagEnd);
  } else {
    TagName.assign(reinterpret_cast<const char*>(p) + tagStart + 1, tagEnd - tagStart - 1);
  }

  const size_t need = textEnd - tagEnd + 16;
  if (text_.size() < need) text_.resize(std::max<size_t>(need, 256));
  uint8_t* out = text_.data();
  unsigned from = tagEnd + 1;
  // Copies the text [from, to) and moves on past `to`.
  auto copyUpTo = [&](unsigned to) {
    const unsigned n = to - from;
    StoreText16(p + from, out);
    for (unsigned k = 16; k < n; k += 16) StoreText16(p + from + k, out + k);
    out += n;
    from = to + 1;
  };
  const Bits128 cuts = leftOut & Above(tagEnd) & ~Above(textEnd - 1);
  for (unsigned half = 0; half < 2; ++half) {
    for (auto word = static_cast<uint64_t>(cuts >> (64 * half)); word; word &= word - 1) {
      copyUpTo(64 * half + static_cast<unsigned>(__builtin_ctzll(word)));
    }
  }
  copyUpTo(textEnd);
  Body.Write(text_.data(), out - text_.data());
  Stream->Consume(p + closingEnd + 1);
  return true;
}
#else
bool TTextParser::ReadElementAtOnce(platform::TMemoryStream&, std::string&) { return false; }
#endif

void TTextParser::ReadElement(platform::TMemoryStream& Body, std::string& TagName) {
  Body.Clear();
  TagName.clear();
  if (!Stream) return;
  if (ReadElementAtOnce(Body, TagName)) return;
  platform::TStream& in = *Stream;

  // Outside: everything up to the opening "<" is skipped.
  if (!SkipPast(in, kOpen)) return;

  // Opening tag: its bytes as they are, zero bytes left out.
  for (;;) {
    if (!in.FillWindow()) {
      TagName.clear();  // a cut-off opening tag is no element
      return;
    }
    const uint8_t* p = in.WindowBegin();
    const uint8_t* end = in.WindowEnd();
    const uint8_t* close = FindFirst(p, end, p, IsByte{kClose});
    AppendWithoutZeros(TagName, p, close);
    if (close != end) {
      in.Consume(close + 1);
      break;
    }
    in.Consume(end);
  }

  // Text, up to the "<" of the next tag: gathered in our own buffer and
  // handed to Body in one write. The closing tag, whatever it says, is read
  // and thrown away.
  size_t used = 0;
  bool closed = false;
  while (!closed && in.FillWindow()) {
    const uint8_t* p = in.WindowBegin();
    const uint8_t* end = in.WindowEnd();
    while (p < end) {
      if (text_.size() - used < 16) text_.resize(std::max<size_t>(256, text_.size() * 2));
      uint8_t* out = text_.data() + used;
#if defined(__SSE2__)
      if (end - p >= 16) {
        // The block is stored with its carriage returns turned into spaces;
        // the output then moves on up to the first byte that is left out
        // (a line feed, a zero byte) or ends the text (a "<").
        __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
        const __m128i isCr = _mm_cmpeq_epi8(block, _mm_set1_epi8(static_cast<char>(kCarriageReturn)));
        const __m128i stops = _mm_or_si128(
            _mm_or_si128(_mm_cmpeq_epi8(block, _mm_set1_epi8(static_cast<char>(kLineFeed))),
                         _mm_cmpeq_epi8(block, _mm_setzero_si128())),
            _mm_cmpeq_epi8(block, _mm_set1_epi8(static_cast<char>(kOpen))));
        block = _mm_or_si128(_mm_andnot_si128(isCr, block), _mm_and_si128(isCr, _mm_set1_epi8(' ')));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out), block);
        const unsigned stop = static_cast<unsigned>(_mm_movemask_epi8(stops));
        if (stop == 0) {
          p += 16;
          used += 16;
          continue;
        }
        const unsigned kept = static_cast<unsigned>(__builtin_ctz(stop));
        p += kept;
        used += kept;
        if (*p++ == kOpen) {
          closed = true;
          break;
        }
        continue;
      }
#endif
      const uint8_t c = *p++;
      if (c == kOpen) {
        closed = true;
        break;
      }
      *out = kTextByte[c];
      used += kKeepInText[c];
    }
    in.Consume(p);
  }
  if (closed) SkipPast(in, kClose);
  Body.Write(text_.data(), static_cast<int64_t>(used));
}

// The four states of the split - seeking a name, the name, seeking the
// value, the value - each end at the first byte of a class: a name
// character, a byte that is none, a quote. So the text is classified once,
// into one bit per byte for name characters and one for quotes, and a pair
// is found with a few operations on the 64 bits from where it may start,
// which wait on no memory and take no branch on the text.
void TTextParser::ParseAttributes(platform::TMemoryStream& Body) {
  Body.SetPosition(0);
  size_t size = ClassifyText(Body.Memory(), static_cast<size_t>(Body.Size()), nameBits_, quoteBits_);
  size_t at = 0;
  for (size_t pair = 0; at < size; ++pair) {
    size_t nameStart, nameEnd, open, close;
    const uint64_t names = BitsFrom(nameBits_, at);
    const uint64_t quotes = BitsFrom(quoteBits_, at);
    const uint64_t first = names & (0 - names);             // the first name character
    const uint64_t afterName = (names + first) & ~names;    // the byte after its run
    const uint64_t valueQuotes = quotes & (0 - (afterName << 1));  // quotes past that byte
    const uint64_t closing = valueQuotes & (valueQuotes - 1);
    if (first && afterName && closing) {
      nameStart = at + static_cast<size_t>(__builtin_ctzll(first));
      nameEnd = at + static_cast<size_t>(__builtin_ctzll(afterName));
      open = at + static_cast<size_t>(__builtin_ctzll(valueQuotes));
      close = at + static_cast<size_t>(__builtin_ctzll(closing));
    } else {
      // The pair reaches past these 64 bits, or the text ends first.
      nameStart = NextBit(nameBits_, at, true);
      nameEnd = NextBit(nameBits_, nameStart, false);
      open = nameEnd < size ? NextBit(quoteBits_, nameEnd + 1, true) : size;
      close = open < size ? NextBit(quoteBits_, open + 1, true) : size;
    }
    if (nameEnd >= size) break;  // a name that runs to the end reports nothing
    if (open >= size) break;     // the value never opens
    if (close >= size) break;    // no closing quote: the pair is not reported
    at = close + 1;
    const uint8_t* text = Body.Memory();
    Body.Consume(text + at);  // read up to the closing quote

    Pair& slot = pairs_[std::min(pair, pairs_.size() - 1)];
    SetText(slot.name, text + nameStart, text + nameEnd);
    SetText(slot.value, text + open + 1, text + close);
    const uint64_t changes = Body.Changes();
    OnAttribute(slot.name, slot.value);
    // The handler could in principle have touched Body: go on from where
    // the pair ended, in whatever Body now holds.
    if (Body.Changes() != changes || Body.WindowBegin() != Body.Memory() + at) {
      Body.SetPosition(static_cast<int64_t>(at));
      size = ClassifyText(Body.Memory(), static_cast<size_t>(Body.Size()), nameBits_, quoteBits_);
    }
  }
  Body.Seek(0, platform::soEnd);
}
