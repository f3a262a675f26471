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

// ---------------------------------------------------------------- shown text

namespace {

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
  if (LevelKindIndex(word) >= 0)
    return "the tag '<" + Shown(tag) + ">' must hold the kind word " + UpperCaseAscii(word) +
           " alone (no spaces, no attributes): as written it names no kind and the element is "
           "skipped";
  std::string text = "unknown kind '" + Shown(tag) + "': the element is skipped";
  const std::string nearest = NearestWord(tag, KindWords());
  if (!nearest.empty()) text += "; did you mean '" + nearest + "'?";
  return text;
}

}  // namespace

// ---------------------------------------------------------------- kinds

struct TLevelChecker::TKind {
  std::unique_ptr<TGameObject> prototype;
  std::string pictureError;  // why the kind's picture cannot be read
  // The prototype as built, restored before every element.
  float x = 0, y = 0, z = 0, roll = 0;
  int32_t typeNumber = 0;
};

TLevelChecker::TLevelChecker() = default;
TLevelChecker::~TLevelChecker() = default;

TLevelChecker::TKind& TLevelChecker::KindFor(int index) {
  std::unique_ptr<TKind>& slot = kinds_[static_cast<size_t>(index)];
  if (slot) return *slot;
  slot = std::make_unique<TKind>();
  try {
    slot->prototype.reset(NewLevelObjectOfKind(index));
    slot->prototype->SetVisible(false);  // a probe, never drawn
    slot->x = slot->prototype->X();
    slot->y = slot->prototype->Y();
    slot->z = slot->prototype->Z();
    slot->roll = slot->prototype->RollAngle();
    slot->typeNumber = slot->prototype->TypeNumber;
  } catch (const std::exception& error) {
    slot->pictureError = error.what();
  }
  return *slot;
}

TGameObject* TLevelChecker::AnyPrototype() {
  for (size_t i = 0; i < kinds_.size(); ++i)
    if (TKind& kind = KindFor(static_cast<int>(i)); kind.prototype) return kind.prototype.get();
  return nullptr;
}

// ---------------------------------------------------------------- the check

// The check of one file. The parser reads it noting where everything
// stands, and each element goes through the game's own ApplyLevelElement
// with this as its element: Make hands over the kind's probe, Pair applies
// a pair to it and says what is wrong with it, AfterLoad runs the kind's
// last step (once per picture and checker).
struct TLevelChecker::TFileCheck {
  using Offset = int64_t;
  static constexpr Offset kNowhere = TTextPositions::kNowhere;

  TFileCheck(TLevelChecker& checker, const std::string& bytes, TCheckResult& result)
      : checker(checker), bytes(bytes), result(result) {}

  TLevelChecker& checker;
  const std::string& bytes;
  TCheckResult& result;
  TTextPositions positions;

  // The first error the game raises ends its load: where it is, and how
  // many objects the file asks for after it.
  bool stopped = false;
  Offset stopOffset = 0;
  int objects = 0, objectsAtStop = 0;
  // The first object past the most a level may hold.
  Offset beyondLimit = kNowhere;
  // Pictures that cannot be read are reported at their first use in the
  // file; the game stops there anyway.
  std::set<int> reportedKinds, reportedTypes;

  // The element being applied.
  TTextPositions::Element element;
  int kindIndex = -1;
  TKind* kind = nullptr;
  TGameObject* probe = nullptr;
  bool failed = false;
  Offset failedAt = 0;
  Offset lastTypeAt = kNowhere;

  void Add(Offset offset, TSeverity severity, std::string text) {
    TMessage message;
    const TTextPositions::Place place = positions.PlaceOf(offset);
    message.line = place.line;
    message.column = place.column;
    message.severity = severity;
    message.text = std::move(text);
    if (severity == TSeverity::Error) ++result.errors;
    if (severity == TSeverity::Warning) ++result.warnings;
    result.messages.push_back(std::move(message));
  }
  int LineOf(Offset offset) const { return positions.PlaceOf(offset).line; }

  void GameStops(Offset offset) {
    if (stopped) return;
    stopped = true;
    stopOffset = offset;
    objectsAtStop = objects;
  }

