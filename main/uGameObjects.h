// The kinds of world object: passers-by, asphalt, lanterns, grass, and the
// player's drunk figure.
#pragma once

#include "uGameObject.h"

// A passer-by walking down the street at the manager's citizenSpeed.
class TCitizen : public TStaticGameObject {
 public:
  TCitizen();
  TObjectKind ObjectKind() const override;
  void Step(float deltaTime) override;
  void SaveToLines(platform::TStringList& lines) override;
};

// An asphalt tile; TypeNumber chooses its picture "Image\asflt<n>.bmp".
class TAsfalt : public TStaticGameObject {
 public:
  explicit TAsfalt(int32_t number);
  TObjectKind ObjectKind() const override { return TObjectKind::Asfalt; }
  void SaveToLines(platform::TStringList& lines) override;
  void AfterLoad() override;
};

// A street lantern, 2 x 2.5 units.
class TLighter : public TStaticGameObject {
 public:
  TLighter();
  TObjectKind ObjectKind() const override { return TObjectKind::Lighter; }
  void SaveToLines(platform::TStringList& lines) override;
};

class TGrass : public TStaticGameObject {
 public:
  TGrass();
  TObjectKind ObjectKind() const override { return TObjectKind::Grass; }
  void SaveToLines(platform::TStringList& lines) override;
};

// The player: walks by the arrow keys, pulls the camera along, and costs
// points near passers-by.
class TAlkash : public TDinamicGameObject {
 public:
  TAlkash();
  TObjectKind ObjectKind() const override { return TObjectKind::Alkash; }
  void Step(float deltaTime) override;
};
