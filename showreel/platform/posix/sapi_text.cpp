/*
 * Turns SAPI-style wide text into UTF-8 segments, each carrying one espeak-ng pitch and rate.
 * parse walks the text once: readEntity decodes entities, readTag reads tags, and comments are
 * skipped. Pitch and rate tags push the value they replace onto a stack, so a closing tag restores
 * it. When either value changes, the text gathered so far is flushed as a segment with the values
 * that held over it. flush collapses white space and converts through cleanUp or utf8, which both
 * run toUtf8 and appendUtf8.
 */
#include "platform/posix/sapi_text.h"

#include <algorithm>
#include <cwchar>
#include <cwctype>
#include <optional>

namespace speech_text {

namespace {

constexpr long kSapiLowest = -10, kSapiHighest = 10;

long clampSapi(long v) { return std::clamp(v, kSapiLowest, kSapiHighest); }

// Lower case for the scripts a text here is likely to use (Latin, Latin-1,
// Cyrillic), the same on every machine whatever the C library's locale.
char32_t lower(char32_t c) {
  if (c >= U'A' && c <= U'Z') return c + 32;
  // Latin-1 capitals À..Þ sit 32 below their small letters; 0xD7 is skipped because it is not a
  // letter.
  if (c >= 0xC0 && c <= 0xDE && c != 0xD7) return c + 32;
  if (c >= 0x410 && c <= 0x42F) return c + 32;  // А..Я
  // These capitals map 80 up to 0x450..0x45F, for example 0x401 to 0x451.
  if (c >= 0x400 && c <= 0x40F) return c + 80;  // Ѐ..Џ, Ё among them
  return c;
}

void appendUtf8(std::string& out, char32_t c) {
  // Surrogate halves and values past the Unicode range are written as U+FFFD.
  if (c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) c = 0xFFFD;
  if (c < 0x80) {
    out += char(c);
  } else if (c < 0x800) {
    out += char(0xC0 | (c >> 6));
    out += char(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    out += char(0xE0 | (c >> 12));
    out += char(0x80 | ((c >> 6) & 0x3F));
    out += char(0x80 | (c & 0x3F));
  } else {
    out += char(0xF0 | (c >> 18));
    out += char(0x80 | ((c >> 12) & 0x3F));
    out += char(0x80 | ((c >> 6) & 0x3F));
    out += char(0x80 | (c & 0x3F));
  }
}

bool isSpace(wchar_t c) { return c == L' ' || c == L'\t' || c == L'\r' || c == L'\n'; }

std::wstring lowerAscii(std::wstring s) {
  for (auto& c : s)
    if (c >= L'A' && c <= L'Z') c = wchar_t(c + 32);
  return s;
}

struct Tag {
  std::wstring name;  // lower case
  bool closing = false;
  bool empty = false;                                             // <name ... />
  std::vector<std::pair<std::wstring, std::wstring>> attributes;  // names lower case

  // Only the first attribute of that name counts. wcstol ignores trailing junk, so "5x" gives 5,
  // while a value with no leading digits, or an attribute with no value, gives nullopt.
  std::optional<long> number(const wchar_t* attribute) const {
    for (const auto& [name, value] : attributes) {
      if (name != attribute) continue;
      wchar_t* end = nullptr;
      const long v = std::wcstol(value.c_str(), &end, 10);
      if (end == value.c_str()) return std::nullopt;
      return v;
    }
    return std::nullopt;
  }
};

// Reads what stands between '<' and '>'.
Tag readTag(const std::wstring& inside) {
  Tag tag;
  std::size_t i = 0;
  const std::size_t n = inside.size();
  auto skipSpace = [&] {
    while (i < n && isSpace(inside[i])) ++i;
  };
  auto isNameChar = [](wchar_t c) {
    return std::iswalnum(wint_t(c)) || c == L'_' || c == L':' || c == L'-' || c == L'.';
  };
  skipSpace();
  // A '/' right after '<' makes a closing tag; a '/' later on, wherever it stands, marks the tag
  // empty.
  if (i < n && inside[i] == L'/') {
    tag.closing = true;
    ++i;
  }
  const std::size_t nameStart = i;
  while (i < n && isNameChar(inside[i])) ++i;
  tag.name = lowerAscii(inside.substr(nameStart, i - nameStart));
  for (;;) {
    skipSpace();
    if (i >= n) break;
    if (inside[i] == L'/') {
      tag.empty = true;
      ++i;
      continue;
    }
    const std::size_t attrStart = i;
    while (i < n && isNameChar(inside[i])) ++i;
    if (i == attrStart) {  // stray character: skip it
      ++i;
      continue;
    }
    std::wstring name = lowerAscii(inside.substr(attrStart, i - attrStart));
    skipSpace();
    std::wstring value;
    // An attribute without '=' keeps an empty value.
    if (i < n && inside[i] == L'=') {
      ++i;
      skipSpace();
      if (i < n && (inside[i] == L'\'' || inside[i] == L'"')) {
        const wchar_t quote = inside[i++];
        const std::size_t valueStart = i;
        while (i < n && inside[i] != quote) ++i;
        value = inside.substr(valueStart, i - valueStart);
        // An unterminated quote takes the value to the end of the tag.
        if (i < n) ++i;
      } else {
        const std::size_t valueStart = i;
        while (i < n && !isSpace(inside[i]) && inside[i] != L'/') ++i;
        value = inside.substr(valueStart, i - valueStart);
      }
    }
    tag.attributes.emplace_back(std::move(name), std::move(value));
  }
  return tag;
}

// Decodes an entity at text[i] ('&'); advances i past it. Unknown ones stay
// as they are.
wchar_t readEntity(const wchar_t* text, std::size_t& i) {
  static const struct {
    const wchar_t* name;
    wchar_t c;
  } kNamed[] = {
      {L"&lt;", L'<'}, {L"&gt;", L'>'}, {L"&amp;", L'&'}, {L"&quot;", L'"'}, {L"&apos;", L'\''}};
  for (const auto& e : kNamed) {
    const std::size_t len = std::wcslen(e.name);
    if (std::wcsncmp(text + i, e.name, len) == 0) {
      i += len;
      return e.c;
    }
  }
  // text is null-terminated, so a trailing '&' reads the terminator here and can never match '#'.
  if (text[i + 1] == L'#') {
    const bool hex = text[i + 2] == L'x' || text[i + 2] == L'X';
    const wchar_t* digits = text + i + (hex ? 3 : 2);
    wchar_t* end = nullptr;
    const unsigned long code = std::wcstoul(digits, &end, hex ? 16 : 10);
    // Example: "&#x41;" reads digits "41" as hex, giving code 0x41, and i moves past the ';'.
    // Without a ';' right after the digits, the entity stays literal.
    if (end != digits && *end == L';' && code > 0 && code <= 0x10FFFF) {
      i = std::size_t(end - text) + 1;
      return wchar_t(code);
    }
  }
  // Only the '&' is consumed; the rest of an unknown entity is then read as plain text.
  ++i;
  return L'&';
}

}  // namespace

// -10 gives 0 and +10 gives 100, espeak-ng's full range.
int espeakPitch(long sapiPitch) { return kPitchDefault + 5 * int(clampSapi(sapiPitch)); }

int espeakRate(long sapiRate) {
  const int v = int(clampSapi(sapiRate));
  // Negative and positive steps use different spans around 175. For example, -3 gives 175 +
  // 95*-3/10 = 147 (the division truncates), and +5 gives 175 + 1375/10 = 312.
  if (v < 0) return kRateDefault + (kRateDefault - kRateLowest) * v / 10;
  return kRateDefault + (kRateHighest - kRateDefault) * v / 10;
}

double utteranceRate(int espeakRate) { return double(espeakRate) / kRateDefault; }

double utterancePitch(int espeakPitch) { return double(espeakPitch) / kPitchDefault; }

namespace {

// UTF-8 of a wide text, each character through `change`.
template <typename Change>
std::string toUtf8(const std::wstring& text, Change change) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    char32_t c = char32_t(text[i]);
    // Where wchar_t is UTF-16, join surrogate pairs.
    if (c >= 0xD800 && c < 0xDC00 && i + 1 < text.size()) {
      const char32_t low = char32_t(text[i + 1]);
      if (low >= 0xDC00 && low <= 0xDFFF) {
        c = 0x10000 + ((c - 0xD800) << 10) + (low - 0xDC00);
        ++i;
      }
    }
    appendUtf8(out, change(c));
  }
  return out;
}

}  // namespace

