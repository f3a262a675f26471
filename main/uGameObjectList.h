// The owning list of every world object, stepped once per frame in order.
#pragma once

#include <vector>

#include "uGameObject.h"

class TGameObjectList {
 public:
  TGameObjectList() = default;
  // Frees every object first, as FreeAll.
  ~TGameObjectList();
  TGameObjectList(const TGameObjectList&) = delete;
  TGameObjectList& operator=(const TGameObjectList&) = delete;

  // Appends obj (the list owns it from now on) and returns it; null is
  // ignored and null returned.
  TGameObject* AddObject(TGameObject* obj);
  // Steps every object once, in order, then frees those that flagged
  // themselves.
  void StepAll(float deltaTime);
  void PurgeRemoved();
  void FreeAll();

  int Count() const { return static_cast<int>(items_.size()); }
  TGameObject* Items(int index) const { return items_[static_cast<size_t>(index)]; }

 private:
  std::vector<TGameObject*> items_;
};
