#include "platform/sdl/Renderer.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace platform {

namespace {

// Sweep textures of vanished pictures this often (frames).
constexpr unsigned kSweepInterval = 64;
// Keyed pictures drawn at least this large (pixels) are drawn as the bands
// that can show, in bands of this many texel rows.
constexpr float kTrimMinPixels = 128 * 128;
constexpr int kTrimBandRows = 8;
// Colours of the form and of a raised bevel (the system's button face,
// highlight and shadow).
constexpr uint32_t kButtonFace = 0xF0F0F0FF;
constexpr uint32_t kBevelLight = 0xFFFFFFFF;
constexpr uint32_t kBevelDark = 0xA0A0A0FF;

struct Rgba {
  float r, g, b, a;
};

Rgba Unpack(uint32_t c) {
  return {static_cast<float>(c >> 24 & 255) / 255, static_cast<float>(c >> 16 & 255) / 255,
          static_cast<float>(c >> 8 & 255) / 255, static_cast<float>(c & 255) / 255};
}

void SetColor(TQuad& q, Rgba c) {
  q.r = c.r;
  q.g = c.g;
  q.b = c.b;
  q.a = c.a;
}

// Corner coordinates in pixels (Y down) -> clip space.
void PixelMatrix(float (&m)[16], int width, int height) {
  for (float& v : m) v = 0;
  m[0] = 2.0f / static_cast<float>(width);
  m[5] = -2.0f / static_cast<float>(height);
  m[10] = 1;
  m[12] = -1;
  m[13] = 1;
  m[15] = 1;
}

// How far (in texels of the full-size picture) from a texel its value can
// reach on screen through the filter: one texel for a sample of the picture
// itself, and for a mipmap level k (each of its texels the mean of a block of
// 2^k) two of its texels, 2^(k+1). The levels taken are those around the
// level of detail log2 of the reduction, plus one for the rounding of its
// computation.
int SampleReach(const TSamplerSettings& sampling, const TImageData& picture, float pixelsX,
                float pixelsY) {
  const bool mipmapped = sampling.min != miNearest && sampling.min != miLinear;
  const float reduction = std::max(static_cast<float>(picture.Width) / std::fabs(pixelsX),
                                   static_cast<float>(picture.Height) / std::fabs(pixelsY));
  if (!mipmapped || !(reduction > 1)) return 2;
  const int level = static_cast<int>(std::floor(std::log2(reduction) + 0.5f)) + 1;
  return (2 << std::min(level, 24)) + 2;
}

// Whether a visible panel covers the rectangle wholly: a panel is opaque.
bool CoveredByPanel(const TForm& form, int x, int y, int width, int height) {
  for (const TPanel* panel : form.Panels())
    if (panel->Visible && panel->Left <= x && panel->Top <= y &&
        panel->Left + panel->Width >= x + width && panel->Top + panel->Height >= y + height)
      return true;
  return false;
}

}  // namespace

TRenderer::TRenderer(const TWindowPlacement& placement) {
  if (placement.Scaled())
    scaled_ = std::make_unique<TScaledFrame>(placement.gameWidth, placement.gameHeight);
  glyphSampler_ = textures_.Sampler({maLinear, miLinear, false, true});
  white_ = MakePicture(1, 1, {255, 255, 255, 255});
  // Stretching copies pixels, as a blit would: no smoothing.
  panelSampler_ = textures_.Sampler({maNearest, miNearest, false, true});
}

TRenderer::~TRenderer() = default;

void TRenderer::LoadFont(const TGLBitmapFont& font) {
  const std::string key = TFontAtlas::KeyOf(font);
  if (fonts_.count(key)) return;
  std::unique_ptr<TFontAtlas>& atlas = fonts_[key];
  atlas = std::make_unique<TFontAtlas>(font);
}

TFontAtlas* TRenderer::Font(const TGLBitmapFont& font) {
  std::string key = TFontAtlas::KeyOf(font);
  auto it = fonts_.find(key);
  if (it != fonts_.end()) return it->second.get();
  std::unique_ptr<TFontAtlas> atlas;
  try {
    atlas = std::make_unique<TFontAtlas>(font);
  } catch (const std::exception& error) {
    std::fprintf(stderr, "main: text in \"%s\" is not drawn: %s\n", font.FontName.c_str(),
                 error.what());
  }
  return fonts_.emplace(key, std::move(atlas)).first->second.get();
}

