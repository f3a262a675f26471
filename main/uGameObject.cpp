#include "uGameObject.h"

#include <cassert>
#include <cmath>
#include <cstdint>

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

// Every kind of world object adds no fields of its own, so each fits a slot.
static_assert(sizeof(TGameObject) <= platform::TObjectBlocks::kSlotSize);

// Built on first use and never destroyed: objects may still be freed while
// the program's statics are torn down.
platform::TObjectBlocks& ObjectBlocks() {
  static auto* blocks = new platform::TObjectBlocks();
  return *blocks;
}

}  // namespace

void* TGameObject::operator new(std::size_t size) { return ObjectBlocks().Allocate(size); }

void TGameObject::operator delete(void* memory, std::size_t size) noexcept {
  ObjectBlocks().Free(memory, size);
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
