#include "uTextParser.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstdint>
#include <cstring>

#include "platform/ByteBlocks.h"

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
// character), and a block comparison (platform/ByteBlocks.h) finds it in a
// few instructions where a loop would take a branch per byte.
//
// A parser given a TTextPositions takes the general reading for every
// element and every split, and notes where each part stands as it goes;
// the usual element's reading at once, and the short split, never look at
// it.

namespace {

using platform::TByteBlock;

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
// mask with a bit set for each byte of the class).
struct IsByte {
  uint8_t byte;
  bool operator()(uint8_t c) const { return c == byte; }
  uint32_t operator()(const TByteBlock& block) const { return block.Equal(byte); }
};

struct IsNameChar {
  bool operator()(uint8_t c) const { return kNameChar[c]; }
  uint32_t operator()(const TByteBlock& block) const { return block.Letters() | block.Equal('_'); }
};

// The first byte of [from, end) that passes `test`, or `end`. Every byte of
// [lowest, end) may be read: near the end, the last sixteen of them are
// loaded and the bits before `from` dropped, so short buffers are searched
// by blocks too.
template <class Test>
inline const uint8_t* FindFirst(const uint8_t* from, const uint8_t* end, const uint8_t* lowest,
                                Test test) {
  for (; end - from >= 16; from += 16) {
    if (const uint32_t hits = test(TByteBlock::Load(from))) return from + std::countr_zero(hits);
  }
  if (from < end && end - lowest >= 16) {
    const uint32_t hits = test(TByteBlock::Load(end - 16)) >> (16 - (end - from));
    return hits ? from + std::countr_zero(hits) : end;
  }
  for (; from < end; ++from)
    if (test(*from)) return from;
  return end;
}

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

// Copies n bytes, n below 16, with a few word moves whose ranges overlap
// rather than a loop or a call.
inline void CopyShort(char* out, const uint8_t* from, size_t n) {
  if (n >= 8) {
    std::memcpy(out, from, 8);
    std::memcpy(out + n - 8, from + n - 8, 8);
  } else if (n >= 4) {
    std::memcpy(out, from, 4);
    std::memcpy(out + n - 4, from + n - 4, 4);
  } else if (n > 0) {
    out[0] = static_cast<char>(from[0]);
    out[n / 2] = static_cast<char>(from[n / 2]);
    out[n - 1] = static_cast<char>(from[n - 1]);
  }
}

// Makes `to` hold the bytes [from, end): in place when they fit in what it
// holds now, which for an element's tag is the common case.
inline void SetText(std::string& to, const uint8_t* from, const uint8_t* end) {
  const size_t n = static_cast<size_t>(end - from);
  if (n < 16 && n <= to.size()) {
    CopyShort(to.data(), from, n);
    to.erase(n);
  } else {
    to.assign(reinterpret_cast<const char*>(from), n);
  }
}

// Appends bytes to a string, zero bytes left out.
void AppendWithoutZeros(std::string& to, const uint8_t* from, const uint8_t* end) {
  const size_t before = to.size();
  to.append(reinterpret_cast<const char*>(from), static_cast<size_t>(end - from));
  if (FindFirst(from, end, from, IsByte{kZero}) != end) {
    to.erase(std::remove(to.begin() + static_cast<std::ptrdiff_t>(before), to.end(), '\0'),
             to.end());
  }
}

}  // namespace

// The general reading's bookkeeping of where it is. Without positions every
// step is the stream's own and nothing is noted.
struct TTextParser::Untracked {
  void Begin(platform::TStream&) {}
  void End() {}
  void Mark(int64_t TTextPositions::Element::*, const platform::TStream&, const uint8_t*) {}
  void Dropped(const platform::TStream&, const uint8_t*) {}
  void Consume(platform::TStream& in, const uint8_t* to) { in.Consume(to); }
};