std::string TRenderer::FontFile(const TGLBitmapFont& font) {
  TFontAtlas* atlas = Font(font);
  return atlas ? atlas->FilePath() : std::string();
}

TSamplerSettings TRenderer::Describe(const TGLMaterial& material, float pixelsX, float pixelsY,
                                     TDrawState& state, GLuint& texture, GLuint& sampler,
                                     TQuad& quad) {
  const TGLTexture& t = material.Texture;
  const TPicture& picture = t.Picture();
  TGLMinFilter min = t.MinFilter;
  bool anisotropic = t.FilteringQuality == tfAnisotropic;
  if (picture) {
    const TReduction reduction = ReductionOf(t, picture->Width, picture->Height, pixelsX, pixelsY);
    min = reduction.min;
    anisotropic = reduction.anisotropic;
  }
  const bool reduced = min != miNearest && min != miLinear;
  texture = t.Disabled ? 0 : textures_.Texture(picture, t.ImageAlpha, t.ImageGamma, reduced);
  // Each picture covers its rectangle exactly once, so its edges are
  // clamped: repeating would blend the opposite edge into the border (a
  // tile's centre line showing as a faint stripe on its other side).
  const TSamplerSettings sampling{t.MagFilter, min, anisotropic, true};
  if (texture) {
    sampler = textures_.Sampler(sampling);
  } else {
    sampler = 0;
  }
  quad.mode = TexModeOf(t.TextureMode);
  quad.r = quad.g = quad.b = kMaterialGrey;
  quad.a = 1;
  const TMaterialLook look = LookOf(material.BlendingMode);
  state.blend = look.blend;
  quad.alphaRef = static_cast<float>(look.alphaRef);
  return sampling;
}

void TRenderer::AddWorldSprite(const TGLSprite& sprite, const TVector3f& p) {
  TDrawState state{TSpace::World, TBlend::Opaque, true};
  GLuint texture, sampler;
  TQuad quad;
  const float pixelsX = sprite.Width() * view_.PixelsPerUnit,
              pixelsY = sprite.Height() * view_.PixelsPerUnit;
  const TSamplerSettings sampling =
      Describe(sprite.Material, pixelsX, pixelsY, state, texture, sampler, quad);
  float hw = sprite.Width() / 2, hh = sprite.Height() / 2;
  // Top-left corner first: it takes the top-left of the picture.
  quad.x0 = p.X - hw;
  quad.y0 = p.Y + hh;
  quad.x1 = p.X + hw;
  quad.y1 = p.Y - hh;
  quad.z = p.Z;
  ++stats_.worldSprites;

  // Where a texel's alpha of 0 always fails the test: the alpha test is on,
  // the drawn alpha is the texel's times a colour, nothing is blended, and
  // no anisotropic footprint stretches the reach of a sample.
  const bool alphaFromTexture =
      quad.mode == kReplace || quad.mode == kModulate || quad.mode == kBlend;
  const TPicture& picture = sprite.Material.Texture.Picture();
  if (trimming_ && texture && alphaFromTexture && quad.alphaRef >= 1 &&
      state.blend == TBlend::Opaque && !sampling.anisotropic &&
      std::fabs(pixelsX * pixelsY) >= kTrimMinPixels) {
    const TGLTexture& t = sprite.Material.Texture;
    if (const std::vector<TTexelSpan>* spans =
            textures_.Spans(picture, t.ImageAlpha, t.ImageGamma)) {
      AddTrimmed(state, texture, sampler, quad, *spans, picture->Width,
                 SampleReach(sampling, *picture, pixelsX, pixelsY));
      return;
    }
  }
  plan_.Add(state, texture, sampler, quad);
}

