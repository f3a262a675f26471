/*
 * Keeps, for each parent node, a grid of its sprite children keyed by the 2 × 2 cell that holds
 * each centre, plus a "large" list for sprites too big for a cell or not at a finite place. Attach
 * indexes the scene's existing sprites and registers as its observer. From then on NodeAdded,
 * NodeMoved and NodeRemoved keep grids_ and records_ in step. records_ stores each sprite's grid,
 * cell and slot, so a removal is a constant-time swap. Each sprite carries a creation sequence
 * that survives moves, and Query sorts by it to return overlaps in creation order.
 */
#include "platform/sdl/SpatialIndex.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace platform {

namespace {

// A street tile is 1 x 1 and the view 10 x 6.5: a few dozen cells per query.
constexpr float kCellSize = 2.0f;
// Sprites up to this half-size go into a cell; a query widens by this much.
constexpr float kMaxCellHalfSize = kCellSize;
// The key of the large list. CellKey yields it only for x = INT32_MIN and y = 0, and the 1e9 bound
// in CellIndex rules that x out.
constexpr int64_t kLargeCell = std::numeric_limits<int64_t>::min();
// Keeps every accepted index well inside int32's range, so the cast in CellIndex cannot overflow.
constexpr float kMaxCellIndex = 1e9f;

// Example: v = -0.5 gives floor(-0.25) = -1, so cell -1 covers [-2, 0). Infinite values, NaN and
// cells beyond ±1e9 return false, which sends the sprite to the large list.
bool CellIndex(float v, int32_t& out) {
  float c = std::floor(v / kCellSize);
  if (!(std::fabs(c) <= kMaxCellIndex)) return false;  // also false for NaN
  out = static_cast<int32_t>(c);
  return true;
}

// Packs x into the high 32 bits and y into the low 32, going through unsigned types so negative
// indexes keep their bit patterns: (-1, 2) gives 0xFFFFFFFF00000002.
int64_t CellKey(int32_t x, int32_t y) {
  return static_cast<int64_t>(static_cast<uint64_t>(static_cast<uint32_t>(x)) << 32 |
                              static_cast<uint32_t>(y));
}

// The comparisons are strict, so a sprite that only touches the area's edge does not count. A
// negative width or height counts by its magnitude.
bool Overlaps(const TGLSprite& s, float left, float bottom, float right, float top) {
  float hw = std::fabs(s.Width()) / 2, hh = std::fabs(s.Height()) / 2;
  return s.X() + hw > left && s.X() - hw < right && s.Y() + hh > bottom && s.Y() - hh < top;
}

}  // namespace

// Detaching here stops the scene from keeping a pointer to a destroyed observer.
TSpatialIndex::~TSpatialIndex() { Attach(nullptr); }

// The old scene is unhooked only if it still points to this index, so an observer set there since
// is left alone. nextSequence_ is not reset, so sequences keep rising across scenes.
void TSpatialIndex::Attach(TGLScene* scene) {
  if (scene == scene_) return;
  if (scene_ && scene_->Observer() == this) scene_->SetObserver(nullptr);
  grids_.clear();
  records_.clear();
  scene_ = scene;
  if (!scene_) return;
  scene_->SetObserver(this);
  IndexSubtree(scene_->Objects());
}

// Depth-first, each child before its own children, so sequences follow the tree's order. Nested
// sprites are indexed too, each one in its own parent's grid.
void TSpatialIndex::IndexSubtree(const TGLBaseSceneObject& node) {
  for (const TGLBaseSceneObject* child = node.FirstChild(); child; child = child->NextSibling()) {
    if (child->Kind() == TNodeKind::Sprite)
      Insert(static_cast<const TGLSprite&>(*child), nextSequence_++);
    IndexSubtree(*child);
  }
}

// operator[] creates an empty cell list when the key is new.
std::vector<TSpatialIndex::Item>& TSpatialIndex::ListOf(Grid& grid, int64_t cell) {
  return cell == kLargeCell ? grid.large : grid.cells[cell];
}

// A parent gets its grid on its first sprite. The slot is the sprite's index in the list it is
// appended to. Example: a 3 × 5 sprite has half-height 2.5 > 2, so it goes to the large list
// wherever it stands.
void TSpatialIndex::Insert(const TGLSprite& sprite, uint64_t sequence) {
  auto& grid = grids_[sprite.Parent()];
  if (!grid) grid = std::make_unique<Grid>();
  int64_t cell = kLargeCell;
  int32_t cx, cy;
  if (std::fabs(sprite.Width()) / 2 <= kMaxCellHalfSize &&
      std::fabs(sprite.Height()) / 2 <= kMaxCellHalfSize && CellIndex(sprite.X(), cx) &&
      CellIndex(sprite.Y(), cy))
    cell = CellKey(cx, cy);
  auto& list = ListOf(*grid, cell);
  records_[&sprite] = {grid.get(), cell, static_cast<uint32_t>(list.size()), sequence};
  list.push_back({&sprite, sequence});
  ++grid->size;
}

