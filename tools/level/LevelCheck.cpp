#include "LevelCheck.h"

#include <algorithm>
#include <cstdio>
#include <exception>

#include "platform/Streams.h"
#include "uGameManager.h"
#include "uGameObject.h"
#include "uMain.h"
#include "uTextParser.h"
#include "uUtils.h"

namespace leveltools {

// ---------------------------------------------------------------- world

TLevelWorld::TLevelWorld() : form_(std::make_unique<TmainForm>()), previous_(mainForm) {
  // The splash panel would cover the world; nothing here runs the timer
  // that hides it.
  form_->panel.Visible = false;
  mainForm = form_.get();
}

TLevelWorld::~TLevelWorld() { mainForm = previous_; }

// ---------------------------------------------------------------- words

namespace {

// The writer's spelling of the keys, for suggestions.
const std::vector<std::string> kKeySpellings = {"PosX", "PosY", "Type", "Roll"};

std::vector<std::string> KindWords() {
  return {std::begin(kLevelKindWords), std::end(kLevelKindWords)};
}

int KindIndex(const std::string& upper) {
  for (size_t i = 0; i < std::size(kLevelKindWords); ++i)
    if (upper == kLevelKindWords[i]) return static_cast<int>(i);
  return -1;
}

}  // namespace

std::string NearestWord(const std::string& word, const std::vector<std::string>& candidates) {
  const std::string w = UpperCaseAscii(word);
  if (w.empty() || w.size() > 40) return {};
  std::string best;
  size_t bestDistance = 3;
  for (const std::string& candidate : candidates) {
    const std::string c = UpperCaseAscii(candidate);
    // Edit distance with adjacent swaps counted as one edit.
    std::vector<std::vector<size_t>> d(w.size() + 1, std::vector<size_t>(c.size() + 1));
    for (size_t i = 0; i <= w.size(); ++i) d[i][0] = i;
    for (size_t j = 0; j <= c.size(); ++j) d[0][j] = j;
    for (size_t i = 1; i <= w.size(); ++i)
      for (size_t j = 1; j <= c.size(); ++j) {
        d[i][j] =
            std::min({d[i - 1][j] + 1, d[i][j - 1] + 1, d[i - 1][j - 1] + (w[i - 1] != c[j - 1])});
        if (i > 1 && j > 1 && w[i - 1] == c[j - 2] && w[i - 2] == c[j - 1])
          d[i][j] = std::min(d[i][j], d[i - 2][j - 2] + 1);
      }
    const size_t distance = d[w.size()][c.size()];
    // A short word is a near miss at one edit only.
    const size_t allowed = std::min<size_t>(2, std::max<size_t>(1, c.size() / 3));
    if (distance <= allowed && distance < bestDistance) {
      bestDistance = distance;
      best = candidate;
    }
  }
  return best;
}

// ---------------------------------------------------------------- positions

namespace {

bool IsNameChar(uint8_t c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_'; }
bool IsBlank(uint8_t c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == 0; }

// Bytes shown in a message: printable ASCII as it is, the rest escaped.
std::string Shown(const std::string& text, size_t limit = 40) {
  std::string out;
  for (size_t i = 0; i < text.size(); ++i) {
    if (i == limit) {
      out += "...";
      break;
    }
    const auto c = static_cast<uint8_t>(text[i]);
    if (c == '\r')
      out += "\\r";
    else if (c == '\n')
      out += "\\n";
    else if (c == '\t')
      out += "\\t";
    else if (c < 32 || c >= 127) {
      char hex[8];
      std::snprintf(hex, sizeof hex, "\\x%02X", c);
      out += hex;
    } else {
      out += static_cast<char>(c);
    }
  }
  return out;
}

// Line and column of byte offsets in one file. The lines are found on the
// first question: a clean level never asks.
class TLineMap {
 public:
  explicit TLineMap(const std::string& bytes) : bytes_(bytes) {}
  void At(size_t offset, int& line, int& column) const {
    if (starts_.empty()) {
      starts_.push_back(0);
      for (size_t i = 0; i < bytes_.size(); ++i)
        if (bytes_[i] == '\n') starts_.push_back(i + 1);
    }
    auto it = std::upper_bound(starts_.begin(), starts_.end(), offset) - 1;
    line = static_cast<int>(it - starts_.begin()) + 1;
    column = static_cast<int>(offset - *it) + 1;
  }
  int Line(size_t offset) const {
    int line, column;
    At(offset, line, column);
    return line;
  }

 private:
  const std::string& bytes_;
  mutable std::vector<size_t> starts_;
};

// The byte of the file that became byte `index` of an element's text: the
// text keeps every byte of the file between the tags except line feeds and
// zero bytes.
size_t FileOffsetOfText(const std::string& bytes, size_t textStart, size_t index) {
  size_t offset = textStart;
  for (;; ++offset) {
    if (offset >= bytes.size()) return bytes.size();
    const char c = bytes[offset];
    if (c == '\n' || c == 0) continue;
    if (index == 0) return offset;
    --index;
  }
}

}  // namespace

// ---------------------------------------------------------------- kinds

struct TLevelChecker::TKind {
  int index = -1;  // in kLevelKindWords; -1 for a tag that names no kind
  std::unique_ptr<TGameObject> prototype;
  std::string pictureError;  // why the kind's picture cannot be read
  // The prototype as built, restored before every element.
  float x = 0, y = 0, z = 0, roll = 0;
  int32_t typeNumber = 0;
};

TLevelChecker::TLevelChecker() = default;
TLevelChecker::~TLevelChecker() = default;

TLevelChecker::TKind& TLevelChecker::KindFor(const std::string& upperTag) {
  auto it = kinds_.find(upperTag);
  if (it != kinds_.end()) return *it->second;
  auto kind = std::make_unique<TKind>();
  kind->index = KindIndex(upperTag);
  if (kind->index >= 0) {
    try {
      kind->prototype.reset(NewLevelObject(upperTag));
      kind->prototype->SetVisible(false);  // a probe, never drawn
      kind->x = kind->prototype->X();
      kind->y = kind->prototype->Y();
      kind->z = kind->prototype->Z();
      kind->roll = kind->prototype->RollAngle();
      kind->typeNumber = kind->prototype->TypeNumber;
    } catch (const std::exception& error) {
      kind->pictureError = error.what();
    }
  }
  return *kinds_.emplace(upperTag, std::move(kind)).first->second;
}

TGameObject* TLevelChecker::AnyPrototype() {
  for (const char* word : kLevelKindWords)
    if (TKind& kind = KindFor(word); kind.prototype) return kind.prototype.get();
  return nullptr;
}

// ---------------------------------------------------------------- the check

namespace {

// Gathers the messages of one file.
struct TReport {
  const std::string& bytes;
  const TLineMap& lines;
  TCheckResult& result;

