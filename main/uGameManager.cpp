#include "uGameManager.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>

#include "platform/Errors.h"
#include "platform/FileSystem.h"
#include "platform/Forms.h"
#include "uGameObjects.h"
#include "uMain.h"
#include "uTextParser.h"
#include "uUtils.h"

using namespace platform;

namespace {

constexpr char kMenuBackPicture[] = "Image\\gui\\back.bmp";

// Pascal text-file error codes and their messages.
constexpr int kFileNotFound = 2;
constexpr int kInvalidNumericInput = 106;
constexpr size_t kMaxNumberWordLength = 32;

std::string StartCaption() { return Utf8ToAnsi("НОВАЯ ИГРА/ПРОДОЛЖИТЬ"); }
std::string ExitCaption() { return Utf8ToAnsi("ВЫХОД"); }

std::string IntroMessage() {
  return Utf8ToAnsi(
      "Было очередное праздование.\r"
      "Вы не помните чего.\r"
      " Но помните, что надо вернуться домой.\r"
      "Ваша цель: пройти до конца уровня задев как можно меньше прохожих\r"
      " и набрать побольше очков");
}

std::string LevelMessage(int level) { return Utf8ToAnsi("Уровень ") + std::to_string(level); }

// The points are whole numbers; shown without a fractional part.
std::string PointsText(float points) {
  char buf[64];
  std::snprintf(buf, sizeof buf, "%.0f", static_cast<double>(points));
  return buf;
}

std::string FinalMessage(float points) {
  return Utf8ToAnsi("Вы дошли домой.\rИ при этом зарабоали") + PointsText(points) + Utf8ToAnsi(" очков");
}

// Nearest integer, exact halves to the even neighbour.
int32_t RoundHalfEven(float value) { return static_cast<int32_t>(std::nearbyint(value)); }

TRect HitRectOf(const TMyButton& button) {
  return {RoundHalfEven(button.X() - button.Width / 2), RoundHalfEven(button.Y() - button.Height / 2),
          RoundHalfEven(button.X() + button.Width / 2), RoundHalfEven(button.Y() + button.Height / 2)};
}

std::string LevelFileName(int level) { return kLevelFilePrefix + std::to_string(level); }

}  // namespace

// Reads the first integer of a text file the way the Pascal run time reads
// an integer: white space (codes up to 32) skipped, then a word of at most
// 32 characters; an empty file reads as 0.
int32_t ReadIntegerFromTextFile(const std::string& name) {
  std::string path = ResolvePath(name);
  std::FILE* file = std::fopen(path.c_str(), "rb");
  if (!file) {
    if (errno == ENOENT) throw EInOutError(kFileNotFound, "File not found");
    throw EInOutError(errno, SysErrorMessage(errno));
  }
  int c;
  do {
    c = std::fgetc(file);
  } while (c != EOF && c <= ' ');
  std::string word;
  while (c != EOF && c > ' ' && word.size() < kMaxNumberWordLength) {
    word += static_cast<char>(c);
    c = std::fgetc(file);
  }
  // A read that fails (a folder named "Save", say) is no end of the file.
  const int readError = std::ferror(file) ? errno : 0;
  std::fclose(file);
  if (readError != 0) throw EInOutError(readError, SysErrorMessage(readError));
  if (word.empty()) return 0;

  size_t i = 0;
  bool negative = false;
  if (word[0] == '+' || word[0] == '-') {
    negative = word[0] == '-';
    i = 1;
  }
  if (i == word.size()) throw EInOutError(kInvalidNumericInput, "Invalid numeric input");
  int64_t value = 0;
  for (; i < word.size(); ++i) {
    if (word[i] < '0' || word[i] > '9') throw EInOutError(kInvalidNumericInput, "Invalid numeric input");
    value = value * 10 + (word[i] - '0');
    if (value > static_cast<int64_t>(std::numeric_limits<int32_t>::max()) + 1)
      throw EInOutError(kInvalidNumericInput, "Invalid numeric input");
  }
  if (negative) value = -value;
  if (value > std::numeric_limits<int32_t>::max()) throw EInOutError(kInvalidNumericInput, "Invalid numeric input");
  return static_cast<int32_t>(value);
}

