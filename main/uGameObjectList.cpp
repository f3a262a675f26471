#include "uGameObjectList.h"

#include <algorithm>

TGameObjectList::~TGameObjectList() { FreeAll(); }

TGameObject* TGameObjectList::AddObject(TGameObject* obj) {
  if (!obj) return nullptr;
  try {
    // Room in both arrays first, so that the two appends below cannot fail
    // halfway and leave them different lengths.
    if (objects_.size() == objects_.capacity() || kinds_.size() == kinds_.capacity()) {
      const size_t room = std::max<size_t>(2 * objects_.size(), 16);
      objects_.reserve(room);
      kinds_.reserve(room);
    }
    kinds_.push_back(obj->ObjectKind());
    objects_.push_back(obj);
  } catch (...) {
    // The list took the object over: it must not leak when the entry
    // cannot be made.
    delete obj;
    throw;
  }
  return obj;
}

void TGameObjectList::StepAll(float deltaTime) {
  // Objects only flag themselves during the pass; nothing enters or leaves
  // until the purge, so every object is stepped exactly once. Each flag is
  // looked at right after its object's step, while the object is still in
  // the cache: a frame in which nobody leaves needs no second pass over the
  // objects, and one in which somebody does purges from there on only.
  //
  // The objects lie one after the other in memory (see uGameObject.cpp), so
  // the pass walks memory in order, which the processor fetches ahead of it
  // by itself.
  //
  // The array is read afresh at each entry: a step is not meant to add
  // objects, but should one do so the array may have moved; what it adds
  // waits for the next frame, as the count is taken once.
  const size_t n = objects_.size();
  size_t firstFlagged = n;
  for (size_t i = 0; i < n; ++i) {
    TGameObject* obj = objects_[i];
    obj->Step(deltaTime);
    if (obj->toRemove && firstFlagged == n) firstFlagged = i;
  }
  PurgeFrom(firstFlagged);
}

void TGameObjectList::PurgeRemoved() { PurgeFrom(0); }

void TGameObjectList::PurgeFrom(size_t start) {
  // One pass that closes the gaps as it goes: the same survivors in the same
  // order as deleting the flagged entries one by one, without moving the
  // tail once per removal. Both arrays close the same gaps.
  const size_t n = objects_.size();
  size_t i = start;
  while (i < n && !objects_[i]->toRemove) ++i;
  size_t out = i;
  for (; i < n; ++i) {
    TGameObject* obj = objects_[i];
    if (obj->toRemove) {
      delete obj;  // its sprite leaves `world`
    } else {
      objects_[out] = obj;
      kinds_[out] = kinds_[i];
      ++out;
    }
  }
  objects_.resize(out);
  kinds_.resize(out);
}

void TGameObjectList::FreeAll() {
  // Detach the entries first so that nothing can reach a freed object
  // through the list while the others are being freed.
  std::vector<TGameObject*> objects;
  objects.swap(objects_);
  kinds_.clear();
  for (TGameObject* obj : objects) delete obj;
}