// Addresses not in records_ are ignored.
void TSpatialIndex::Remove(const TGLSprite& sprite) {
  auto it = records_.find(&sprite);
  if (it == records_.end()) return;
  Record record = it->second;
  records_.erase(it);
  auto& list = ListOf(*record.grid, record.cell);
  // Swap-remove, telling the moved item its new slot.
  if (record.slot + 1 != list.size()) {
    list[record.slot] = list.back();
    records_[list[record.slot].sprite].slot = record.slot;
  }
  list.pop_back();
  // Empty cell lists are erased so that cells.size() counts only occupied cells, which Query
  // compares with the view's span.
  if (list.empty() && record.cell != kLargeCell) record.grid->cells.erase(record.cell);
  // The record holds the Grid rather than its parent, so the emptied grid is found by a linear
  // search over grids_.
  if (--record.grid->size == 0) {
    for (auto g = grids_.begin(); g != grids_.end(); ++g)
      if (g->second.get() == record.grid) {
        grids_.erase(g);
        break;
      }
  }
}

void TSpatialIndex::NodeAdded(TGLBaseSceneObject& node) {
  if (node.Kind() == TNodeKind::Sprite)
    Insert(static_cast<const TGLSprite&>(node), nextSequence_++);
}

void TSpatialIndex::NodeRemoved(TGLBaseSceneObject& node) {
  // Only the address is used: the sprite part may already be gone.
  Remove(static_cast<const TGLSprite&>(node));
}

// The sprite is reinserted with its old sequence so Query's order stays creation order. Its new
// place or size may move it to another cell or to the large list.
void TSpatialIndex::NodeMoved(TGLBaseSceneObject& node) {
  if (node.Kind() != TNodeKind::Sprite) return;
  auto it = records_.find(static_cast<const TGLSprite*>(&node));
  if (it == records_.end()) return;
  uint64_t sequence = it->second.sequence;
  const auto& sprite = static_cast<const TGLSprite&>(node);
  Remove(sprite);
  Insert(sprite, sequence);
}

// The scene is already going away, so it is not told to drop its observer; everything is simply
// forgotten.
void TSpatialIndex::SceneDestroyed(TGLScene& scene) {
  if (&scene != scene_) return;
  scene_ = nullptr;
  grids_.clear();
  records_.clear();
}

// A grid counts exactly the indexed sprites whose parent is `parent`, so a size equal to the child
// count means no child is missing.
bool TSpatialIndex::HoldsAllChildrenOf(const TGLBaseSceneObject& parent) const {
  auto it = grids_.find(&parent);
  return it != grids_.end() && it->second->size == static_cast<size_t>(parent.Count());
}

// The large list is always scanned. The cell range is widened by kMaxCellHalfSize because a sprite
// in a cell can reach that far beyond it. Example: area 0..10 × 0..6.5 widens to -2..12 × -2..8.5,
// which is cells -1..6 × -1..4, 8 × 6 = 48 cells.
void TSpatialIndex::Query(const TGLBaseSceneObject& parent, float left, float bottom, float right,
                          float top, std::vector<const TGLSprite*>& out) const {
  out.clear();
  auto it = grids_.find(&parent);
  if (it == grids_.end()) return;
  const Grid& grid = *it->second;
  std::vector<Item> found;
  auto take = [&](const std::vector<Item>& list) {
    for (const Item& item : list)
      if (Overlaps(*item.sprite, left, bottom, right, top)) found.push_back(item);
  };
  take(grid.large);
  int32_t x0, y0, x1, y1;
  bool bounded = CellIndex(left - kMaxCellHalfSize, x0) &&
                 CellIndex(bottom - kMaxCellHalfSize, y0) &&
                 CellIndex(right + kMaxCellHalfSize, x1) && CellIndex(top + kMaxCellHalfSize, y1);
  // The span is computed in double so that wide ranges cannot overflow. If it exceeds the number
  // of occupied cells, walking those cells is cheaper. Each sprite sits in exactly one list, so no
  // result is duplicated.
  double span =
      bounded ? (static_cast<double>(x1) - x0 + 1) * (static_cast<double>(y1) - y0 + 1) : 0;
  if (!bounded || span > static_cast<double>(grid.cells.size())) {
    // A view larger than the occupied cells: look at each of those instead.
    for (const auto& [key, list] : grid.cells) take(list);
  } else {
    for (int32_t y = y0; y <= y1; ++y)
      for (int32_t x = x0; x <= x1; ++x) {
        auto cell = grid.cells.find(CellKey(x, y));
        if (cell != grid.cells.end()) take(cell->second);
      }
  }
  std::sort(found.begin(), found.end(),
            [](const Item& a, const Item& b) { return a.sequence < b.sequence; });
  out.reserve(found.size());
  for (const Item& item : found) out.push_back(item.sprite);
}

}  // namespace platform
