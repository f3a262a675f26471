/*
 * Keeps the scene graph's child lists, in which each first child's prev_ names the last child, and
 * tears subtrees down from the last child backwards. It finds absolute positions by summing the
 * parents' translations, and it derives the camera's orthogonal view and near plane from
 * FocalLength. It translates a bitmap that cannot be opened into ETextureError, and it tells the
 * scene's observer when a sprite is built, resized or destroyed. Destroying the scene deletes the
 * root first, so every NodeRemoved reaches the observer before SceneDestroyed.
 */
#include "platform/Scene.h"

#include <algorithm>
#include <cmath>

#include "platform/Errors.h"
#include "platform/Streams.h"

namespace platform {

// ---------------------------------------------------------------- nodes

TGLBaseSceneObject::TGLBaseSceneObject(TGLScene* scene) : scene_(scene) {}

// Appends after the last child. With children A, B (A.prev_ == B), adding C sets B.next_ = C,
// C.prev_ = B and A.prev_ = C; a first child's prev_ points to itself and its next_ stays null.
TGLBaseSceneObject::TGLBaseSceneObject(TGLBaseSceneObject* parent)
    : scene_(parent->scene_), parent_(parent) {
  TGLBaseSceneObject* first = parent->firstChild_;
  if (first) {
    TGLBaseSceneObject* last = first->prev_;
    last->next_ = this;
    prev_ = last;
    first->prev_ = this;
  } else {
    parent->firstChild_ = this;
    prev_ = this;
  }
  ++parent->childCount_;
}

TGLBaseSceneObject::~TGLBaseSceneObject() {
  // The last child first, as ever.
  while (firstChild_) delete firstChild_->prev_;
  Detach();
}

// A node without a parent (the root, or one already detached) has nothing to unlink.
void TGLBaseSceneObject::Detach() {
  if (!parent_) return;
  TGLBaseSceneObject*& first = parent_->firstChild_;
  // Removing the first child makes its successor first, and that successor inherits the last-child
  // pointer held in prev_.
  if (first == this) {
    first = next_;
    if (next_) next_->prev_ = prev_;  // the last child
  } else {
    // Otherwise the predecessor skips this node, and the follower's prev_ (or, when this was the
    // last child, the first child's prev_) moves back to the predecessor.
    prev_->next_ = next_;
    (next_ ? next_ : first)->prev_ = prev_;
  }
  --parent_->childCount_;
  // Clearing parent_ makes a repeated Detach return at once.
  parent_ = prev_ = next_ = nullptr;
}

void TGLBaseSceneObject::NotifyMoved() { scene_->Observer()->NodeMoved(*this); }

TVector3f TGLBaseSceneObject::AbsolutePosition() const {
  TVector3f p = position_;
  // Only translations are summed: a node at (1,0,0) under a parent at (2,3,0) lies at (3,3,0).
  for (const TGLBaseSceneObject* n = parent_; n; n = n->parent_) {
    p.X += n->position_.X;
    p.Y += n->position_.Y;
    p.Z += n->position_.Z;
  }
  return p;
}

float TGLBaseSceneObject::DistanceTo(const TGLBaseSceneObject& other) const {
  TVector3f a = AbsolutePosition(), b = other.AbsolutePosition();
  float dx = a.X - b.X, dy = a.Y - b.Y, dz = a.Z - b.Z;
  return std::sqrt(dx * dx + dy * dy + dz * dz);
}

// ---------------------------------------------------------------- camera

TViewRect TGLCamera::OrthoView(int viewerWidth, int viewerHeight) const {
  // FocalLength 50 with SceneScale 1 gives 2 units across; an 800 x 600 viewer then gets 400
  // pixels per unit, halfW 1 and halfH 0.75.
  float across = 100.0f / (FocalLength * SceneScale);
  float larger = static_cast<float>(std::max(viewerWidth, viewerHeight));
  float pixelsPerUnit = larger / across;
  float halfW = viewerWidth / pixelsPerUnit / 2, halfH = viewerHeight / pixelsPerUnit / 2;
  TVector3f c = AbsolutePosition();
  return {c.X - halfW, c.X + halfW, c.Y - halfH, c.Y + halfH, pixelsPerUnit};
}

float TGLCamera::NearPlane(int viewerWidth) const {
  constexpr float kScreenDpi = 96;
  // FocalLength 50 and width 800 give 50*2*96 / (25.4*800) ≈ 0.472.
  return FocalLength * 2 * kScreenDpi / (25.4f * static_cast<float>(viewerWidth));
}

// ---------------------------------------------------------------- textures

void TGLTexture::LoadFromFile(const std::string& gamePath) {
  // Only EFOpenError is translated: any other exception passes through and leaves the previous
  // picture in place.
  try {
    picture_ = LoadBitmapFile(gamePath);
  } catch (const EFOpenError&) {
    picture_.reset();
    throw ETextureError(gamePath);
  }
}

// ---------------------------------------------------------------- sprites

TGLSprite::TGLSprite(TGLBaseSceneObject* parent) : TGLBaseSceneObject(parent) {
  // Notified here rather than in the base constructor, so the observer sees a fully built sprite.
  if (Scene() && Scene()->Observer()) Scene()->Observer()->NodeAdded(*this);
}

TGLSprite::~TGLSprite() {
  // Runs before the base destructor deletes the sprite's children and unlinks it.
  if (Scene() && Scene()->Observer()) Scene()->Observer()->NodeRemoved(*this);
}

void TGLSprite::SetWidth(float width) {
  width_ = width;
  if (Scene() && Scene()->Observer()) Scene()->Observer()->NodeMoved(*this);
}

void TGLSprite::SetHeight(float height) {
  height_ = height;
  if (Scene() && Scene()->Observer()) Scene()->Observer()->NodeMoved(*this);
}

// ---------------------------------------------------------------- scene

TGLScene::TGLScene() : root_(new TGLSceneRoot(this)) {}

TGLScene::~TGLScene() {
  // Deleting the root first means each sprite's NodeRemoved reaches the observer while the scene
  // still exists.
  delete root_;
  if (observer_) observer_->SceneDestroyed(*this);
}

}  // namespace platform