// With positions: the offset of the window's first byte, kept up to date by
// consuming through here, so that any byte of the window has its offset
// without asking the stream; and every line feed consumed is noted.
class TTextParser::Tracked {
 public:
  explicit Tracked(TTextPositions& positions) : positions_(positions) {}
  void Begin(platform::TStream& in) {
    positions_.element = {};
    positions_.dropped_.clear();
    windowAt_ = in.Position();
    positions_.element.start = positions_.element.end = windowAt_;
  }
  void End() { positions_.element.end = windowAt_; }
  void Mark(int64_t TTextPositions::Element::*place, const platform::TStream& in,
            const uint8_t* at) {
    positions_.element.*place = At(in, at);
  }
  // A byte between the tags that the text leaves out.
  void Dropped(const platform::TStream& in, const uint8_t* at) {
    positions_.dropped_.push_back(At(in, at));
  }
  void Consume(platform::TStream& in, const uint8_t* to) {
    const uint8_t* p = in.WindowBegin();
    for (;;) {
      p = FindFirst(p, to, in.WindowBegin(), IsByte{kLineFeed});
      if (p == to) break;
      positions_.NoteLineFeed(At(in, p++));
    }
    windowAt_ += to - in.WindowBegin();
    in.Consume(to);
  }

 private:
  int64_t At(const platform::TStream& in, const uint8_t* at) const {
    return windowAt_ + (at - in.WindowBegin());
  }
  TTextPositions& positions_;
  int64_t windowAt_ = 0;
};

namespace {

// Reads up to and including the next `stop` byte, noting where it stood as
// `place`; false when the stream ends first.
template <class Track>
bool SkipPast(platform::TStream& in, uint8_t stop, Track& track,
              int64_t TTextPositions::Element::*place) {
  while (in.FillWindow()) {
    const uint8_t* p = in.WindowBegin();
    const uint8_t* end = in.WindowEnd();
    const uint8_t* at = FindFirst(p, end, p, IsByte{stop});
    if (at != end) {
      track.Mark(place, in, at);
      track.Consume(in, at + 1);
      return true;
    }
    track.Consume(in, end);
  }
  return false;
}

// Opening tag: its bytes as they are, zero bytes left out, up to and
// including the ">"; false when the stream ends first.
template <class Track>
bool ReadOpeningTag(platform::TStream& in, std::string& tagName, Track& track) {
  for (;;) {
    if (!in.FillWindow()) return false;
    const uint8_t* p = in.WindowBegin();
    const uint8_t* end = in.WindowEnd();
    const uint8_t* close = FindFirst(p, end, p, IsByte{kClose});
    AppendWithoutZeros(tagName, p, close);
    if (close != end) {
      track.Mark(&TTextPositions::Element::tagEnd, in, close);
      track.Consume(in, close + 1);
      return true;
    }
    track.Consume(in, end);
  }
}

// Text, up to and including the "<" of the next tag (`closed`), or to the
// end of the stream: stored into `text` from its start with carriage
// returns made spaces and line feeds and zero bytes left out. Returns how
// many bytes of `text` it holds.
template <class Track>
size_t ReadText(platform::TStream& in, Track& track, std::vector<uint8_t>& text, bool& closed) {
  using Element = TTextPositions::Element;
  size_t used = 0;
  closed = false;
  while (!closed && in.FillWindow()) {
    const uint8_t* p = in.WindowBegin();
    const uint8_t* end = in.WindowEnd();
    while (p < end) {
      if (text.size() - used < 16) text.resize(std::max<size_t>(256, text.size() * 2));
      uint8_t* out = text.data() + used;
      if (end - p >= 16) {
        // The block is stored with its carriage returns turned into spaces;
        // the output then moves on up to the first byte that is left out
        // (a line feed, a zero byte) or ends the text (a "<").
        const TByteBlock block = TByteBlock::Load(p);
        const uint32_t stop = block.Equal(kLineFeed) | block.Equal(kZero) | block.Equal(kOpen);
        block.StoreReplacing(out, kCarriageReturn, ' ');
        if (stop == 0) {
          p += 16;
          used += 16;
          continue;
        }
        const unsigned kept = static_cast<unsigned>(std::countr_zero(stop));
        p += kept;
        used += kept;
        if (*p == kOpen) {
          track.Mark(&Element::textEnd, in, p++);
          closed = true;
          break;
        }
        track.Dropped(in, p++);
        continue;
      }
      const uint8_t c = *p;
      if (c == kOpen) {
        track.Mark(&Element::textEnd, in, p++);
        closed = true;
        break;
      }
      if (!kKeepInText[c]) track.Dropped(in, p);
      ++p;
      *out = kTextByte[c];
      used += kKeepInText[c];
    }
    track.Consume(in, p);
  }
  return used;
}

}  // namespace