void TRenderer::AddTrimmed(const TDrawState& state, GLuint texture, GLuint sampler,
                           const TQuad& quad, const std::vector<TTexelSpan>& spans, int width,
                           int reach) {
  const int height = static_cast<int>(spans.size());
  const int bands = (height + kTrimBandRows - 1) / kTrimBandRows;
  // Columns each band must keep: every texel within `reach` of a texel that
  // is not wholly transparent.
  bandFirst_.assign(static_cast<size_t>(bands), width);
  bandLast_.assign(static_cast<size_t>(bands), -1);
  long kept = 0;
  for (int b = 0; b < bands; ++b) {
    int top = std::max(0, b * kTrimBandRows - reach),
        bottom = std::min(height, (b + 1) * kTrimBandRows + reach);
    int& first = bandFirst_[static_cast<size_t>(b)];
    int& last = bandLast_[static_cast<size_t>(b)];
    for (int y = top; y < bottom; ++y) {
      const TTexelSpan& span = spans[static_cast<size_t>(y)];
      if (span.first > span.last) continue;
      first = std::min(first, std::max(0, span.first - reach));
      last = std::max(last, std::min(width - 1, span.last + reach));
    }
    if (first <= last)
      kept +=
          static_cast<long>(last - first + 1) * std::min(kTrimBandRows, height - b * kTrimBandRows);
  }
  // Not worth the extra quads when little would go.
  if (kept * 4 > static_cast<long>(width) * height * 3) {
    plan_.Add(state, texture, sampler, quad);
    return;
  }
  for (int b = 0; b < bands;) {
    const int first = bandFirst_[static_cast<size_t>(b)], last = bandLast_[static_cast<size_t>(b)];
    int end = b + 1;  // bands keeping the same columns go as one quad
    while (end < bands && bandFirst_[static_cast<size_t>(end)] == first &&
           bandLast_[static_cast<size_t>(end)] == last)
      ++end;
    if (first <= last) {
      // The same fractions of the quad as of the picture.
      TQuad band = quad;
      band.s0 = static_cast<float>(first) / static_cast<float>(width);
      band.s1 = static_cast<float>(last + 1) / static_cast<float>(width);
      band.t0 = static_cast<float>(b * kTrimBandRows) / static_cast<float>(height);
      band.t1 =
          static_cast<float>(std::min(height, end * kTrimBandRows)) / static_cast<float>(height);
      plan_.Add(state, texture, sampler, band);
    }
    b = end;
  }
}

void TRenderer::AddHudSprite(const TGLHUDSprite& sprite) {
  TDrawState state{TSpace::Viewer, TBlend::Opaque, false};
  GLuint texture, sampler;
  TQuad quad;
  Describe(sprite.Material, sprite.Width, sprite.Height, state, texture, sampler, quad);
  quad.x0 = sprite.X() - sprite.Width / 2;
  quad.y0 = sprite.Y() - sprite.Height / 2;
  quad.x1 = sprite.X() + sprite.Width / 2;
  quad.y1 = sprite.Y() + sprite.Height / 2;
  plan_.Add(state, texture, sampler, quad);
}

void TRenderer::AddHudText(const TGLHUDText& text) {
  if (!text.BitmapFont || text.Text.empty()) return;
  TFontAtlas* font = Font(*text.BitmapFont);
  if (!font) return;
  Rgba fontColor = Unpack(text.BitmapFont->Color), modulate = Unpack(text.ModulateColor);
  Rgba color{fontColor.r * modulate.r, fontColor.g * modulate.g, fontColor.b * modulate.b,
             fontColor.a * modulate.a};
  const TDrawState state{TSpace::Viewer, TBlend::Transparency, false};
  float sx = text.ScaleX, sy = text.ScaleY;
  // Whole pixels keep unscaled glyphs texel-exact.
  float originX = std::round(text.X()), lineTop = std::round(text.Y());

  const std::string& s = text.Text;
  size_t start = 0;
  while (start <= s.size()) {
    // A line ends at CR, LF or CR LF.
    size_t end = s.find_first_of("\r\n", start);
    if (end == std::string::npos) end = s.size();
    float width = 0;
    for (size_t i = start; i < end; ++i)
      if (const TGlyph* g = font->Glyph(static_cast<unsigned char>(s[i])); g && g->present)
        width += g->advance * sx;
    float pen = originX;
    if (text.Alignment == taCenter) pen = std::round(originX - width / 2);
    if (text.Alignment == taRightJustify) pen = std::round(originX - width);
    for (size_t i = start; i < end; ++i) {
      const TGlyph* g = font->Glyph(static_cast<unsigned char>(s[i]));
      if (!g || !g->present) continue;
      if (g->width > 0 && g->height > 0) {
        TQuad quad;
        quad.x0 = pen + static_cast<float>(g->left) * sx;
        quad.y0 = lineTop + static_cast<float>(font->Ascender() - g->top) * sy;
        quad.x1 = quad.x0 + static_cast<float>(g->width) * sx;
        quad.y1 = quad.y0 + static_cast<float>(g->height) * sy;
        quad.u0 = g->u0;
        quad.v0 = g->v0;
        quad.u1 = g->u1;
        quad.v1 = g->v1;
        quad.mode = kModulate;
        SetColor(quad, color);
        plan_.Add(state, font->Texture(), glyphSampler_, quad);
      }
      pen += g->advance * sx;
    }
    if (end == s.size()) break;
    start = end + ((s[end] == '\r' && end + 1 < s.size() && s[end + 1] == '\n') ? 2 : 1);
    lineTop += static_cast<float>(font->LineHeight()) * sy;
  }
}

