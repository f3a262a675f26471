// The scene graph the game draws: grouping nodes, an orthogonal camera, a
// light, world sprites and HUD objects, with their texture and material
// settings under the names the game uses. Plain data: no window, no GL.
// A back end reads it to draw a frame.
#pragma once

#include <cstdint>
#include <string>

#include "platform/Graphics.h"

namespace platform {

class TGLScene;

struct TVector3f {
  float X = 0, Y = 0, Z = 0;
};

enum class TNodeKind { Root, DummyCube, Camera, LightSource, Sprite, HUDSprite, HUDText };

// Told about changes of the world so a renderer can keep an index of what
// lies where. Optional; at most one per scene.
class ISceneObserver {
 public:
  virtual ~ISceneObserver() = default;
  virtual void NodeAdded(class TGLBaseSceneObject& node) = 0;
  virtual void NodeRemoved(class TGLBaseSceneObject& node) = 0;
  virtual void NodeMoved(class TGLBaseSceneObject& node) = 0;
  // The scene is gone (after its nodes were removed): forget it.
  virtual void SceneDestroyed(class TGLScene& /*scene*/) {}
};

// A node of the scene graph. A node belongs to its parent: destroying the
// parent destroys the children still in it, and destroying a node takes it
// out of its parent. Children keep the order in which they were created,
// which is also the order they are drawn in.
class TGLBaseSceneObject {
 public:
  virtual ~TGLBaseSceneObject();
  TGLBaseSceneObject(const TGLBaseSceneObject&) = delete;
  TGLBaseSceneObject& operator=(const TGLBaseSceneObject&) = delete;

  virtual TNodeKind Kind() const = 0;

  TGLBaseSceneObject* Parent() const { return parent_; }
  TGLBaseSceneObject* FirstChild() const { return firstChild_; }
  TGLBaseSceneObject* NextSibling() const { return next_; }
  int Count() const { return childCount_; }
  TGLScene* Scene() const { return scene_; }

  // A hidden node hides its whole subtree.
  bool Visible() const { return visible_; }
  void SetVisible(bool visible) { visible_ = visible; }

  // Position of the centre, in the parent's coordinates.
  const TVector3f& Position() const { return position_; }
  float X() const { return position_.X; }
  float Y() const { return position_.Y; }
  float Z() const { return position_.Z; }
  // Tells the scene's observer, if any, that the node moved.
  inline void SetPosition(float x, float y, float z);
  void SetX(float x) { SetPosition(x, position_.Y, position_.Z); }
  void SetY(float y) { SetPosition(position_.X, y, position_.Z); }
  void SetZ(float z) { SetPosition(position_.X, position_.Y, z); }
  // Parents only translate (no node here turns or scales its children).
  TVector3f AbsolutePosition() const;
  // Euclidean distance between the absolute positions, Z included.
  float DistanceTo(const TGLBaseSceneObject& other) const;

  // Turn about the axis pointing out of the screen, in degrees.
  float RollAngle() const { return rollAngle_; }
  void SetRollAngle(float degrees) { rollAngle_ = degrees; }

 protected:
  // A child of `parent` (which must not be null), appended after its
  // existing children.
  explicit TGLBaseSceneObject(TGLBaseSceneObject* parent);
  // The root node of a scene.
  explicit TGLBaseSceneObject(TGLScene* scene);

 private:
  void Detach();
  void NotifyMoved();