namespace {

[[noreturn]] void ThrowWriteError(int error) { throw EInOutError(error, SysErrorMessage(error)); }

// The temporary file of a write is hidden and named after the file it
// replaces, with a suffix no file of the game ends in: ".Save.partial-" and
// six letters or digits from mkstemp.
constexpr char kPartialInfix[] = ".partial-";
constexpr size_t kPartialRandomLength = 6;

std::string PartialPrefix(const std::string& base) { return "." + base + kPartialInfix; }

bool IsPartialOf(const std::string& entry, const std::string& base) {
  const std::string prefix = PartialPrefix(base);
  if (entry.size() != prefix.size() + kPartialRandomLength || entry.compare(0, prefix.size(), prefix) != 0)
    return false;
  return std::all_of(entry.begin() + static_cast<std::ptrdiff_t>(prefix.size()), entry.end(),
                     [](char c) { return std::isalnum(static_cast<unsigned char>(c)) != 0; });
}

// Temporary files of earlier writes that never got renamed (the program was
// killed in between) are removed; only regular files of exactly that form.
void RemoveStalePartials(const std::string& folder, const std::string& base) {
  DIR* dir = ::opendir(folder.c_str());
  if (!dir) return;
  while (dirent* entry = ::readdir(dir)) {
    const std::string name = entry->d_name;
    if (!IsPartialOf(name, base)) continue;
    const std::string path = folder + "/" + name;
    struct stat st;
    if (::lstat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode)) ::unlink(path.c_str());
  }
  ::closedir(dir);
}

