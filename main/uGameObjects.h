// The kinds of world object: passers-by, asphalt, lanterns, grass, and the
// player's drunk figure.
#pragma once

#include "uGameObject.h"

// A passer-by walking down the street at the manager's citizenSpeed.
class TCitizen : public TStaticGameObject {
 public:
  TCitizen();
  void Step(float deltaTime) override;
  void SaveToLines(platform::TStringList& lines) override;
};

// An asphalt tile; TypeNumber chooses its picture "Image\asflt<n>.bmp".
class TAsfalt : public TStaticGameObject {
 public:
  explicit TAsfalt(int32_t number);
  void SaveToLines(platform::TStringList& lines) override;
  void AfterLoad() override;
};

// A street lantern, 2 x 2.5 units.
class TLighter : public TStaticGameObject {
 public:
  TLighter();
  void SaveToLines(platform::TStringList& lines) override;
};

class TGrass : public TStaticGameObject {
 public:
  TGrass();
  void SaveToLines(platform::TStringList& lines) override;
};

// The player: walks by the arrow keys, pulls the camera along, and costs
// points near passers-by.
class TAlkash : public TDinamicGameObject {
 public:
  TAlkash();
  void Step(float deltaTime) override;
};
