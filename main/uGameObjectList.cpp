#include "uGameObjectList.h"

#include <algorithm>

TGameObjectList::~TGameObjectList() { FreeAll(); }

TGameObject* TGameObjectList::AddObject(TGameObject* obj) {
  if (!obj) return nullptr;
  try {
    items_.push_back({obj, &typeid(*obj)});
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
  const size_t n = items_.size();
  size_t firstFlagged = n;
  for (size_t i = 0; i < n; ++i) {
    TGameObject* obj = items_[i].object;
    obj->Step(deltaTime);
    if (obj->toRemove && firstFlagged == n) firstFlagged = i;
  }
  PurgeFrom(firstFlagged);
}

void TGameObjectList::PurgeRemoved() { PurgeFrom(0); }

void TGameObjectList::PurgeFrom(size_t start) {
  // One pass that closes the gaps as it goes: the same survivors in the same
  // order as deleting the flagged entries one by one, without moving the
  // tail once per removal.
  auto flagged = [](const TEntry& entry) { return entry.object->toRemove; };
  if (start >= items_.size()) return;
  auto first =
      std::find_if(items_.begin() + static_cast<std::ptrdiff_t>(start), items_.end(), flagged);
  if (first == items_.end()) return;
  auto out = first;
  for (auto it = first; it != items_.end(); ++it) {
    if (flagged(*it))
      delete it->object;  // its sprite leaves `world`
    else
      *out++ = *it;
  }
  items_.erase(out, items_.end());
}

void TGameObjectList::FreeAll() {
  // Detach the entries first so that nothing can reach a freed object
  // through the list while the others are being freed.
  std::vector<TEntry> items;
  items.swap(items_);
  for (const TEntry& entry : items) delete entry.object;
}
