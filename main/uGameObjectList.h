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
  // themselves. An object sets only its own toRemove, from its own Step (or
  // before the pass): each flag is read right after its object's step.
  void StepAll(float deltaTime);
  void PurgeRemoved();
  void FreeAll();

  int Count() const { return static_cast<int>(objects_.size()); }
  TGameObject* Items(int index) const { return objects_[static_cast<size_t>(index)]; }
  // The kind of the object at `index`, noted when it was added (an object's
  // kind never changes): lets a scan for one kind skip the others without
  // touching them.
  TObjectKind KindOf(int index) const { return kinds_[static_cast<size_t>(index)]; }

 private:
  // Frees the flagged objects from index `start` on.
  void PurgeFrom(size_t start);

  // Two parallel arrays, entry i of each for the same object: the frame's
  // pass reads only the objects, a scan for one kind only the kinds, a byte
  // an entry, so neither walks the other's bytes.
  std::vector<TGameObject*> objects_;
  std::vector<TObjectKind> kinds_;
};
