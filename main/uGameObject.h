// The base of everything in the street world: a sprite under the form's
// `world` node with its own picture, and the hooks the game drives it by.
#pragma once

#include <cstdint>
#include <string>

#include "platform/Classes.h"
#include "platform/Scene.h"

// Selects the scenery constructor: TGameObject(CreateScenery, "trava").
struct TCreateScenery {};
inline constexpr TCreateScenery CreateScenery{};

// The attribute keys a level element's pairs may name (compared ignoring
// letter case).
inline constexpr const char* kLevelAttributeKeys[] = {"POSX", "POSY", "TYPE", "ROLL"};

class TGameObject : public platform::TGLSprite {
 public:
  // Plain construction: a sprite in `world` with the picture
  // "Image\<pictureName>.bmp", standing at (0.5, 0.5, 0).
  explicit TGameObject(const std::string& pictureName);
  ~TGameObject() override = default;

  virtual void Step(float deltaTime);
  virtual void SaveToLines(platform::TStringList& lines);
  virtual void AfterLoad();

  // The level loader's attribute handler: ApplyProperty, result ignored.
  void ReadProperty(const std::string& Name, const std::string& Value);
  // Applies POSX, POSY, TYPE or ROLL (kLevelAttributeKeys); false for any
  // other key. The value is converted first, whatever the key.
  bool ApplyProperty(const std::string& Name, const std::string& Value);
  // Appends the object as a level element under `kindWord`.
  void WriteProperties(platform::TStringList& lines, const std::string& kindWord, bool writePosX,
                       bool writeOthers, bool reserved1, bool reserved2);

  bool toRemove = false;
  int32_t TypeNumber = 0;

 protected:
  // Scenery construction: plain construction, then the colour key from the
  // bottom-right pixel, replace mode and the 50% alpha test.
  TGameObject(TCreateScenery, const std::string& pictureName);
};

class TStaticGameObject : public TGameObject {
 public:
  using TGameObject::TGameObject;
};

class TDinamicGameObject : public TGameObject {
 public:
  using TGameObject::TGameObject;
};