std::string FolderOf(const std::string& path) {
  const size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

std::string BaseOf(const std::string& path) {
  const size_t slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// Where a write to `path` lands: a symbolic link is followed to its target
// (which need not exist yet), so the link stays a link.
std::string FollowLinks(std::string path) {
  for (int hops = 0; hops < 40; ++hops) {
    struct stat st;
    if (::lstat(path.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return path;
    std::string target(static_cast<size_t>(st.st_size > 0 ? st.st_size : PATH_MAX), '\0');
    const ssize_t n = ::readlink(path.c_str(), target.data(), target.size());
    if (n < 0) return path;
    target.resize(static_cast<size_t>(n));
    path = (target.empty() || target[0] == '/') ? target : FolderOf(path) + "/" + target;
  }
  ThrowWriteError(ELOOP);
}

void WriteAll(int fd, const std::string& text) {
  size_t done = 0;
  while (done < text.size()) {
    const ssize_t n = ::write(fd, text.data() + done, text.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) ThrowWriteError(n < 0 ? errno : EIO);
    done += static_cast<size_t>(n);
  }
}

// No temporary file can be made beside the file (its folder is not
// writable, say): the file itself is emptied and written, as a plain
// "create or empty, then write" would.
void RewriteInPlace(const std::string& path, const std::string& text) {
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  if (fd < 0) ThrowWriteError(errno);
  try {
    WriteAll(fd, text);
  } catch (...) {
    ::close(fd);
    throw;
  }
  if (::fsync(fd) != 0) {
    const int error = errno;
    ::close(fd);
    ThrowWriteError(error);
  }
  if (::close(fd) != 0) ThrowWriteError(errno);
}

mode_t CurrentUmask() {
  const mode_t mask = ::umask(022);
  ::umask(mask);
  return mask;
}

// Replaces the file's content with `text` so that it holds either the old or
// the new content, never a half-written one: the text goes to a temporary
// file in the same folder, which is then renamed over it. The file keeps its
// permissions; a symbolic link is written through, to its target. A
// write-protected file is left alone, as writing into it would be refused.
void ReplaceFileContent(const std::string& name, const std::string& text) {
  const std::string path = FollowLinks(ResolvePath(name));
  mode_t mode = 0666 & ~CurrentUmask();
  struct stat st;
  if (::stat(path.c_str(), &st) == 0) {
    if (S_ISDIR(st.st_mode)) ThrowWriteError(EISDIR);
    if ((st.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0 || ::access(path.c_str(), W_OK) != 0)
      ThrowWriteError(EACCES);
    // Anything but a regular file (a device, a pipe) is written as it is.
    if (!S_ISREG(st.st_mode)) return RewriteInPlace(path, text);
    mode = st.st_mode & 07777;
  }
  const std::string folder = FolderOf(path), base = BaseOf(path);
  RemoveStalePartials(folder, base);
  std::string temp = folder + "/" + PartialPrefix(base) + std::string(kPartialRandomLength, 'X');
  const int fd = ::mkstemp(temp.data());
  if (fd < 0) return RewriteInPlace(path, text);
  try {
    WriteAll(fd, text);
    if (::fchmod(fd, mode) != 0 || ::fsync(fd) != 0) ThrowWriteError(errno);
  } catch (...) {
    ::close(fd);
    ::unlink(temp.c_str());
    throw;
  }
  if (::close(fd) != 0) {
    const int error = errno;
    ::unlink(temp.c_str());
    ThrowWriteError(error);
  }
  if (::rename(temp.c_str(), path.c_str()) != 0) {
    const int error = errno;
    ::unlink(temp.c_str());
    ThrowWriteError(error);
  }
}

}  // namespace

// ---------------------------------------------------------------- life cycle

TGameManager::TGameManager() {
  objects = std::make_unique<TGameObjectList>();
  LoadProgress();
  BuildMenu();
  citizenSpeed = kCitizenSpeed;
  state = kStateMenu;
}

TGameManager::~TGameManager() noexcept(false) {
  player = nullptr;
  objects.reset();
  SaveProgress();
}

void TGameManager::BuildMenu() {
  const int W = mainForm->ClientWidth, H = mainForm->ClientHeight;

  menuBack = new TGLHUDSprite(mainForm->mainMenu);
  menuBack->Material.Texture.LoadFromFile(kMenuBackPicture);
  menuBack->Material.Texture.Disabled = false;
  menuBack->Height = static_cast<float>(H);
  menuBack->Width = static_cast<float>(W);
  menuBack->SetPosition(static_cast<float>(W / 2), static_cast<float>(H / 2), 0);

  btnStart = new TMyButton();
  btnExit = new TMyButton();

  btnStart->SetPosition(MenuButtonX(W), StartButtonY(H), 0);
  btnStart->OnClick = {this, &TGameManager::StartGame};
  btnStart->SetCaption(StartCaption());
  btnStart->HitRect = HitRectOf(*btnStart);

  btnExit->SetPosition(MenuButtonX(W), ExitButtonY(H), 0);
  btnExit->SetCaption(ExitCaption());
  btnExit->HitRect = HitRectOf(*btnExit);
  btnExit->OnClick = {this, &TGameManager::ExitGame};
}

// ---------------------------------------------------------------- menu

void TGameManager::MouseDown(int X, int Y) {
  if (state != kStateMenu) return;
  btnStart->MouseDown(X, Y);
  btnExit->MouseDown(X, Y);
}

void TGameManager::MouseMove(int X, int Y) {
  if (state != kStateMenu) return;
  btnStart->MouseMove(X, Y);
  btnExit->MouseMove(X, Y);
}

void TGameManager::MouseUp(int X, int Y) {
  if (state != kStateMenu) return;
  btnStart->MouseUp(X, Y);
  btnExit->MouseUp(X, Y);
}

void TGameManager::ExitGame() { mainForm->Close(); }

// ---------------------------------------------------------------- play

void TGameManager::StartGame() {
  state = kStatePlaying;
  // The old player goes with the list; until the new one exists there is
  // none, and the frame step leaves the level-end test alone.
  player = nullptr;
  objects->FreeAll();
  player = static_cast<TAlkash*>(objects->AddObject(new TAlkash()));
  LoadLevel(LevelFileName(level));
  if (level == kIntroLevel) ShowMessage(IntroMessage());
  points = 0;
}

void TGameManager::Progress(float deltaTime) {
  if (!mainForm->manager) return;

  if (state == kStatePlaying) {
    mainForm->mainMenu->SetVisible(false);
    mainForm->world->SetVisible(true);
    mainForm->inGameUI->SetVisible(true);

    objects->StepAll(deltaTime);
    points += kPointsPerFrame;
    mainForm->score->Text = PointsText(points);

    if (player && player->Y() >= kLevelEndY) {
      // Any level from the last one up ends the game; the step is taken in
      // 64 bits so that a "Save" holding the largest integer does too.
      const int newLevel = static_cast<int>(std::min<int64_t>(int64_t{level} + 1, kLastLevel + 1));
      SetLevel(newLevel);
      if (newLevel <= kLastLevel) {
        // The finished level's objects stay; the next level's join them.
        LoadLevel(LevelFileName(level));
        ShowMessage(LevelMessage(level));
        player->SetY(kPlayerStartY);
        mainForm->Camera->SetY(kPlayerStartY);
      }
    }
  }
  if (state == kStateMenu) {
    mainForm->mainMenu->SetVisible(true);
    mainForm->world->SetVisible(false);
    mainForm->inGameUI->SetVisible(false);
  }

  if (IsKeyDown(VK_ESCAPE)) state = kStateMenu;

  btnStart->UpdateLook();
  btnExit->UpdateLook();
}

void TGameManager::SetLevel(int newLevel) {
  if (newLevel > kLastLevel) {
    ShowMessage(FinalMessage(points));
    ExitGame();
  } else {
    level = newLevel;
  }
}

// ---------------------------------------------------------------- progress file

void TGameManager::LoadProgress() { level = ReadIntegerFromTextFile(kSaveFileName); }

void TGameManager::SaveProgress() { ReplaceFileContent(kSaveFileName, std::to_string(level) + "\r\n"); }

// ---------------------------------------------------------------- levels

void TGameManager::LoadLevel(const std::string& FileName) {
  TFileStream stream(FileName, fmOpenRead | fmShareDenyWrite);
  ParseLevel(stream);
}

void TGameManager::ParseLevel(TStream& stream) { ParseLevelInto(stream, *objects); }

int LevelKindIndex(const std::string& tagName) {
  const std::string word = UpperCaseAscii(tagName);
  for (size_t i = 0; i < std::size(kLevelKindWords); ++i)
    if (word == kLevelKindWords[i]) return static_cast<int>(i);
  return -1;
}

TGameObject* NewLevelObjectOfKind(int kind) {
  static_assert(std::size(kLevelKindWords) == 4 && std::size(kLevelKindAfterLoad) == 4);
  switch (kind) {
    case 0: return new TGrass();
    case 1: return new TLighter();
    case 2: return new TCitizen();
    case 3: return new TAsfalt(1);
    default: return nullptr;
  }
}

TGameObject* NewLevelObject(const std::string& tagName) { return NewLevelObjectOfKind(LevelKindIndex(tagName)); }

namespace {

// The loader's element: a new object at the end of the world list, which
// owns it from then on, and every pair to its ReadProperty.
struct TLoadedElement {
  TGameObjectList& objects;
  TGameObject* object = nullptr;

  void Make(int kind) { object = objects.AddObject(NewLevelObjectOfKind(kind)); }
  void Pair(const std::string& name, const std::string& value) { object->ReadProperty(name, value); }
  void AfterLoad() { object->AfterLoad(); }
};

}  // namespace

void ParseLevelInto(TStream& stream, TGameObjectList& objects) {
  TMemoryStream body;
  TTextParser parser(false);
  parser.SetStream(&stream);
  std::string tagName;
  TLoadedElement element{objects};
  do {
    parser.ReadElement(body, tagName);
    ApplyLevelElement(parser, body, tagName, element);
  } while (!parser.EndOfStream());
}
