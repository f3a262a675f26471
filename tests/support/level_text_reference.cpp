/*
 * Holds a byte-at-a-time reading of the level text format and the harness that sets it beside the
 * game's TTextParser. ReadReferenceElement skips to '<', takes the tag up to '>', then takes the
 * text up to the next tag, which it consumes. ReferenceSplit scans that text for name="value"
 * pairs. ReadWithReference and ReadWithParser both record the tag, text, pairs and stream position
 * of each element, so their results compare with ==. NarrowWindowStream feeds either reader
 * through a window of `window` bytes.
 */
#include "level_text_reference.h"

#include <algorithm>

#include "uTextParser.h"

namespace testsupport {

ReferenceElement ReadReferenceElement(platform::TStream& in) {
  ReferenceElement e;
  uint8_t c;
  do {
    // If no '<' comes before the end of the stream, the element comes back empty.
    if (!in.ReadByte(c)) return e;
  } while (c != '<');
  for (;;) {
    if (!in.ReadByte(c)) {
      // A tag that the end of the stream cuts off is discarded, so the element comes back with an
      // empty tag and empty text.
      e.tag.clear();
      return e;
    }
    if (c == '>') break;
    if (c != 0) e.tag.push_back(static_cast<char>(c));
  }
  while (in.ReadByte(c)) {
    // CR becomes a space and LF is dropped, so a CRLF line end counts as one space. NUL bytes are
    // dropped from both the tag and the text.
    if (c == '\r') c = ' ';
    if (c == '\n') continue;
    if (c == '<') {
      // The next tag, whatever its name, is consumed up to its '>' and ends the text.
      while (in.ReadByte(c) && c != '>') {
      }
      break;
    }
    if (c == 0) continue;
    e.text.push_back(static_cast<char>(c));
  }
  return e;
}

TextPairs ReferenceSplit(const std::string& text) {
  auto isName = [](char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_'; };
  enum { kSeekName, kName, kSeekValue, kValue } state = kSeekName;
  TextPairs pairs;
  std::string name, value;
  for (char c : text) {
    switch (state) {
      case kSeekName:
        if (isName(c)) {
          name.assign(1, c);
          state = kName;
        }
        break;
      case kName:
        if (isName(c))
          name.push_back(c);
        else
          state = kSeekValue;  // the byte that ends the name is used up
        break;
      case kSeekValue:
        if (c == '"') {
          value.clear();
          state = kValue;
        }
        break;
      case kValue:
        if (c == '"') {
          // Anything between a name and the opening quote is skipped: 'a b="1"' yields the single
          // pair (a, 1). A value with no closing quote yields no pair.
          pairs.emplace_back(name, value);
          state = kSeekName;
        } else {
          value.push_back(c);
        }
        break;
    }
  }
  return pairs;
}

std::vector<ReadElementRecord> ReadWithReference(platform::TStream& in, size_t limit) {
  std::vector<ReadElementRecord> records;
  do {
    ReferenceElement e = ReadReferenceElement(in);
    // The position is taken after the read. The loop runs at least once, even on an empty stream.
    records.push_back({e.tag, e.text, ReferenceSplit(e.text), in.Position()});
  } while (in.Position() < in.Size() && records.size() < limit);
  return records;
}

namespace {
struct Collector {
  void Add(const std::string& name, const std::string& value) { pairs->emplace_back(name, value); }
  TextPairs* pairs;
};
}  // namespace

std::vector<ReadElementRecord> ReadWithParser(platform::TStream& in, size_t limit, PairsBy by) {
  std::vector<ReadElementRecord> records;
  TTextParser parser(false);
  parser.SetStream(&in);
  platform::TMemoryStream body;
  std::string tag;
  Collector collector;
  // OnAttribute is bound once, and each pass points collector.pairs at the current record so that
  // the pairs land there.
  parser.OnAttribute = {&collector, &Collector::Add};
  do {
    parser.ReadElement(body, tag);
    ReadElementRecord r;
    r.tag = tag;
    r.text = body.DataString();
    r.position = in.Position();
    collector.pairs = &r.pairs;
    if (by == PairsBy::Routine)
      parser.ParseAttributesTo<Collector, &Collector::Add>(body, collector);
    else
      parser.ParseAttributes(body);
    records.push_back(std::move(r));
  } while (!parser.EndOfStream() && records.size() < limit);
  return records;
}

NarrowWindowStream::NarrowWindowStream(std::string bytes, size_t window)
    : bytes_(std::move(bytes)), window_(std::max<size_t>(1, window)) {}

int64_t NarrowWindowStream::Current() const {
  // With no window loaded, start_ is the position. Otherwise the position is the read pointer's
  // offset into bytes_.
  return readPos_ ? static_cast<int64_t>(readPos_ - reinterpret_cast<const uint8_t*>(bytes_.data()))
                  : start_;
}

bool NarrowWindowStream::Refill() {
  start_ = Current();
  readPos_ = readEnd_ = nullptr;
  if (start_ >= Size()) return false;
  const auto* base = reinterpret_cast<const uint8_t*>(bytes_.data());
  readPos_ = base + start_;
  // The window end is capped both at the data's end and at window_ bytes past start_. For example,
  // start 10, window 3 and size 12 expose bytes 10 and 11.
  readEnd_ = base + std::min<int64_t>(Size(), start_ + static_cast<int64_t>(window_));
  return true;
}

int64_t NarrowWindowStream::Seek(int64_t offset, platform::TSeekOrigin origin) {
  const int64_t base = origin == platform::soBeginning ? 0
                       : origin == platform::soCurrent ? Current()
                                                       : Size();
  start_ = std::max<int64_t>(0, base + offset);
  // Seeking drops the window, so the next read refills from start_. Offsets that fall before 0 are
  // clamped to 0.
  readPos_ = readEnd_ = nullptr;
  return start_;
}

int64_t NarrowWindowStream::Write(const void*, int64_t) { return 0; }

}  // namespace testsupport