TTextPositions::Place TTextPositions::PlaceOf(int64_t offset) const {
  const auto line = std::upper_bound(lineStarts_.begin(), lineStarts_.end(), offset) - 1;
  return {static_cast<int>(line - lineStarts_.begin()) + 1, static_cast<int>(offset - *line) + 1};
}

// Byte `index` of the text is the index-th byte after the opening tag that
// the text kept; the left-out bytes before it are those whose offset, less
// the left-out bytes before them, lies at or before it. That count grows
// with the index, so it is found by halving.
int64_t TTextPositions::OffsetInText(size_t index) const {
  const int64_t kept = element.tagEnd + 1 + static_cast<int64_t>(index);
  size_t below = 0, above = dropped_.size();
  while (below < above) {
    const size_t middle = (below + above) / 2;
    if (dropped_[middle] - static_cast<int64_t>(middle) <= kept)
      below = middle + 1;
    else
      above = middle;
  }
  return kept + static_cast<int64_t>(below);
}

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

namespace {

// One bit for each byte of a span of 128, in two words.
struct SpanBits {
  uint64_t low = 0, high = 0;
};

// Sixteen bytes of element text as they are stored: a carriage return
// becomes a space.
inline void StoreText16(const uint8_t* from, uint8_t* to) {
  TByteBlock::Load(from).StoreReplacing(to, kCarriageReturn, ' ');
}

}  // namespace