void TRenderer::Walk(const TGLBaseSceneObject& node) {
  if (hasView_ && node.Count() > 0 && index_.HoldsAllChildrenOf(node)) {
    TVector3f origin = node.AbsolutePosition();
    std::vector<const TGLSprite*> inView;
    index_.Query(node, view_.Left - origin.X, view_.Bottom - origin.Y, view_.Right - origin.X,
                 view_.Top - origin.Y, inView);
    for (const TGLSprite* sprite : inView) {
      if (!sprite->Visible()) continue;
      const TVector3f& p = sprite->Position();
      AddWorldSprite(*sprite, {origin.X + p.X, origin.Y + p.Y, origin.Z + p.Z});
      if (sprite->Count() > 0) Walk(*sprite);
    }
    return;
  }
  for (const TGLBaseSceneObject* child = node.FirstChild(); child; child = child->NextSibling()) {
    if (!child->Visible()) continue;
    switch (child->Kind()) {
      case TNodeKind::Sprite: {
        if (!hasView_) break;
        const auto& sprite = static_cast<const TGLSprite&>(*child);
        TVector3f p = sprite.AbsolutePosition();
        float hw = std::fabs(sprite.Width()) / 2, hh = std::fabs(sprite.Height()) / 2;
        if (p.X + hw > view_.Left && p.X - hw < view_.Right && p.Y + hh > view_.Bottom &&
            p.Y - hh < view_.Top)
          AddWorldSprite(sprite, p);
        break;
      }
      case TNodeKind::HUDSprite:
        AddHudSprite(static_cast<const TGLHUDSprite&>(*child));
        break;
      case TNodeKind::HUDText:
        AddHudText(static_cast<const TGLHUDText&>(*child));
        break;
      default:
        break;
    }
    if (child->Count() > 0) Walk(*child);
  }
}

void TRenderer::AddPanels(const TForm& form) {
  const TDrawState plain{TSpace::Window, TBlend::Opaque, false};
  auto fill = [&](float x, float y, float w, float h, uint32_t color) {
    TQuad quad;
    quad.x0 = x;
    quad.y0 = y;
    quad.x1 = x + w;
    quad.y1 = y + h;
    SetColor(quad, Unpack(color));
    quad.mode = kModulate;  // the colour times white: the colour exactly
    plan_.Add(plain, textures_.Texture(white_, tiaOpaque, 1), panelSampler_, quad);
  };
  for (const TPanel* panel : form.Panels()) {
    if (!panel->Visible) continue;
    float x = static_cast<float>(panel->Left), y = static_cast<float>(panel->Top);
    float w = static_cast<float>(panel->Width), h = static_cast<float>(panel->Height);
    fill(x, y, w, h, kButtonFace);
    if (panel->BevelOuter != bvNone) {
      float b = static_cast<float>(std::max(panel->BevelWidth, 0));
      uint32_t topLeft = panel->BevelOuter == bvRaised ? kBevelLight : kBevelDark;
      uint32_t bottomRight = panel->BevelOuter == bvRaised ? kBevelDark : kBevelLight;
      fill(x, y + h - b, w, b, bottomRight);
      fill(x + w - b, y, b, h, bottomRight);
      fill(x, y, w - b, b, topLeft);
      fill(x, y, b, h - b, topLeft);
    }
    const TImage* image = panel->Image;
    if (!image || !image->Visible || !image->Picture) continue;
    // The image is a child control: its place is inside the panel.
    float ix = x + static_cast<float>(image->Left), iy = y + static_cast<float>(image->Top);
    float iw = static_cast<float>(image->Width), ih = static_cast<float>(image->Height);
    float pw = static_cast<float>(image->Picture->Width),
          ph = static_cast<float>(image->Picture->Height);
    TQuad quad;
    // White times the picture is the picture exactly, and the panel's fills
    // take the same program: the splash frame needs only that one.
    quad.mode = kModulate;
    quad.x0 = ix;
    quad.y0 = iy;
    if (image->Stretch) {
      quad.x1 = ix + iw;
      quad.y1 = iy + ih;
    } else {
      // Natural size, cut at the image's edges.
      quad.x1 = ix + std::min(iw, pw);
      quad.y1 = iy + std::min(ih, ph);
      quad.u1 = std::min(iw, pw) / pw;
      quad.v1 = std::min(ih, ph) / ph;
    }
    plan_.Add(plain, textures_.Texture(image->Picture, tiaOpaque, 1), panelSampler_, quad);
  }
}

