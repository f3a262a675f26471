#include "uTextParser.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstdint>
#include <cstring>

#include "platform/ByteBlocks.h"
#include "uTextParserBytes.h"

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

using namespace textparser;

namespace {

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
