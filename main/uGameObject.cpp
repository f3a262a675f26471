#include "uGameObject.h"

#include <sys/mman.h>

#include <cassert>
#include <cmath>
#include <cstdint>
#include <new>

#include "platform/Errors.h"
#include "platform/Graphics.h"
#include "uMain.h"
#include "uUtils.h"

namespace {

// Every world object is a child of the form's `world` group.
platform::TGLBaseSceneObject* WorldGroup() {
  assert(mainForm && mainForm->world && "world objects need the main form's world group");
  return mainForm->world;
}

// Round half to even into a 32-bit integer. A value outside that range is
// refused like any other number the level format cannot use, rather than
// wrapping around into some unrelated picture number.
int32_t RoundToInt32(float value, const std::string& text) {
  double v = value;
  double r = std::floor(v);
  double frac = v - r;
  if (frac > 0.5 || (frac == 0.5 && std::fmod(r, 2.0) != 0.0)) r += 1.0;
  if (!(r >= -2147483648.0 && r <= 2147483647.0))
    throw platform::EConvertError(
        platform::Format("'%s' is not a valid floating point value", {text}));
  return static_cast<int32_t>(r);
}

std::string QuotedLine(const char* key, float value) {
  return std::string(key) + "\"" + FloatToFixedText(value, 2) + "\"";
}

// The blocks world objects are made in. Each block is 2 MiB, aligned to its
// size, and begins with a cache line that counts its objects still alive;
// after it come 128-byte slots on cache-line boundaries, handed out strictly
// one after the other. A freed slot is not reused on its own: the block goes
// back to the system once all its objects are freed, or, if it is the block
// being filled, starts over from its first slot. So objects made one after
// the other lie one after the other, also after passers-by have left, and
// emptying the world (a new game) lets the next level start on a fresh run.
class TObjectBlocks {
 public:
  static constexpr std::size_t kSlotSize = 128;

  void* Allocate() {
    if (next_ == end_) StartBlock();
    ++current_->live;
    void* slot = next_;
    next_ += kSlotSize;
    return slot;
  }

  void Free(void* slot) noexcept {
    auto* block = reinterpret_cast<TBlockHeader*>(reinterpret_cast<std::uintptr_t>(slot) &
                                                  ~(kBlockSize - 1));
    if (--block->live > 0) return;
    if (block == current_)
      next_ = FirstSlot(block);
    else
      ::munmap(block, kBlockSize);
  }

 private:
  static constexpr std::size_t kBlockSize = std::size_t{1} << 21;
  static constexpr std::size_t kHeaderSize = 64;
  static constexpr std::size_t kSlotsPerBlock = (kBlockSize - kHeaderSize) / kSlotSize;

  struct TBlockHeader {
    std::size_t live;
  };

  static char* FirstSlot(TBlockHeader* block) {
    return reinterpret_cast<char*>(block) + kHeaderSize;
  }

  void StartBlock() {
    // Twice the size, so that an aligned block lies somewhere inside; the
    // rest is given back at once.
    void* area =
        ::mmap(nullptr, 2 * kBlockSize, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (area == MAP_FAILED) throw std::bad_alloc();
    const auto start = reinterpret_cast<std::uintptr_t>(area);
    const std::uintptr_t aligned = (start + kBlockSize - 1) & ~(kBlockSize - 1);
    if (aligned > start) ::munmap(area, aligned - start);
    if (aligned + kBlockSize < start + 2 * kBlockSize)
      ::munmap(reinterpret_cast<void*>(aligned + kBlockSize), start + kBlockSize - aligned);
    // One huge page where the system offers them: a walk over a million
    // objects then needs a few dozen address translations, not tens of
    // thousands.
    ::madvise(reinterpret_cast<void*>(aligned), kBlockSize, MADV_HUGEPAGE);
    // The block being left is freed by its last object, as any other.
    current_ = new (reinterpret_cast<void*>(aligned)) TBlockHeader{0};
    next_ = FirstSlot(current_);
    end_ = next_ + kSlotsPerBlock * kSlotSize;
  }

  TBlockHeader* current_ = nullptr;
  char* next_ = nullptr;
  char* end_ = nullptr;
};

// Every kind of world object adds no fields of its own, so each fits a slot.
static_assert(sizeof(TGameObject) <= TObjectBlocks::kSlotSize);

// Built on first use and never destroyed: objects may still be freed while
// the program's statics are torn down.
TObjectBlocks& ObjectBlocks() {
  static TObjectBlocks* blocks = new TObjectBlocks();
  return *blocks;
}

}  // namespace

void* TGameObject::operator new(std::size_t size) {
  if (kGameObjectBlocks && size <= TObjectBlocks::kSlotSize) return ObjectBlocks().Allocate();
  return ::operator new(size);
}

void TGameObject::operator delete(void* memory, std::size_t size) noexcept {
  if (!memory) return;
  if (kGameObjectBlocks && size <= TObjectBlocks::kSlotSize)
    ObjectBlocks().Free(memory);
  else
    ::operator delete(memory);
}

TGameObject::TGameObject(const std::string& pictureName) : platform::TGLSprite(WorldGroup()) {
  // Should reading fail, the sprite's destructor takes it out of `world`
  // again, so a failed construction leaves nothing behind.
  Material.Texture.SetPicture(platform::LoadBitmapFile("Image\\" + pictureName + ".bmp"));
  Material.Texture.Disabled = false;
  SetPosition(X() + 0.5f, Y() + 0.5f, Z());
}

TGameObject::TGameObject(TCreateScenery, const std::string& pictureName)
    : TGameObject(pictureName) {
  Material.Texture.ImageAlpha = platform::tiaBottomRightPointColorTransparent;
  Material.Texture.TextureMode = platform::tmReplace;
  Material.BlendingMode = platform::bmAlphaTest50;
}

void TGameObject::Step(float) {}

void TGameObject::SaveToLines(platform::TStringList&) {}

void TGameObject::AfterLoad() {}

void TGameObject::ReadProperty(const std::string& Name, const std::string& Value) {
  ApplyProperty(Name, Value);
}

bool TGameObject::ApplyProperty(const std::string& Name, const std::string& Value) {
  std::string key = UpperCaseAscii(Name);
  // Converted before the key is looked at: an unknown key must still carry a
  // number.
  float value = StrToFloatDot(Value);
  if (key == "POSX") {
    SetPosition(value, Y(), 0);
  } else if (key == "POSY") {
    SetPosition(X(), value, 0);
  } else if (key == "TYPE") {
    TypeNumber = RoundToInt32(value, Value);
  } else if (key == "ROLL") {
    SetRollAngle(value);
  } else {
    return false;
  }
  return true;
}

void TGameObject::WriteProperties(platform::TStringList& lines, const std::string& kindWord,
                                  bool writePosX, bool writeOthers, bool /*reserved1*/,
                                  bool /*reserved2*/) {
  if (!kindWord.empty()) lines.Add("<" + kindWord + ">");
  if (writePosX) lines.Add(QuotedLine("PosX= ", X()));
  if (writeOthers) {
    lines.Add(QuotedLine("PosY= ", Y()));
    // An integer needs no float conversion (which would blur numbers past 2^24).
    lines.Add("Type= \"" + std::to_string(TypeNumber) + ".00\"");
    lines.Add(QuotedLine("Roll= ", RollAngle()));
  }
  if (!kindWord.empty()) lines.Add("</" + kindWord + ">");
}
