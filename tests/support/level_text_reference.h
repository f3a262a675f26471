// The level text rules written the plainest way, one byte per read: the
// yardstick the game's tag parser is compared with, byte for byte, by the
// unit tests and the level fuzz target.
//
//   ReferenceElement  the next element of a stream: its tag name and text,
//                     read as the game's ReadElement must read them.
//   ReferenceSplit    the name/value pairs of an element text, in order.
//   ReadWithParser    the same through TTextParser, with everything it
//   ReadWithReference shows: per element the tag, the text, the pairs and
//                     the stream's position after it, until the stream is at
//                     its end (at least once, at most `limit` elements). The
//                     parser's pairs come through OnAttribute, or straight
//                     to a routine (ParseAttributesTo, the loader's way).
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "platform/Streams.h"

namespace testsupport {

using TextPairs = std::vector<std::pair<std::string, std::string>>;

struct ReferenceElement {
  std::string tag;
  std::string text;
};

ReferenceElement ReadReferenceElement(platform::TStream& in);
TextPairs ReferenceSplit(const std::string& text);

struct ReadElementRecord {
  std::string tag;
  std::string text;
  TextPairs pairs;
  int64_t position = 0;
  friend bool operator==(const ReadElementRecord&, const ReadElementRecord&) = default;
};

std::vector<ReadElementRecord> ReadWithReference(platform::TStream& in, size_t limit);
enum class PairsBy { OnAttribute, Routine };
std::vector<ReadElementRecord> ReadWithParser(platform::TStream& in, size_t limit,
                                              PairsBy by = PairsBy::OnAttribute);

// A memory stream that shows at most `window` bytes at a time, as a file
// stream does at the edges of its buffer, so readers meet every element
// cut at every place.
class NarrowWindowStream : public platform::TStream {
 public:
  NarrowWindowStream(std::string bytes, size_t window);
  int64_t Write(const void* buffer, int64_t count) override;
  int64_t Seek(int64_t offset, platform::TSeekOrigin origin) override;
  int64_t Size() override { return static_cast<int64_t>(bytes_.size()); }

 protected:
  bool Refill() override;

 private:
  int64_t Current() const;
  std::string bytes_;
  size_t window_;
  int64_t start_ = 0;  // stream offset of the window's first byte
};

}  // namespace testsupport
