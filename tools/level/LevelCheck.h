// The level checker: reads a level with the game's own parser and loader
// rules and says, with a line and a column, everything the game would fail
// on, skip without a word, or read differently from what the author meant.
//
// The game's parser decides what the elements and pairs are and says where
// each stands, and every element goes through the game's own
// ApplyLevelElement. Each pair is applied to a real world object of its
// kind (one per kind, reset before every element), so a value fails here
// exactly when it fails in the game, and a key counts as known exactly when
// the game applies it. Pictures are read from the working directory, as the
// game reads them: run the checker in the data folder.
#pragma once

#include <array>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

class TGameObject;
class TmainForm;

namespace leveltools {

// A main form whose `world` group receives world objects, without the game
// manager: the objects of a level can be built and drawn, nothing runs. Only
// one may exist at a time (it is `mainForm` while it lives).
class TLevelWorld {
 public:
  TLevelWorld();
  ~TLevelWorld();
  TLevelWorld(const TLevelWorld&) = delete;
  TLevelWorld& operator=(const TLevelWorld&) = delete;

  TmainForm& Form() { return *form_; }

 private:
  std::unique_ptr<TmainForm> form_;
  TmainForm* previous_;
};

enum class TSeverity { Error, Warning, Note };

struct TMessage {
  int line = 1;    // from 1
  int column = 1;  // from 1, in bytes
  TSeverity severity = TSeverity::Error;
  std::string text;
};

// What one kind of object a level holds.
struct TKindSummary {
  int count = 0;
  float minY = 0, maxY = 0;
  std::set<int> types;  // asphalt pictures used
};

struct TCheckResult {
  std::vector<TMessage> messages;     // in the order of the file
  std::array<TKindSummary, 4> kinds;  // in the order of kLevelKindWords
  int skipped = 0;                    // elements that create nothing
  int errors = 0, warnings = 0;
};

class TLevelChecker {
 public:
  // Needs a TLevelWorld (or the game's own form) for the objects it builds.
  TLevelChecker();
  ~TLevelChecker();
  TLevelChecker(const TLevelChecker&) = delete;
  TLevelChecker& operator=(const TLevelChecker&) = delete;

  // Checks the level held in `bytes`. Pictures are looked up relative to the
  // working directory, each read once per checker; one that cannot be read
  // is reported at its first use in each file.
  TCheckResult Check(const std::string& bytes);

 private:
  struct TKind;
  struct TFileCheck;
  TKind& KindFor(int index);  // index in kLevelKindWords
  TGameObject* AnyPrototype();

  std::array<std::unique_ptr<TKind>, 4> kinds_;  // made at their first use
  std::map<int, std::string> afterLoadErrors_;   // by Type; "" when readable
};

// "file:line:column: error|warning|note: text".
std::string FormatMessage(const std::string& file, const TMessage& message);
// One line per kind found, one for skipped elements, one with the counts.
std::vector<std::string> SummaryLines(const std::string& file, const TCheckResult& result);

// The word in `candidates` nearest to `word` (letter case ignored) when it is
// a near miss, else "".
std::string NearestWord(const std::string& word, const std::vector<std::string>& candidates);

}  // namespace leveltools
