// The base of everything in the street world: a sprite under the form's
// `world` node with its own picture, and the hooks the game drives it by.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/Classes.h"
#include "platform/ObjectBlocks.h"
#include "platform/Scene.h"

// Whether world objects are carved out of blocks of their own (see
// TGameObject::operator new); not under AddressSanitizer.
inline constexpr bool kGameObjectBlocks = platform::TObjectBlocks::kInUse;

// What a world object is, as each object tells it (TGameObject::ObjectKind), so
// that a scan of the world for one kind (the player looking for
// passers-by) tells the objects apart by a byte the list keeps beside each
// entry. An object of no kind the game knows is `Other`.
enum class TObjectKind : uint8_t { Other, Grass, Lighter, Citizen, Asfalt, Alkash };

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

  // The object's kind; fixed for its life, since its class is. The world
  // list notes it when the object is added.
  virtual TObjectKind ObjectKind() const { return TObjectKind::Other; }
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

  // World objects are built in the order the list steps them (each is added
  // to the list as soon as it is built), so they are carved one after the
  // other out of large blocks of their own: a frame's pass then walks memory
  // in order, from one cache line to the next (platform/ObjectBlocks.h).
  static void* operator new(std::size_t size);
  static void operator delete(void* memory, std::size_t size) noexcept;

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
