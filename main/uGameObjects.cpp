#include "uGameObjects.h"

#include <cmath>
#include <string>
#include <typeinfo>

#include "platform/Forms.h"
#include "uGameManager.h"
#include "uMain.h"

namespace {

constexpr float kRemoveBelowY = -20.0f;
constexpr float kLanternWidth = 2.0f;
constexpr float kLanternHeight = 2.5f;
constexpr float kPlayerStartZ = 0.1f;
constexpr float kWalkSpeed = 1.0f;          // world units per second, per axis
constexpr float kCameraAhead = 2.0f;        // camera stands this far above the player...
constexpr float kCameraFollowsUpTo = 4.0f;  // ...until it has passed this Y
constexpr float kTouchDistance = 0.8f;
constexpr float kTouchPenalty = 5.0f;

// Pixel-sharp, fully opaque only, colour key from the bottom-left pixel: the
// look of the figures (passers-by and the player).
void SetFigureLook(platform::TGLMaterial& material) {
  material.Texture.ImageAlpha = platform::tiaTopLeftPointColorTransparent;
  material.Texture.TextureMode = platform::tmReplace;
  material.Texture.MagFilter = platform::maNearest;
  material.Texture.FilteringQuality = platform::tfAnisotropic;
  material.BlendingMode = platform::bmAlphaTest100;
}

std::string AsphaltPictureName(int32_t number) { return "asflt" + std::to_string(number); }

}  // namespace

// ---------------------------------------------------------------- TCitizen

TCitizen::TCitizen() : TStaticGameObject(CreateScenery, "citizen") { SetFigureLook(Material); }

// A passer-by of exactly this class: a class made from it is some other
// object, which the player does not count (operator== on the classes, which
// holds across program modules, unlike their addresses).
TObjectKind TCitizen::ObjectKind() const {
  return typeid(*this) == typeid(TCitizen) ? TObjectKind::Citizen : TObjectKind::Other;
}

void TCitizen::Step(float deltaTime) {
  TStaticGameObject::Step(deltaTime);
  SetY(Y() - mainForm->manager->citizenSpeed * deltaTime);
  if (Y() < kRemoveBelowY) toRemove = true;
}

void TCitizen::SaveToLines(platform::TStringList& lines) {
  TStaticGameObject::SaveToLines(lines);
  WriteProperties(lines, "CITIZEN", true, true, false, false);
}

// ---------------------------------------------------------------- TAsfalt

TAsfalt::TAsfalt(int32_t number) : TStaticGameObject(CreateScenery, AsphaltPictureName(number)) {
  TypeNumber = number;
}

void TAsfalt::SaveToLines(platform::TStringList& lines) {
  TStaticGameObject::SaveToLines(lines);
  WriteProperties(lines, "ASFALT", true, true, false, true);
}

void TAsfalt::AfterLoad() {
  TStaticGameObject::AfterLoad();
  // Replaces the picture read at construction; the settings stay. A missing
  // file empties the picture and raises, the tile itself stays.
  Material.Texture.LoadFromFile("Image\\" + AsphaltPictureName(TypeNumber) + ".bmp");
}

// ---------------------------------------------------------------- TLighter

TLighter::TLighter() : TStaticGameObject(CreateScenery, "Lantern") {
  SetWidth(kLanternWidth);
  SetHeight(kLanternHeight);
}

void TLighter::SaveToLines(platform::TStringList& lines) {
  TStaticGameObject::SaveToLines(lines);
  WriteProperties(lines, "LIGHT", true, true, false, false);
}

// ---------------------------------------------------------------- TGrass

TGrass::TGrass() : TStaticGameObject(CreateScenery, "trava") {}

void TGrass::SaveToLines(platform::TStringList& lines) {
  TStaticGameObject::SaveToLines(lines);
  WriteProperties(lines, "GRASS", true, true, false, false);
}

// ---------------------------------------------------------------- TAlkash

TAlkash::TAlkash() : TDinamicGameObject("alkash") {
  SetPosition(X(), kPlayerStartY, kPlayerStartZ);
  SetFigureLook(Material);
}

void TAlkash::Step(float deltaTime) {
  TDinamicGameObject::Step(deltaTime);
  float d = kWalkSpeed * deltaTime;
  // Each key acts on the coordinate as the keys before it left it.
  if (platform::IsKeyDown(platform::VK_UP)) SetY(Y() + d);
  if (platform::IsKeyDown(platform::VK_DOWN)) SetY(Y() - d);
  if (platform::IsKeyDown(platform::VK_RIGHT)) SetX(X() + d);
  if (platform::IsKeyDown(platform::VK_LEFT)) SetX(X() - d);

  platform::TGLCamera* camera = mainForm->Camera;
  if (camera->Y() <= kCameraFollowsUpTo) camera->SetY(Y() + kCameraAhead);

  // Every passer-by in reach costs points, once per frame each. The list
  // holds every tile too and is scanned every frame, so the cheap tests come
  // first: the kind the list noted for each entry, then - for objects
  // beside the player under a group at the origin, whose positions are
  // their absolute ones - each coordinate gap, as the distance is never
  // smaller than any of them. Only what is left gets the full distance.
  TGameManager& manager = *mainForm->manager;
  const TGameObjectList& objects = *manager.objects;
  const platform::TGLBaseSceneObject* const group = Parent();
  const platform::TVector3f origin = group ? group->AbsolutePosition() : platform::TVector3f{};
  const bool groupAtOrigin = group && origin.X == 0 && origin.Y == 0 && origin.Z == 0;
  const platform::TVector3f me = Position();
  const int n = objects.Count();
  for (int i = 0; i < n; ++i) {
    if (objects.KindOf(i) != TObjectKind::Citizen) continue;
    const TGameObject* obj = objects.Items(i);
    if (groupAtOrigin && obj->Parent() == group) {
      const platform::TVector3f& p = obj->Position();
      if (std::fabs(p.X - me.X) > kTouchDistance || std::fabs(p.Y - me.Y) > kTouchDistance ||
          std::fabs(p.Z - me.Z) > kTouchDistance)
        continue;
    }
    if (DistanceTo(*obj) <= kTouchDistance) manager.points -= kTouchPenalty;
  }
}