  void CheckOutsideText(Offset from, Offset to) {
    for (auto i = static_cast<size_t>(from); i < static_cast<size_t>(to); ++i) {
      if (IsBlank(static_cast<uint8_t>(bytes[i]))) continue;
      size_t end = i;
      while (end < static_cast<size_t>(to) && bytes[end] != '\n' && bytes[end] != '\r') ++end;
      Add(static_cast<Offset>(i), TSeverity::Warning,
          "text outside elements is ignored: '" + Shown(bytes.substr(i, end - i)) + "'");
      return;
    }
  }

  void Make(int index) {
    kindIndex = index;
    kind = &checker.KindFor(index);
    failed = false;
    lastTypeAt = kNowhere;
    if (++objects == kMaxLevelObjects + 1) beyondLimit = element.open + 1;
    if (!kind->pictureError.empty()) {
      if (reportedKinds.insert(index).second)
        Add(element.open + 1, TSeverity::Error,
            std::string(kLevelKindWords[index]) + " cannot be built: " + kind->pictureError);
      GameStops(element.open + 1);
    }
    probe = kind->prototype ? kind->prototype.get() : checker.AnyPrototype();
    if (probe) {
      probe->SetPosition(kind->x, kind->y, kind->z);
      probe->SetRollAngle(kind->roll);
      probe->TypeNumber = kind->typeNumber;
    }
  }