  // What a frame of the world reads of a node (its class, its scene, its
  // parent, its position) lies in the first 64 bytes. The children form a
  // list linked by next_ from firstChild_; prev_ links back, and the first
  // child's prev_ is the last child, which makes appending and detaching
  // O(1) without a pointer to the last child in every node.
  TGLScene* scene_ = nullptr;
  TGLBaseSceneObject* parent_ = nullptr;
  TGLBaseSceneObject* firstChild_ = nullptr;
  TGLBaseSceneObject* prev_ = nullptr;
  TGLBaseSceneObject* next_ = nullptr;
  TVector3f position_;
  float rollAngle_ = 0;
  int childCount_ = 0;
  bool visible_ = true;
};

// Grouping node; draws nothing itself.
class TGLDummyCube : public TGLBaseSceneObject {
 public:
  explicit TGLDummyCube(TGLBaseSceneObject* parent) : TGLBaseSceneObject(parent) {}
  TNodeKind Kind() const override { return TNodeKind::DummyCube; }
  float CubeSize = 1;
};

enum TGLCameraStyle { csPerspective, csOrthogonal };

// Visible world rectangle for a viewer of the given size.
struct TViewRect {
  float Left, Right, Bottom, Top;
  float PixelsPerUnit;
};

class TGLCamera : public TGLBaseSceneObject {
 public:
  explicit TGLCamera(TGLBaseSceneObject* parent) : TGLBaseSceneObject(parent) {}
  TNodeKind Kind() const override { return TNodeKind::Camera; }

  TGLCameraStyle CameraStyle = csPerspective;
  float SceneScale = 1;
  float FocalLength = 50;
  float DepthOfView = 100;

  // The orthogonal view: 100 / (FocalLength * SceneScale) world units across
  // the larger viewer dimension, the other in proportion, centred on the
  // camera's X and Y. The camera looks along -Z with +Y up.
  TViewRect OrthoView(int viewerWidth, int viewerHeight) const;
  // Distance from the camera to the near plane (at 96 dots per inch) and the
  // far plane, DepthOfView beyond it.
  float NearPlane(int viewerWidth) const;
  float FarPlane(int viewerWidth) const { return NearPlane(viewerWidth) + DepthOfView; }
};

class TGLLightSource : public TGLBaseSceneObject {
 public:
  explicit TGLLightSource(TGLBaseSceneObject* parent) : TGLBaseSceneObject(parent) {}
  TNodeKind Kind() const override { return TNodeKind::LightSource; }
  float SpotCutOff = 180;
  float ConstAttenuation = 1;
};

// ---------------------------------------------------------------- materials

// Where a picture's alpha comes from.
enum TGLTextureImageAlpha : uint8_t {
  tiaDefault,  // the picture's own alpha
  tiaOpaque,
  // Colour key = the first pixel of the texture data, which for a picture
  // loaded from a file is its bottom-left pixel as displayed.
  tiaTopLeftPointColorTransparent,
  // Colour key = the bottom-right pixel.
  tiaBottomRightPointColorTransparent,
};

enum TGLTextureMode : uint8_t { tmDecal, tmModulate, tmBlend, tmReplace };
enum TGLMagFilter : uint8_t { maNearest, maLinear };
enum TGLMinFilter : uint8_t {
  miNearest,
  miLinear,
  miNearestMipmapNearest,
  miLinearMipmapNearest,
  miNearestMipmapLinear,
  miLinearMipmapLinear,
};
enum TGLTextureFilteringQuality : uint8_t { tfIsotropic, tfAnisotropic };
enum TBlendingMode : uint8_t {
  bmOpaque,
  bmTransparency,
  bmAdditive,
  bmAlphaTest50,
  bmAlphaTest100,
  bmModulate
};

class TGLTexture {
 public:
  const TPicture& Picture() const { return picture_; }
  // Takes a picture (the texture shares it; pictures never change).
  void SetPicture(TPicture picture) { picture_ = std::move(picture); }
  // Loads the picture from a bitmap file. When the file cannot be opened the
  // picture is emptied and ETextureError ("Could not open file: <path>") is
  // raised; a file that is not a bitmap raises EInvalidGraphic.
  void LoadFromFile(const std::string& gamePath);

  TGLTextureImageAlpha ImageAlpha = tiaDefault;
  TGLTextureMode TextureMode = tmDecal;
  TGLMagFilter MagFilter = maLinear;
  TGLMinFilter MinFilter = miLinearMipmapLinear;
  TGLTextureFilteringQuality FilteringQuality = tfIsotropic;
  bool Disabled = true;
  // Applied when the picture becomes a texture: c -> 255 * (c/255)^(1/gamma).
  float ImageGamma = 1;