void TRenderer::Render(const TForm& form, const TWindowPlacement& placement, int windowWidth,
                       int windowHeight) {
  if (++framesDrawn_ % kSweepInterval == 0) textures_.Sweep();
  stats_ = {};
  const TWarmUp warmUp = warmUp_;
  warmUp_ = warmUp == TWarmUp::FirstFrame ? TWarmUp::SecondFrame : TWarmUp::Done;
  Target target{0, windowWidth, windowHeight};
  if (scaled_) {
    target = {scaled_->Framebuffer(), placement.gameWidth, placement.gameHeight};
    scaled_->Begin();
  }
  target.width = std::max(target.width, 1);
  target.height = std::max(target.height, 1);

  Plan(form, target, warmUp == TWarmUp::FirstFrame);
  if (warmUp == TWarmUp::SecondFrame && keepingStill_) WarmUp(target);
  DrawWorld(target);
  DrawHudAndPanels();
  if (scaled_) scaled_->Present(placement, windowWidth, windowHeight);
}

void TRenderer::Plan(const TForm& form, const Target& target, bool firstFrame) {
  const int width = target.width, height = target.height;
  const TGLSceneViewer* viewer = form.Viewer();
  int vx = 0, vy = 0, vw = width, vh = height;
  if (viewer && viewer->Width > 0 && viewer->Height > 0) {
    vx = viewer->Left;
    vy = viewer->Top;
    vw = viewer->Width;
    vh = viewer->Height;
  }
  // The first frame is to be on the screen as soon as it can: a scene that a
  // panel hides wholly (the splash over the menu) is left out of it. From the
  // next frame on the scene is drawn under the panel again, so that its
  // pictures, glyphs and drawing states are ready the moment the panel goes.
  const bool viewerShown =
      viewer && viewer->Visible && !(firstFrame && CoveredByPanel(form, vx, vy, vw, vh));
  frame_ = {};
  frame_.viewerShown = viewerShown;
  frame_.viewerCoversWindow = vx <= 0 && vy <= 0 && vx + vw >= width && vy + vh >= height;
  frame_.vx = vx;
  frame_.vy = vy;
  frame_.vw = vw;
  frame_.vh = vh;
  if (viewerShown) {
    Rgba background = Unpack(viewer->BackgroundColor);
    frame_.background[0] = background.r;
    frame_.background[1] = background.g;
    frame_.background[2] = background.b;
    frame_.background[3] = background.a;
  }

  TSpaceSetup spaces[3];
  TDepthMapping depth;
  const TGLCamera* camera = viewerShown ? viewer->Camera : nullptr;
  hasView_ = false;
  float* m = spaces[static_cast<int>(TSpace::World)].matrix;
  for (int i = 0; i < 16; ++i) m[i] = 0;
  if (camera && camera->Scene()) {
    index_.Attach(camera->Scene());
    view_ = camera->OrthoView(vw, vh);
    float near = camera->NearPlane(vw), far = camera->FarPlane(vw);
    float eyeZ = camera->AbsolutePosition().Z;
    hasView_ = view_.Right > view_.Left && view_.Top > view_.Bottom && far > near;
    // World (X, Y) -> clip: the view rectangle across; the distance in front
    // of the camera (eyeZ - Z) from the near to the far plane in depth.
    if (hasView_) {
      m[0] = 2 / (view_.Right - view_.Left);
      m[12] = -(view_.Right + view_.Left) / (view_.Right - view_.Left);
      m[5] = 2 / (view_.Top - view_.Bottom);
      m[13] = -(view_.Top + view_.Bottom) / (view_.Top - view_.Bottom);
      m[15] = 1;
      depth = {-2 / (far - near), 2 * (eyeZ - near) / (far - near) - 1};
    }
  }
  PixelMatrix(spaces[static_cast<int>(TSpace::Viewer)].matrix, vw, vh);
  PixelMatrix(spaces[static_cast<int>(TSpace::Window)].matrix, width, height);
  int viewerViewport[4] = {vx, height - vy - vh, vw, vh};
  for (int space : {0, 1}) std::copy_n(viewerViewport, 4, spaces[space].viewport);
  int windowViewport[4] = {0, 0, width, height};
  std::copy_n(windowViewport, 4, spaces[static_cast<int>(TSpace::Window)].viewport);

  plan_.Begin(spaces, depth);
  if (camera && camera->Scene()) Walk(camera->Scene()->Objects());
  AddPanels(form);
  plan_.Prepare();
  stats_.textures = textures_.Count();
  stats_.mipmapsBuilt = textures_.MipmapsBuilt();
  stats_.rankedDepth = plan_.RankedDepth();
}