  void Pair(const std::string& name, const std::string& value) {
    const TTextPositions::Pair& at = positions.pair;
    const Offset nameOffset = at.name, valueOffset = at.open;
    const char ender = bytes[static_cast<size_t>(at.nameEnd)];

    const std::string upperName = UpperCaseAscii(name);
    if (ender >= '0' && ender <= '9') {
      Add(nameOffset, TSeverity::Warning,
          "the attribute name is cut short at the digit '" + std::string(1, ender) +
              "' (names are letters and '_' only): the game reads the name '" + Shown(name) + "'");
    } else if (ender == '"') {
      Add(nameOffset, TSeverity::Warning,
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
      const int from = LineOf(valueOffset), to = LineOf(at.close);
      if (to > from)
        text += " (the value runs from line " + std::to_string(from) + " to line " +
                std::to_string(to) + ": is its closing quote missing?)";
      Add(valueOffset, TSeverity::Error, text);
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
      Add(nameOffset, TSeverity::Warning, text);
    }
    if (upperName == "TYPE") lastTypeAt = nameOffset;
  }

  // The kind's last step, which the game reaches only when no pair failed:
  // AfterLoad reads the picture the Type names, so its outcome is read
  // once per Type and checker and reported once per file.
  void AfterLoad() {
    if (!kind->prototype || failed) return;
    const int32_t type = probe->TypeNumber;
    auto it = checker.afterLoadErrors_.find(type);
    if (it == checker.afterLoadErrors_.end()) {
      std::string error;
      try {
        probe->AfterLoad();
      } catch (const std::exception& e) {
        error = e.what();
      }
      it = checker.afterLoadErrors_.emplace(type, error).first;
    }
    if (!it->second.empty()) {
      Offset at = element.open + 1;
      if (reportedTypes.insert(type).second) {
        at = lastTypeAt != kNowhere ? lastTypeAt : element.open + 1;
        Add(at, TSeverity::Error,
            std::string(kLevelKindWords[kindIndex]) + " of Type " + std::to_string(type) +
                " has no picture: " + it->second);
      }
      GameStops(at);
    }
    result.kinds[static_cast<size_t>(kindIndex)].types.insert(type);
  }

  // What the parser dropped at the end of the text: a name without a
  // value, or a value whose quote never closes.
  void Rest() {
    if (positions.rest.name == kNowhere) return;
    if (positions.rest.open == kNowhere)
      Add(positions.rest.name, TSeverity::Warning,
          "'" + Shown(positions.restName) + "' has no quoted value: the game ignores it");
    else
      Add(positions.rest.open, TSeverity::Warning,
          "the quote opened here is never closed: the game ignores '" + Shown(positions.restName) +
              "' and the rest of the element");
  }

  void ClosingTag(const std::string& tag) {
    if (element.textEnd == kNowhere) {
      Add(element.open, TSeverity::Warning,
          "'<" + Shown(tag) + ">' is never closed: the file ends inside the element");
    } else if (element.closeEnd == kNowhere) {
      Add(element.textEnd, TSeverity::Warning,
          "the closing tag is never closed by '>': the file ends inside it");
    } else {
      const std::string closer =
          bytes.substr(static_cast<size_t>(element.textEnd + 1),
                       static_cast<size_t>(element.closeEnd - element.textEnd - 1));
      // A skipped element closed by some closing tag still pairs right.
      const bool shifts = closer.empty() || closer[0] != '/';
      if (UpperCaseAscii(closer) != "/" + UpperCaseAscii(tag) && (kindIndex >= 0 || shifts)) {
        const std::string opened =
            "'<" + Shown(tag) + ">' of line " + std::to_string(LineOf(element.open));
        if (shifts)
          Add(element.textEnd, TSeverity::Warning,
              opened + " is closed by the tag '<" + Shown(closer) + ">', not by '</" + Shown(tag) +
                  ">': tags do not nest, so this tag ends the element, and the tags after it pair "
                  "one place off");
        else
          Add(element.textEnd, TSeverity::Warning,
              opened + " is closed by '<" + Shown(closer) + ">', not by '</" + Shown(tag) + ">'");
      }
    }
  }

  void Run() {
    platform::TMemoryStream source(bytes);
    platform::TMemoryStream body;
    TTextParser parser(false);
    parser.SetStream(&source);
    parser.Positions = &positions;
    std::string tag;
    do {
      parser.ReadElement(body, tag);
      element = positions.element;
      if (element.open == kNowhere) {
        CheckOutsideText(element.start, element.end);
        break;
      }
      CheckOutsideText(element.start, element.open);
      if (element.tagEnd == kNowhere) {
        Add(element.open, TSeverity::Warning,
            "the tag '" + Shown(bytes.substr(static_cast<size_t>(element.open))) +
                "' is never closed by '>': the file ends inside it, and the game ignores it");
        break;
      }
      kindIndex = ApplyLevelElement(parser, body, tag, *this);
      if (kindIndex < 0) {
        ++result.skipped;
        Add(element.open + 1, TSeverity::Warning, UnknownKindText(tag));
      } else {
        Rest();
        if (failed) GameStops(failedAt);
        TKindSummary& summary = result.kinds[static_cast<size_t>(kindIndex)];
        if (probe && kind->prototype) {
          const float y = probe->Y();
          summary.minY = summary.count == 0 ? y : std::min(summary.minY, y);
          summary.maxY = summary.count == 0 ? y : std::max(summary.maxY, y);
        }
        ++summary.count;
      }
      ClosingTag(tag);
    } while (!parser.EndOfStream());

    // Loads without a word in the game, which then shows an empty street.
    if (objects == 0)
      Add(0, TSeverity::Warning, "the level has no objects: the game shows an empty street");
    // The game refuses the level before it makes any object, so no error
    // further in is where it stops.
    if (objects > kMaxLevelObjects) {
      Add(beyondLimit, TSeverity::Error,
          "object " + std::to_string(kMaxLevelObjects + 1) + " of " + std::to_string(objects) +
              ": a level may hold at most " + std::to_string(kMaxLevelObjects) +
              " objects, and the game refuses a larger one");
      stopped = false;
    }

    // In the order of the file (an element's closing tag may be looked at
    // after a message about its inside).
    std::stable_sort(result.messages.begin(), result.messages.end(),
                     [](const TMessage& a, const TMessage& b) {
                       return a.line < b.line || (a.line == b.line && a.column < b.column);
                     });
    if (stopped) {
      TMessage note;
      const TTextPositions::Place place = positions.PlaceOf(stopOffset);
      note.line = place.line;
      note.column = place.column;
      note.severity = TSeverity::Note;
      const int after = objects - objectsAtStop;
      note.text =
          "the game stops loading the level at this error: the rest of this element and the " +
          std::to_string(after) + (after == 1 ? " object" : " objects") +
          " after it are not loaded";
      auto at =
          std::find_if(result.messages.begin(), result.messages.end(), [&](const TMessage& m) {
            return m.line > note.line || (m.line == note.line && m.column > note.column);
          });
      result.messages.insert(at, std::move(note));
    }
  }
};

TCheckResult TLevelChecker::Check(const std::string& bytes) {
  TCheckResult result;
  TFileCheck(*this, bytes, result).Run();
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