// The usual element, a few lines long, read whole out of the stream's
// window: its bytes are classified once, sixteen at a time (angle
// brackets, line feeds), its four boundaries found with bit operations, and
// the text copied straight into Body between the line feeds, sixteen bytes
// at a time. Nothing is read when the element does not end within the next
// 128 bytes, or when its bytes hold a zero byte, which the general reading
// drops where the rules say (false).
[[gnu::always_inline]] inline bool TTextParser::ReadElementAtOnce(platform::TMemoryStream& Body,
                                                                  std::string& TagName) {
  constexpr unsigned kSpan = 128;
  const uint8_t* p = Stream->WindowBegin();
  // The copy loads whole blocks of sixteen and may look that far past the
  // span.
  if (Stream->WindowEnd() - p < static_cast<std::ptrdiff_t>(kSpan + 16)) return false;
  // "<" and ">" differ in one bit: one test finds both. Blocks are
  // classified up to the one that holds the fourth angle bracket.
  SpanBits angles, lineFeeds;
  TByteBlock least = TByteBlock::Filled(0xFF);
  const auto classify = [&](unsigned k, uint64_t& anglesWord, uint64_t& lineFeedsWord) {
    const TByteBlock block = TByteBlock::Load(p + 16 * k);
    least = TByteBlock::Min(least, block);
    const unsigned shift = 16 * (k % 4);
    anglesWord |= static_cast<uint64_t>(block.EqualIgnoring(kOpen ^ kClose, kClose)) << shift;
    lineFeedsWord |= static_cast<uint64_t>(block.Equal(kLineFeed)) << shift;
  };
  for (unsigned k = 0; k < 4; ++k) classify(k, angles.low, lineFeeds.low);
  // How many of the four lie in the first 64 bytes: each step drops the
  // lowest bracket.
  const uint64_t after1 = angles.low & (angles.low - 1), after2 = after1 & (after1 - 1),
                 after3 = after2 & (after2 - 1);
  const unsigned inLow = (angles.low != 0) + (after1 != 0) + (after2 != 0) + (after3 != 0);
  if (inLow < 4) {
    for (unsigned k = 4;; ++k) {
      if (k == kSpan / 16) return false;
      classify(k, angles.high, lineFeeds.high);
      uint64_t rest = angles.high;  // enough brackets here when 3 - inLow of them leave some
      for (unsigned i = inLow; i < 3; ++i) rest &= rest - 1;
      if (rest) break;
    }
  }
  if (least.Equal(kZero)) return false;
  // The usual element's first four angle brackets are its four boundaries:
  // "<" and ">" of the opening tag, "<" and ">" of the closing one. Any
  // other order (a ">" before the element or in its text, a "<" in a tag)
  // is left to the general reading.
  unsigned bounds[4];
  for (unsigned& bound : bounds) {
    if (angles.low) {
      bound = static_cast<unsigned>(std::countr_zero(angles.low));
      angles.low &= angles.low - 1;
    } else if (angles.high) {
      bound = 64 + static_cast<unsigned>(std::countr_zero(angles.high));
      angles.high &= angles.high - 1;
    } else {
      return false;
    }
  }
  const unsigned tagStart = bounds[0], tagEnd = bounds[1], textEnd = bounds[2],
                 closingEnd = bounds[3];
  if ((p[tagStart] ^ kOpen) | (p[tagEnd] ^ kClose) | (p[textEnd] ^ kOpen) |
      (p[closingEnd] ^ kClose))
    return false;

  SetText(TagName, p + tagStart + 1, p + tagEnd);
  // The text is shorter than the stretch it comes from; the block stores
  // reach at most fifteen bytes past it, into the buffer's slack.
  static_assert(platform::TMemoryStream::kSlack >= 16);
  uint8_t* const text = Body.Rewrite(textEnd - tagEnd);
  uint8_t* out = text;
  unsigned from = tagEnd + 1;
  // Copies the text [from, to) and moves on past `to`.
  auto copyUpTo = [&](unsigned to) {
    const unsigned n = to - from;
    StoreText16(p + from, out);
    for (unsigned k = 16; k < n; k += 16) StoreText16(p + from + k, out + k);
    out += n;
    from = to + 1;
  };
  // The line feeds of the text, between the two tags.
  const auto below = [](unsigned i) { return i >= 64 ? ~uint64_t{0} : (uint64_t{1} << i) - 1; };
  const uint64_t inTextLow = ~below(tagEnd + 1) & below(textEnd);
  const uint64_t inTextHigh =
      tagEnd + 1 >= 64 ? ~below(tagEnd + 1 - 64) & below(textEnd - 64) : below(textEnd - 64);
  for (uint64_t cuts = lineFeeds.low & inTextLow; cuts; cuts &= cuts - 1)
    copyUpTo(static_cast<unsigned>(std::countr_zero(cuts)));
  if (textEnd > 64) {
    for (uint64_t cuts = lineFeeds.high & inTextHigh; cuts; cuts &= cuts - 1)
      copyUpTo(64 + static_cast<unsigned>(std::countr_zero(cuts)));
  }
  copyUpTo(textEnd);
  Body.Rewritten(static_cast<size_t>(out - text));
  Stream->Consume(p + closingEnd + 1);
  return true;
}

void TTextParser::ReadElement(platform::TMemoryStream& Body, std::string& TagName) {
  if (Positions) return ReadElementByBlocks(Body, TagName, Tracked(*Positions));
  if (Stream && ReadElementAtOnce(Body, TagName)) return;
  ReadElementByBlocks(Body, TagName, Untracked());
}

// Any element, wherever the window ends: each phase of the reading goes on
// up to the first byte that ends it, found sixteen bytes at a time.
template <class Track>
void TTextParser::ReadElementByBlocks(platform::TMemoryStream& Body, std::string& TagName,
                                      Track track) {
  Body.Clear();
  TagName.clear();
  if (!Stream) {
    if (Positions) *Positions = TTextPositions();
    return;
  }
  platform::TStream& in = *Stream;
  track.Begin(in);
  using Element = TTextPositions::Element;

  // Outside: everything up to the opening "<" is skipped.
  if (!SkipPast(in, kOpen, track, &Element::open)) return track.End();

  if (!ReadOpeningTag(in, TagName, track)) {
    TagName.clear();  // a cut-off opening tag is no element
    return track.End();
  }
  // The text is gathered in our own buffer and handed to Body in one
  // write. The closing tag, whatever it says, is read and thrown away.
  bool closed = false;
  const size_t used = ReadText(in, track, text_, closed);
  if (closed) SkipPast(in, kClose, track, &Element::closeEnd);
  Body.Write(text_.data(), static_cast<int64_t>(used));
  track.End();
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