void TRenderer::WarmUp(const Target& target) {
  // The second frame is still a splash or a menu: ready the kept picture's
  // copies there rather than in the frame that first needs them.
  still_.WarmUp(target.framebuffer, target.width, target.height);
}

void TRenderer::ClearBackground(const Target& target) {
  // The form's face, then the viewer's background over its rectangle; one
  // clear does both when the viewer covers the window. The depth buffer is
  // cleared only when something tests against it.
  const bool depth = plan_.UsesDepth();
  if (!frame_.viewerShown || !frame_.viewerCoversWindow) {
    Rgba face = Unpack(kButtonFace);
    ClearPixels({face.r, face.g, face.b, face.a}, depth);
  }
  if (frame_.viewerShown) {
    if (frame_.viewerCoversWindow) {
      ClearPixels(frame_.background, depth);
    } else {
      const int bottom = target.height - frame_.vy - frame_.vh;
      const TPixelBox viewer{frame_.vx, bottom, frame_.vx + frame_.vw, bottom + frame_.vh};
      ClearPixels(frame_.background, false, &viewer);
      HoldDrawingTo(nullptr);
    }
  }
}

void TRenderer::DrawWorld(const Target& target) {
  TStillUse use = TStillUse::Whole;
  if (frame_.viewerShown && frame_.viewerCoversWindow && keepingStill_) {
    const float* c = frame_.background;
    use = still_.Choose(
        plan_, {target.width, target.height, {c[0], c[1], c[2], c[3]}, textures_.Generation()},
        target.framebuffer);
  }
  std::vector<TBatch>& batches = plan_.Batches();
  const TBatchRange world = TBatchRange::Of(batches, 0, plan_.WorldBatches());
  const TBatchRange rest = TBatchRange::Of(batches, plan_.WorldBatches(), batches.size());
  if (use == TStillUse::Whole) {
    ClearBackground(target);
    batch_.Upload({world, rest});
    batch_.Draw(world, plan_.Spaces());
    stats_.drawCalls = static_cast<int>(batches.size());
  } else {
    const TBatchRange picture = still_.PictureBatches();
    std::vector<TBatch>& boxBatches = plan_.BoxBatches();
    const TBatchRange boxes = TBatchRange::Of(boxBatches, 0, boxBatches.size());
    batch_.Upload({picture, boxes, rest});
    if (use == TStillUse::Made) ClearBackground(target);
    still_.Draw(plan_, batch_, target.framebuffer);
    stats_.drawCalls = static_cast<int>(picture.Size() + boxes.Size() + rest.Size());
    stats_.movingBoxes = static_cast<int>(plan_.MovingBoxes().size());
  }
  stats_.stillUse = use;
  stats_.quads = batch_.Quads();
}

void TRenderer::DrawHudAndPanels() {
  std::vector<TBatch>& batches = plan_.Batches();
  batch_.Draw(TBatchRange::Of(batches, plan_.WorldBatches(), batches.size()), plan_.Spaces());
}

}  // namespace platform