  void Add(size_t offset, TSeverity severity, std::string text) {
    TMessage message;
    lines.At(offset, message.line, message.column);
    message.severity = severity;
    message.text = std::move(text);
    if (severity == TSeverity::Error) ++result.errors;
    if (severity == TSeverity::Warning) ++result.warnings;
    result.messages.push_back(std::move(message));
  }
};

void CheckOutsideText(TReport& report, size_t from, size_t to) {
  for (size_t i = from; i < to; ++i) {
    if (IsBlank(static_cast<uint8_t>(report.bytes[i]))) continue;
    size_t end = i;
    while (end < to && report.bytes[end] != '\n' && report.bytes[end] != '\r') ++end;
    report.Add(
        i, TSeverity::Warning,
        "text outside elements is ignored: '" + Shown(report.bytes.substr(i, end - i)) + "'");
    return;
  }
}

std::string UnknownKindText(const std::string& tag) {
  if (tag.empty()) return "the empty tag '<>' names no kind: the element is skipped";
  if (tag[0] == '/')
    return "the closing tag '<" + Shown(tag) +
           ">' stands where an element should begin, so it opens one (is an opening tag missing, "
           "or a closing tag written twice?): the element is skipped";
  // The kind word with something else inside the angle brackets.
  size_t first = 0;
  while (first < tag.size() && IsBlank(static_cast<uint8_t>(tag[first]))) ++first;
  size_t last = first;
  while (last < tag.size() && !IsBlank(static_cast<uint8_t>(tag[last]))) ++last;
  const std::string word = tag.substr(first, last - first);
  if (KindIndex(UpperCaseAscii(word)) >= 0)
    return "the tag '<" + Shown(tag) + ">' must hold the kind word " + UpperCaseAscii(word) +
           " alone (no spaces, no attributes): as written it names no kind and the element is "
           "skipped";
  std::string text = "unknown kind '" + Shown(tag) + "': the element is skipped";
  const std::string nearest = NearestWord(tag, KindWords());
  if (!nearest.empty()) text += "; did you mean '" + nearest + "'?";
  return text;
}

}  // namespace

namespace {

// Every pair the parser reports in one element: located in the element's
// text, applied to the probe, and what the parser drops at the end.
struct TPairs {
  TReport& report;
  const std::string& bytes;
  platform::TMemoryStream& body;
  TGameObject* probe;
  size_t textStart;
  size_t cursor = 0;  // in the element's text, after the last pair
  bool failed = false;
  size_t failedAt = 0;
  size_t lastTypeAt = std::string::npos;