std::string cleanUp(const std::wstring& text) { return toUtf8(text, lower); }

std::string utf8(const std::wstring& text) {
  return toUtf8(text, [](char32_t c) { return c; });
}

std::vector<Segment> parse(const wchar_t* text, bool xml, Letters letters) {
  std::vector<Segment> segments;
  if (!text) return segments;

  std::wstring pending;
  long pitch = 0, rate = 0;  // SAPI units
  // White space, tags included, becomes single spaces between words.
  auto flush = [&] {
    std::wstring words;
    for (std::size_t i = 0; i < pending.size(); ++i) {
      if (isSpace(pending[i])) continue;
      // A space is added only between words, never at the start or end: "  a \n b " becomes "a b".
      if (i > 0 && isSpace(pending[i - 1]) && !words.empty()) words += L' ';
      words += pending[i];
    }
    pending.clear();
    if (words.empty()) return;
    segments.push_back({letters == Letters::Lowered ? cleanUp(words) : utf8(words),
                        espeakPitch(pitch), espeakRate(rate)});
  };

  // Without xml, '<' and '&' are ordinary characters.
  if (!xml) {
    pending = text;
    flush();
    return segments;
  }

  std::vector<long> pitchStack, rateStack;
  const std::size_t n = std::wcslen(text);
  for (std::size_t i = 0; i < n;) {
    const wchar_t c = text[i];
    if (c == L'&') {
      pending += readEntity(text, i);
      continue;
    }
    if (c != L'<') {
      pending += c;
      ++i;
      continue;
    }
    if (std::wcsncmp(text + i, L"<!--", 4) == 0) {
      const wchar_t* end = std::wcsstr(text + i + 4, L"-->");
      // A comment counts as white space; one with no "-->" swallows the rest of the text.
      i = end ? std::size_t(end - text) + 3 : n;
      pending += L' ';
      continue;
    }
    // The tag ends at the first '>', even if it falls inside a quoted value.
    const wchar_t* close = std::wcschr(text + i, L'>');
    if (!close) {  // a lone '<' is just a character
      pending += c;
      ++i;
      continue;
    }
    const Tag tag = readTag(std::wstring(text + i + 1, close));
    i = std::size_t(close - text) + 1;

    // The new values are kept apart so that text before the tag is flushed with the old ones.
    long newPitch = pitch, newRate = rate;
    if (tag.name == L"pitch" || tag.name == L"rate") {
      const bool isPitch = tag.name == L"pitch";
      long& value = isPitch ? newPitch : newRate;
      auto& stack = isPitch ? pitchStack : rateStack;
      if (tag.closing) {
        if (!stack.empty()) {
          value = stack.back();
          stack.pop_back();
        }
      } else {
        // An empty tag pushes nothing, so its value holds to the end. A closing tag with an empty
        // stack changes nothing.
        if (!tag.empty) stack.push_back(value);
        // The absolute value is applied first and the relative one is added to it. For example,
        // from -10, speed='30' is cut to 20 and ends at 10.
        if (auto v = tag.number(isPitch ? L"absmiddle" : L"absspeed")) value = clampSapi(*v);
        // Relative: 20 steps cover the whole range from either end.
        if (auto v = tag.number(isPitch ? L"middle" : L"speed"))
          value = clampSapi(value + std::clamp(*v, -20L, 20L));
      }
    }
    // Tags separate words even when they change nothing.
    pending += L' ';
    // Tags that change nothing do not split the segment; they only add a space.
    if (newPitch != pitch || newRate != rate) {
      flush();
      pitch = newPitch;
      rate = newRate;
    }
  }
  flush();
  return segments;
}

}  // namespace speech_text
