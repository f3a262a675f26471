// Where the world sprites lie, so a frame only touches those in view. The
// index listens to the scene (sprites added, moved, resized, removed) and
// keeps, for every node that has sprite children, a uniform grid of those
// children over X and Y in the node's own coordinates (so moving the parent
// moves its whole grid for free). Each sprite sits in the cell of its centre;
// a query widens the area by the largest half-size a cell may hold, and
// sprites larger than that (or not at a finite place) live in a short list
// checked every time.
#pragma once

#include <cstdint>
#include <memory>
#include <unordered_map>
#include <vector>

#include "platform/Scene.h"

namespace platform {

class TSpatialIndex : public ISceneObserver {
 public:
  TSpatialIndex() = default;
  ~TSpatialIndex() override;
  TSpatialIndex(const TSpatialIndex&) = delete;
  TSpatialIndex& operator=(const TSpatialIndex&) = delete;

  // Starts following `scene` (indexing the sprites it already has), leaving
  // the scene followed before. Null just leaves.
  void Attach(TGLScene* scene);
  TGLScene* Scene() const { return scene_; }

  // True when every child of `parent` is an indexed sprite, so the caller can
  // take them from Query instead of walking them.
  bool HoldsAllChildrenOf(const TGLBaseSceneObject& parent) const;
  // The sprite children of `parent` whose rectangles overlap the area (in
  // the parent's coordinates), in the order they were created.
  void Query(const TGLBaseSceneObject& parent, float left, float bottom, float right, float top,
             std::vector<const TGLSprite*>& out) const;
  size_t Size() const { return records_.size(); }

  // ISceneObserver
  void NodeAdded(TGLBaseSceneObject& node) override;
  void NodeRemoved(TGLBaseSceneObject& node) override;
  void NodeMoved(TGLBaseSceneObject& node) override;
  void SceneDestroyed(TGLScene& scene) override;

 private:
  struct Item {
    const TGLSprite* sprite;
    uint64_t sequence;
  };
  struct Grid {
    std::unordered_map<int64_t, std::vector<Item>> cells;
    std::vector<Item> large;  // too large, or not at a finite place
    size_t size = 0;
  };
  struct Record {
    Grid* grid;
    int64_t cell;  // kLargeCell for the large list
    uint32_t slot;
    uint64_t sequence;
  };

  void Insert(const TGLSprite& sprite, uint64_t sequence);
  void Remove(const TGLSprite& sprite);
  void IndexSubtree(const TGLBaseSceneObject& node);
  std::vector<Item>& ListOf(Grid& grid, int64_t cell);

  TGLScene* scene_ = nullptr;
  uint64_t nextSequence_ = 0;
  std::unordered_map<const TGLBaseSceneObject*, std::unique_ptr<Grid>> grids_;
  std::unordered_map<const TGLSprite*, Record> records_;
};

}  // namespace platform