  size_t FileOffset(size_t index) const { return FileOffsetOfText(bytes, textStart, index); }

  void Pair(const std::string& name, const std::string& value) {
    const auto* text = reinterpret_cast<const char*>(body.Memory());
    const auto size = static_cast<size_t>(body.Size());
    // The parser's own rules, only to find the pair it reported.
    size_t nameAt = cursor;
    while (nameAt < size && !IsNameChar(static_cast<uint8_t>(text[nameAt]))) ++nameAt;
    size_t valueAt = nameAt;
    bool located =
        nameAt + name.size() < size && std::string_view(text + nameAt, name.size()) == name;
    if (located) {
      const size_t quote = std::string_view(text, size).find('"', nameAt + name.size() + 1);
      located = quote != std::string::npos && quote + 1 + value.size() < size &&
                std::string_view(text + quote + 1, value.size()) == value;
      if (located) {
        valueAt = quote;
        cursor = quote + 1 + value.size() + 1;
      }
    }
    const size_t nameOffset = FileOffset(located ? nameAt : cursor);
    const size_t valueOffset = located ? FileOffset(valueAt) : nameOffset;
    const char ender = located ? text[nameAt + name.size()] : '=';

    const std::string upperName = UpperCaseAscii(name);
    if (ender >= '0' && ender <= '9') {
      report.Add(nameOffset, TSeverity::Warning,
                 "the attribute name is cut short at the digit '" + std::string(1, ender) +
                     "' (names are letters and '_' only): the game reads the name '" + Shown(name) +
                     "'");
    } else if (ender == '"') {
      report.Add(
          nameOffset, TSeverity::Warning,
          "no '=' between '" + Shown(name) +
              "' and its value: the quote ends the name and the value starts at the next quote");
    }

    bool known = true;
    std::string error;
    if (probe) {
      try {
        known = probe->ApplyProperty(name, value);
      } catch (const std::exception& e) {
        error = e.what();
      }
    } else {
      // No kind could be built at all (no pictures): the conversion
      // every pair goes through, and the keys the objects take.
      try {
        StrToFloatDot(value);
      } catch (const std::exception& e) {
        error = e.what();
      }
      known = std::find(std::begin(kLevelAttributeKeys), std::end(kLevelAttributeKeys),
                        upperName) != std::end(kLevelAttributeKeys);
    }
    if (!error.empty()) {
      std::string text = Shown(name) + ": " + Shown(error, 80);
      if (value.find(',') != std::string::npos) text += " (numbers use '.' as the decimal point)";
      if (located) {
        const size_t valueEnd = FileOffset(valueAt + 1 + value.size());
        const int from = LineOf(valueOffset), to = LineOf(valueEnd);
        if (to > from)
          text += " (the value runs from line " + std::to_string(from) + " to line " +
                  std::to_string(to) + ": is its closing quote missing?)";
      }
      report.Add(valueOffset, TSeverity::Error, text);
      // The game reads no further; later pairs are still checked, so
      // that one run shows every mistake.
      if (!failed) failedAt = valueOffset;
      failed = true;
      return;
    }
    if (!known) {
      std::string text = "unknown attribute '" + Shown(name) + "' is ignored";
      const std::string nearest = NearestWord(name, kKeySpellings);
      if (!nearest.empty()) text += "; did you mean '" + nearest + "'?";
      report.Add(nameOffset, TSeverity::Warning, text);
    }
    if (upperName == "TYPE") lastTypeAt = nameOffset;
  }

  int LineOf(size_t offset) const {
    int line, column;
    report.lines.At(offset, line, column);
    return line;
  }