 private:
  TPicture picture_;
};

class TGLMaterial {
 public:
  TGLTexture Texture;
  TBlendingMode BlendingMode = bmOpaque;
};

// ---------------------------------------------------------------- drawables

// A textured rectangle in world units that always faces the viewer and is
// drawn upright whatever its roll angle.
class TGLSprite : public TGLBaseSceneObject {
 public:
  // The scene's observer hears of a sprite once its sprite part is built
  // (NodeAdded) and again when it goes (NodeRemoved, the node only as a key).
  explicit TGLSprite(TGLBaseSceneObject* parent);
  ~TGLSprite() override;
  TNodeKind Kind() const override { return TNodeKind::Sprite; }

  float Width() const { return width_; }
  float Height() const { return height_; }
  void SetWidth(float width);
  void SetHeight(float height);

  TGLMaterial Material;

 private:
  float width_ = 1;
  float height_ = 1;
};

// A textured rectangle in window pixels (Y down), centred on its position,
// drawn over the world without depth testing.
class TGLHUDSprite : public TGLBaseSceneObject {
 public:
  explicit TGLHUDSprite(TGLBaseSceneObject* parent) : TGLBaseSceneObject(parent) {}
  TNodeKind Kind() const override { return TNodeKind::HUDSprite; }

  float Width = 16;
  float Height = 16;
  TGLMaterial Material;
};

// A bitmap font made from a system font; the back end rasterises it.
class TGLBitmapFont {
 public:
  std::string FontName = "Arial";
  int CharHeight = 16;  // pixels
  bool Bold = false;
  bool Italic = false;
  uint32_t Color = 0xFFFFFFFF;  // RGBA
  bool RussianCharset = false;
  // One glyph range of 8-bit (Windows-1251) codes.
  int RangeStart = 32;
  int RangeStop = 255;
  int StartGlyphIdx = 0;
};

enum TAlignment { taLeftJustify, taRightJustify, taCenter };

// Text in window pixels whose top-left corner is at its position.
class TGLHUDText : public TGLBaseSceneObject {
 public:
  explicit TGLHUDText(TGLBaseSceneObject* parent) : TGLBaseSceneObject(parent) {}
  TNodeKind Kind() const override { return TNodeKind::HUDText; }

  std::string Text;  // 8-bit Windows-1251 bytes
  TGLBitmapFont* BitmapFont = nullptr;
  TAlignment Alignment = taLeftJustify;
  float ScaleX = 1;
  float ScaleY = 1;
  uint32_t ModulateColor = 0xFFFFFFFF;  // RGBA
};

// ---------------------------------------------------------------- scene

class TGLSceneRoot : public TGLBaseSceneObject {
 public:
  explicit TGLSceneRoot(TGLScene* scene) : TGLBaseSceneObject(scene) {}
  TNodeKind Kind() const override { return TNodeKind::Root; }
};

class TGLScene {
 public:
  TGLScene();
  ~TGLScene();
  TGLScene(const TGLScene&) = delete;
  TGLScene& operator=(const TGLScene&) = delete;

  // The top of the graph; the game's nodes are its children.
  TGLSceneRoot& Objects() { return *root_; }
  const TGLSceneRoot& Objects() const { return *root_; }

  void SetObserver(ISceneObserver* observer) { observer_ = observer; }
  ISceneObserver* Observer() const { return observer_; }

 private:
  ISceneObserver* observer_ = nullptr;
  TGLSceneRoot* root_;
};

// Inline: a passer-by moves every frame, and most scenes have no observer.
inline void TGLBaseSceneObject::SetPosition(float x, float y, float z) {
  position_ = {x, y, z};
  if (scene_ && scene_->Observer()) NotifyMoved();
}

}  // namespace platform