  // What the parser drops at the end of the text: a name without a
  // value, or a value whose quote never closes.
  void Rest() {
    const auto* text = reinterpret_cast<const char*>(body.Memory());
    const auto size = static_cast<size_t>(body.Size());
    size_t p = cursor;
    while (p < size && !IsNameChar(static_cast<uint8_t>(text[p]))) ++p;
    if (p == size) return;
    const size_t nameAt = p;
    while (p < size && IsNameChar(static_cast<uint8_t>(text[p]))) ++p;
    const std::string name(text + nameAt, p - nameAt);
    const size_t quote =
        p + 1 < size ? std::string_view(text, size).find('"', p + 1) : std::string::npos;
    if (quote == std::string::npos)
      report.Add(FileOffset(nameAt), TSeverity::Warning,
                 std::string("'") + Shown(name) + "' has no quoted value: the game ignores it");
    else
      report.Add(FileOffset(quote), TSeverity::Warning,
                 "the quote opened here is never closed: the game ignores '" + Shown(name) +
                     "' and the rest of the element");
  }
};

}  // namespace

TCheckResult TLevelChecker::Check(const std::string& bytes) {
  TCheckResult result;
  const TLineMap lines(bytes);
  TReport report{bytes, lines, result};

  platform::TMemoryStream source(bytes);
  platform::TMemoryStream body;
  TTextParser parser(false);
  parser.SetStream(&source);
  std::string tag;

  // The first error the game raises ends its load: where it is, and how
  // many objects the file asks for after it.
  bool stopped = false;
  size_t stopOffset = 0;
  int objects = 0, objectsAtStop = 0;
  auto gameStops = [&](size_t offset) {
    if (stopped) return;
    stopped = true;
    stopOffset = offset;
    objectsAtStop = objects;
  };

  // Pictures that cannot be read are reported at their first use in the
  // file; the game stops there anyway.
  std::set<int> reportedKinds, reportedTypes;

  do {
    const auto start = static_cast<size_t>(source.Position());
    parser.ReadElement(body, tag);
    const auto end = static_cast<size_t>(source.Position());

    // Where the parser's element lies in the file.
    const size_t open = bytes.find('<', start);
    if (open == std::string::npos || open >= end) {
      CheckOutsideText(report, start, end);
      break;
    }
    CheckOutsideText(report, start, open);
    const size_t tagClose = bytes.find('>', open + 1);
    if (tagClose == std::string::npos || tagClose >= end) {
      report.Add(open, TSeverity::Warning,
                 "the tag '" + Shown(bytes.substr(open)) +
                     "' is never closed by '>': the file ends inside it, and the game ignores it");
      break;
    }
    const size_t textStart = tagClose + 1;
    size_t textEnd = bytes.find('<', textStart);
    if (textEnd >= end) textEnd = std::string::npos;

    const std::string upper = UpperCaseAscii(tag);
    TKind& kind = KindFor(upper);
    if (kind.index < 0) {
      ++result.skipped;
      report.Add(open + 1, TSeverity::Warning, UnknownKindText(tag));
    } else {
      const std::string word = kLevelKindWords[kind.index];
      ++objects;
      if (!kind.pictureError.empty()) {
        if (reportedKinds.insert(kind.index).second)
          report.Add(open + 1, TSeverity::Error, word + " cannot be built: " + kind.pictureError);
        gameStops(open + 1);
      }
      TGameObject* probe = kind.prototype ? kind.prototype.get() : AnyPrototype();
      if (probe) {
        probe->SetPosition(kind.x, kind.y, kind.z);
        probe->SetRollAngle(kind.roll);
        probe->TypeNumber = kind.typeNumber;
      }

      TPairs pairs{report, bytes, body, probe, textStart};

      parser.OnAttribute = {&pairs, &TPairs::Pair};
      parser.ParseAttributes(body);
      pairs.Rest();
      if (pairs.failed) gameStops(pairs.failedAt);

      if (kind.prototype && !pairs.failed && word == "ASFALT") {
        // The asphalt's own picture, named by its Type: read once per
        // checker, reported once per file.
        const int32_t type = probe->TypeNumber;
        auto it = asphaltPictureErrors_.find(type);
        if (it == asphaltPictureErrors_.end()) {
          std::string error;
          try {
            probe->AfterLoad();
          } catch (const std::exception& e) {
            error = e.what();
          }
          it = asphaltPictureErrors_.emplace(type, error).first;
        }
        if (!it->second.empty()) {
          size_t at = open + 1;
          if (reportedTypes.insert(type).second) {
            at = pairs.lastTypeAt != std::string::npos ? pairs.lastTypeAt : open + 1;
            report.Add(at, TSeverity::Error,
                       "ASFALT of Type " + std::to_string(type) + " has no picture: " + it->second);
          }
          gameStops(at);
        }
        result.kinds[static_cast<size_t>(kind.index)].types.insert(type);
      }
      if (probe && kind.prototype) {
        TKindSummary& summary = result.kinds[static_cast<size_t>(kind.index)];
        const float y = probe->Y();
        summary.minY = summary.count == 0 ? y : std::min(summary.minY, y);
        summary.maxY = summary.count == 0 ? y : std::max(summary.maxY, y);
      }
      ++result.kinds[static_cast<size_t>(kind.index)].count;
    }

    // The closing tag.
    if (textEnd == std::string::npos) {
      report.Add(open, TSeverity::Warning,
                 "'<" + Shown(tag) + ">' is never closed: the file ends inside the element");
    } else {
      const size_t closeEnd = bytes.find('>', textEnd + 1);
      if (closeEnd == std::string::npos || closeEnd >= end) {
        report.Add(textEnd, TSeverity::Warning,
                   "the closing tag is never closed by '>': the file ends inside it");
      } else {
        const std::string closer = bytes.substr(textEnd + 1, closeEnd - textEnd - 1);
        // A skipped element closed by some closing tag still pairs right.
        const bool shifts = closer.empty() || closer[0] != '/';
        if (UpperCaseAscii(closer) != "/" + upper && (kind.index >= 0 || shifts)) {
          const std::string opened =
              "'<" + Shown(tag) + ">' of line " + std::to_string(lines.Line(open));
          if (shifts)
            report.Add(textEnd, TSeverity::Warning,
                       opened + " is closed by the tag '<" + Shown(closer) + ">', not by '</" +
                           Shown(tag) +
                           ">': tags do not nest, so this tag ends the element, and the tags after "
                           "it pair one place off");
          else
            report.Add(
                textEnd, TSeverity::Warning,
                opened + " is closed by '<" + Shown(closer) + ">', not by '</" + Shown(tag) + ">'");
        }
      }
    }
  } while (!parser.EndOfStream());

  // Loads without a word in the game, which then shows an empty street.
  if (objects == 0)
    report.Add(0, TSeverity::Warning, "the level has no objects: the game shows an empty street");

  // In the order of the file (an element's closing tag may be looked at
  // after a message about its inside).
  std::stable_sort(result.messages.begin(), result.messages.end(),
                   [](const TMessage& a, const TMessage& b) {
                     return a.line < b.line || (a.line == b.line && a.column < b.column);
                   });
  if (stopped) {
    TMessage note;
    lines.At(stopOffset, note.line, note.column);
    note.severity = TSeverity::Note;
    const int after = objects - objectsAtStop;
    note.text =
        "the game stops loading the level at this error: the rest of this element and the " +
        std::to_string(after) + (after == 1 ? " object" : " objects") + " after it are not loaded";
    auto at = std::find_if(result.messages.begin(), result.messages.end(), [&](const TMessage& m) {
      return m.line > note.line || (m.line == note.line && m.column > note.column);
    });
    result.messages.insert(at, std::move(note));
  }
  return result;
}

// ---------------------------------------------------------------- output

std::string FormatMessage(const std::string& file, const TMessage& message) {
  const char* severity = message.severity == TSeverity::Error     ? "error"
                         : message.severity == TSeverity::Warning ? "warning"
                                                                  : "note";
  return file + ":" + std::to_string(message.line) + ":" + std::to_string(message.column) + ": " +
         severity + ": " + message.text;
}

std::vector<std::string> SummaryLines(const std::string& file, const TCheckResult& result) {
  std::vector<std::string> out;
  for (size_t i = 0; i < result.kinds.size(); ++i) {
    const TKindSummary& kind = result.kinds[i];
    if (kind.count == 0) continue;
    std::string line = file + ": " + kLevelKindWords[i] + ": " + std::to_string(kind.count) +
                       (kind.count == 1 ? " object" : " objects");
    line += ", Y " + FloatToFixedText(kind.minY, 2) + " to " + FloatToFixedText(kind.maxY, 2);
    if (!kind.types.empty()) {
      line += ", Type";
      for (int type : kind.types) (line += ' ') += std::to_string(type);
    }
    out.push_back(line);
  }
  if (result.skipped > 0)
    out.push_back(file + ": skipped: " + std::to_string(result.skipped) +
                  (result.skipped == 1 ? " element" : " elements"));
  out.push_back(file + ": " + std::to_string(result.errors) +
                (result.errors == 1 ? " error, " : " errors, ") + std::to_string(result.warnings) +
                (result.warnings == 1 ? " warning" : " warnings"));
  return out;
}

}  // namespace leveltools
