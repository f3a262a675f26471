/*
 * Draws a level preview in software from the scene tree the game's loader fills. LoadLevelObjects
 * runs the game's parser over the bytes and turns any exception into a returned message. Sprites
 * walks the scene under the world and gives each visible sprite an absolute position. LevelArea
 * bounds those sprites and the start and end marks into a TPreviewArea. DrawWorld paints the
 * background and rasterises the sprites in depth order, sampling a mipmap chain built once per
 * picture, alpha mode and gamma. DrawMarks and WritePng then take the same image and area.
 */
#include "LevelPreview.h"

#include <png.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <memory>
#include <stdexcept>
#include <tuple>

#include "platform/Graphics.h"
#include "platform/MaterialRules.h"
#include "platform/Streams.h"
#include "platform/Texels.h"
#include "uGameManager.h"
#include "uGameObjectList.h"

namespace leveltools {

using namespace platform;

// Only a std::exception is caught, and its what() becomes the result; an empty string means
// ParseLevelInto returned normally.
std::string LoadLevelObjects(const std::string& bytes, TGameObjectList& list) {
  TMemoryStream stream(bytes);
  try {
    ParseLevelInto(stream, list);
  } catch (const std::exception& error) {
    return error.what();
  }
  return {};
}

namespace {

// The position is the sum of the local positions of the node and its ancestors, so only
// translation is inherited; no rotation or scale is applied.
struct TPlaced {
  const TGLSprite* sprite;
  float x, y, z;
};

// Visible sprites in the renderer's order of walking: children after their
// parent, in the order they were created.
void Collect(const TGLBaseSceneObject& node, float ox, float oy, float oz,
             std::vector<TPlaced>& out) {
  // An invisible child is skipped together with its whole subtree. Only Sprite and DummyCube nodes
  // are descended into, and only sprites are collected.
  for (const TGLBaseSceneObject* child = node.FirstChild(); child; child = child->NextSibling()) {
    if (!child->Visible()) continue;
    const TVector3f& p = child->Position();
    if (child->Kind() == TNodeKind::Sprite)
      out.push_back({static_cast<const TGLSprite*>(child), ox + p.X, oy + p.Y, oz + p.Z});
    if (child->Kind() == TNodeKind::Sprite || child->Kind() == TNodeKind::DummyCube)
      Collect(*child, ox + p.X, oy + p.Y, oz + p.Z, out);
  }
}

std::vector<TPlaced> Sprites(const TGLBaseSceneObject& world) {
  std::vector<TPlaced> sprites;
  // The walk starts from the world's absolute position, so the world's own offset is included, but
  // the world node itself is never collected.
  const TVector3f origin = world.AbsolutePosition();
  Collect(world, origin.X, origin.Y, origin.Z, sprites);
  return sprites;
}

// ---------------------------------------------------------------- textures

// A picture as the renderer uploads it - alpha from the colour key or the
// picture - with its chain of reductions, each the 2 x 2 average of the one
// before.
struct TLevel {
  int width, height;
  std::vector<uint8_t> rgba;
  const uint8_t* At(int x, int y) const {
    // Clamping gives edge-clamped addressing: Linear's neighbour at x = -1 or x = width reads the
    // border texel.
    x = std::clamp(x, 0, width - 1);
    y = std::clamp(y, 0, height - 1);
    return &rgba[(static_cast<size_t>(y) * width + x) * 4];
  }
};

struct TTexture {
  std::vector<TLevel> levels;
};

TTexture MakeTexture(const TImageData& picture, TGLTextureImageAlpha alpha, float gamma) {
  TTexture texture;
  texture.levels.push_back({picture.Width, picture.Height, PrepareTexels(picture, alpha, gamma)});
  // Each level floors both sides by half, never below 1, until it is 1 x 1. For example, 5 x 3
  // becomes 2 x 1 and then 1 x 1, which makes three levels.
  while (texture.levels.back().width > 1 || texture.levels.back().height > 1) {
    const TLevel& from = texture.levels.back();
    TLevel next{std::max(1, from.width / 2), std::max(1, from.height / 2),
                HalveTexels(from.rgba, from.width, from.height)};
    texture.levels.push_back(std::move(next));
  }
  return texture;
}

using TColour = TShade;  // 0..255

TColour Mix(const TColour& p, const TColour& q, float t) {
  return {p.r + (q.r - p.r) * t, p.g + (q.g - p.g) * t, p.b + (q.b - p.b) * t,
          p.a + (q.a - p.a) * t};
}

TColour Get(const TLevel& level, int x, int y) {
  const uint8_t* t = level.At(x, y);
  return {float(t[0]), float(t[1]), float(t[2]), float(t[3])};
}

// (u, v) from the picture's top-left corner, 0..1 across it.
TColour Nearest(const TLevel& level, double u, double v) {
  // For example, u = 0.5 over width 4 gives texel 2, and u = 1.0 gives 4, which At clamps to 3.
  return Get(level, static_cast<int>(std::floor(u * level.width)),
             static_cast<int>(std::floor(v * level.height)));
}

TColour Linear(const TLevel& level, double u, double v) {
  // The 0.5 puts texel centres at whole numbers. For example, u = 0.5 over width 4 gives s = 1.5,
  // x = 1 and fx = 0.5, an even mix of texels 1 and 2.
  const double s = u * level.width - 0.5, t = v * level.height - 0.5;
  const int x = static_cast<int>(std::floor(s)), y = static_cast<int>(std::floor(t));
  const auto fx = static_cast<float>(s - x), fy = static_cast<float>(t - y);
  return Mix(Mix(Get(level, x, y), Get(level, x + 1, y), fx),
             Mix(Get(level, x, y + 1), Get(level, x + 1, y + 1), fx), fy);
}

// One sample with the texture's filters; `lambda` is log2 of the texels
// per pixel.
TColour Sample(const TTexture& texture, const TGLTexture& settings, TGLMinFilter min, double u,
               double v, double lambda) {
  const TLevel& base = texture.levels.front();
  // A lambda of 0 or less means one texel or fewer per pixel, so the magnification filter applies:
  // nearest only for maNearest, linear for anything else.
  if (lambda <= 0)
    return settings.MagFilter == maNearest ? Nearest(base, u, v) : Linear(base, u, v);
  const int last = static_cast<int>(texture.levels.size()) - 1;
  auto filter = [&](int level, bool linear) {
    const TLevel& l = texture.levels[static_cast<size_t>(std::clamp(level, 0, last))];
    return linear ? Linear(l, u, v) : Nearest(l, u, v);
  };
  switch (min) {
    case miNearest:
      return Nearest(base, u, v);
    case miLinear:
      return Linear(base, u, v);
    case miNearestMipmapNearest:
    case miLinearMipmapNearest:
      // This picks the nearest level. For example, lambda 1.2 gives ceil(1.7) - 1 = level 1, and
      // lambda 1.6 gives level 2; the filter lambda clamps the result to the chain.
      return filter(static_cast<int>(std::ceil(lambda + 0.5)) - 1, min == miLinearMipmapNearest);
    case miNearestMipmapLinear:
    case miLinearMipmapLinear: {
      // This blends the two levels around lambda by its fraction. For example, 2.25 mixes levels 2
      // and 3 with a quarter weight on 3; at or past the last level only that level is read.
      const int d = static_cast<int>(std::floor(lambda));
      const bool linear = min == miLinearMipmapLinear;
      if (d >= last) return filter(last, linear);
      return Mix(filter(d, linear), filter(d + 1, linear), static_cast<float>(lambda - d));
    }
  }
  // This is reached only for a min value the switch does not list.
  return Linear(base, u, v);
}

// The material's grey, in the 0..255 the texels count in.
constexpr float kGrey = kMaterialGrey * 255;

void DrawSprite(TImage& image, const TPreviewArea& area, const TPlaced& placed,
                const TTexture* texture) {
  const TGLSprite& sprite = *placed.sprite;
  const TGLMaterial& material = sprite.Material;
  // Absolute sizes make a negative width or height draw like a positive one, while a zero size
  // draws nothing.
  const double w = std::fabs(sprite.Width()), h = std::fabs(sprite.Height());
  if (w <= 0 || h <= 0) return;
  // World Y grows upward, so the top edge is y + h/2, while image rows grow downward from
  // area.top.
  const double left = placed.x - w / 2, top = placed.y + h / 2;
  // Pixels whose centres lie inside the rectangle, as a rasteriser covers.
  const int x0 = std::max(0, static_cast<int>(std::ceil((left - area.left) * area.scale - 0.5)));
  const int x1 =
      std::min(image.width, static_cast<int>(std::ceil((left + w - area.left) * area.scale - 0.5)));
  // For example, with area.top 10, top 9.5 and scale 32, the first row is ceil(16 - 0.5) = 16,
  // whose centre at 16.5 / 32 lies inside. The upper bounds are exclusive.
  const int y0 = std::max(0, static_cast<int>(std::ceil((area.top - top) * area.scale - 0.5)));
  const int y1 =
      std::min(image.height, static_cast<int>(std::ceil((area.top - top + h) * area.scale - 0.5)));
  if (x0 >= x1 || y0 >= y1) return;

  const TMaterialLook look = LookOf(material.BlendingMode);

  const TGLTexture& settings = material.Texture;
  double lambda = 0;
  TGLMinFilter min = settings.MinFilter;
  if (texture) {
    const TLevel& base = texture->levels.front();
    const double pixelsX = w * area.scale, pixelsY = h * area.scale;
    // The min filter and lambda are fixed once per sprite, and lambda comes from the larger
    // texel-to-pixel ratio. For example, a 64-texel picture on a 1-unit sprite at scale 32 gives
    // 64 / 32 = 2, so lambda is 1.
    min = ReductionOf(settings, base.width, base.height, pixelsX, pixelsY).min;
    lambda = std::log2(std::max(base.width / pixelsX, base.height / pixelsY));
  }

  for (int py = y0; py < y1; ++py) {
    // v runs from 0 at the sprite's top edge to 1 at its bottom, and u runs from 0 at its left
    // edge, matching the top-left origin Nearest expects.
    const double v = ((py + 0.5) / area.scale - (area.top - top)) / h;
    for (int px = x0; px < x1; ++px) {
      const double u = (area.left + (px + 0.5) / area.scale - left) / w;
      // Without a texture the pixel is the material grey, fully opaque; with one, the grey and the
      // sampled texel are combined by the texture mode.
      TColour c{kGrey, kGrey, kGrey, 255};
      if (texture) {
        const TColour t = Sample(*texture, settings, min, u, v, lambda);
        c = ShadeTexel(TexModeOf(settings.TextureMode), c, t, 255);
      }
      // This is the alpha test: a pixel whose rounded alpha is below the look's reference is left
      // untouched.
      if (std::floor(c.a + 0.5f) < static_cast<float>(look.alphaRef)) continue;
      uint8_t* out = image.At(px, py);
      // Transparency blends over what is already drawn by the texel's alpha; any other blend
      // overwrites the pixel with clamped colour.
      if (look.blend == TBlend::Transparency) {
        const float a = c.a / 255;
        out[0] = static_cast<uint8_t>(std::lround(out[0] + (c.r - out[0]) * a));
        out[1] = static_cast<uint8_t>(std::lround(out[1] + (c.g - out[1]) * a));
        out[2] = static_cast<uint8_t>(std::lround(out[2] + (c.b - out[2]) * a));
      } else {
        out[0] = static_cast<uint8_t>(std::lround(std::clamp(c.r, 0.f, 255.f)));
        out[1] = static_cast<uint8_t>(std::lround(std::clamp(c.g, 0.f, 255.f)));
        out[2] = static_cast<uint8_t>(std::lround(std::clamp(c.b, 0.f, 255.f)));
      }
    }
  }
}

}  // namespace

TPreviewArea LevelArea(const TGLBaseSceneObject& world, double scale) {
  // The bounds start around the start point and the end line, half a unit out, so both marks fit
  // even in a level with no sprites.
  double minX = kStartX - 0.5, maxX = kStartX + 0.5;
  double minY = std::min<double>(kStartY, kEndY) - 0.5,
         maxY = std::max<double>(kStartY, kEndY) + 0.5;
  for (const TPlaced& placed : Sprites(world)) {
    const double hw = std::fabs(placed.sprite->Width()) / 2,
                 hh = std::fabs(placed.sprite->Height()) / 2;
    minX = std::min(minX, placed.x - hw);
    maxX = std::max(maxX, placed.x + hw);
    minY = std::min(minY, placed.y - hh);
    maxY = std::max(maxY, placed.y + hh);
  }
  TPreviewArea area;
  area.scale = scale;
  area.left = minX;
  area.top = maxY;
  const double width = std::ceil((maxX - minX) * scale), height = std::ceil((maxY - minY) * scale);
  // The negated comparisons also reject a NaN scale or size. For example, at scale 32 a level 600
  // units wide needs 19200 pixels and is refused.
  if (!(scale > 0) || !(width <= kMaxPreviewSide) || !(height <= kMaxPreviewSide))
    throw std::runtime_error(
        "the preview would be " + std::to_string(static_cast<long long>(width)) + " x " +
        std::to_string(static_cast<long long>(height)) + " pixels, more than " +
        std::to_string(kMaxPreviewSide) + " a side: choose a smaller --scale");
  // An area is never less than one pixel a side.
  area.width = std::max(1, static_cast<int>(width));
  area.height = std::max(1, static_cast<int>(height));
  return area;
}

TImage DrawWorld(const TGLBaseSceneObject& world, uint32_t background, const TPreviewArea& area) {
  TImage image;
  image.width = area.width;
  image.height = area.height;
  image.rgb.resize(static_cast<size_t>(image.width) * image.height * 3);
  for (size_t i = 0; i < image.rgb.size(); i += 3) {
    // The background is read as RGBA with red in the top byte; its alpha byte is not used.
    image.rgb[i] = static_cast<uint8_t>(background >> 24);
    image.rgb[i + 1] = static_cast<uint8_t>(background >> 16);
    image.rgb[i + 2] = static_cast<uint8_t>(background >> 8);
  }
  // Nearer sprites over farther ones; at the same depth, later over earlier.
  std::vector<TPlaced> sprites = Sprites(world);
  // Sorting by ascending z draws higher z last. Because the sort is stable, sprites with equal z
  // keep the tree-walk order.
  std::stable_sort(sprites.begin(), sprites.end(),
                   [](const TPlaced& a, const TPlaced& b) { return a.z < b.z; });
  // Sprites sharing a picture, alpha mode and gamma reuse one mipmap chain. The cache lives only
  // for this call.
  std::map<std::tuple<const TImageData*, int, float>, TTexture> textures;
  for (const TPlaced& placed : sprites) {
    const TGLTexture& t = placed.sprite->Material.Texture;
    const TTexture* texture = nullptr;
    // A disabled, absent or empty picture leaves texture null, so the sprite is drawn grey.
    if (!t.Disabled && t.Picture() && t.Picture()->Width > 0 && t.Picture()->Height > 0) {
      const auto key =
          std::make_tuple(t.Picture().get(), static_cast<int>(t.ImageAlpha), t.ImageGamma);
      auto it = textures.find(key);
      if (it == textures.end())
        it = textures.emplace(key, MakeTexture(*t.Picture(), t.ImageAlpha, t.ImageGamma)).first;
      texture = &it->second;
    }
    DrawSprite(image, area, placed, texture);
  }
  return image;
}

void DrawMarks(TImage& image, const TPreviewArea& area) {
  auto plot = [&](int x, int y, uint8_t r, uint8_t g, uint8_t b) {
    if (x < 0 || y < 0 || x >= image.width || y >= image.height) return;
    uint8_t* p = image.At(x, y);
    p[0] = r, p[1] = g, p[2] = b;
  };
  // The end line: red and white dashes, two pixels thick.
  const int endRow = static_cast<int>(std::floor((area.top - kEndY) * area.scale));
  for (int x = 0; x < image.width; ++x) {
    const bool red = (x / 8) % 2 == 0;
    for (int dy = -1; dy <= 0; ++dy) plot(x, endRow + dy, 255, red ? 0 : 255, red ? 0 : 255);
  }
  // The start: a ring of a third of a unit and a cross, in magenta.
  const double cx = (kStartX - area.left) * area.scale, cy = (area.top - kStartY) * area.scale;
  // The radius is never below 4 pixels; at scale 32 it is about 10.7.
  const double radius = std::max(4.0, area.scale / 3);
  for (int y = static_cast<int>(cy - radius - 2); y <= static_cast<int>(cy + radius + 2); ++y)
    for (int x = static_cast<int>(cx - radius - 2); x <= static_cast<int>(cx + radius + 2); ++x) {
      // Distances are measured from pixel centres. The ring is within one pixel of the radius, and
      // the cross is within one pixel of either axis inside the circle.
      const double d = std::hypot(x + 0.5 - cx, y + 0.5 - cy);
      const bool ring = std::fabs(d - radius) < 1.0;
      const bool cross =
          d < radius && (std::fabs(x + 0.5 - cx) < 1.0 || std::fabs(y + 0.5 - cy) < 1.0);
      if (ring || cross) plot(x, y, 255, 0, 255);
    }
}

void WritePng(const TImage& image, const std::string& path) {
  // The libpng simplified API needs a zeroed png_image with its version set. Rows are written as
  // 8-bit RGB with a stride of width * 3.
  png_image png{};
  png.version = PNG_IMAGE_VERSION;
  png.width = static_cast<png_uint_32>(image.width);
  png.height = static_cast<png_uint_32>(image.height);
  png.format = PNG_FORMAT_RGB;
  if (!png_image_write_to_file(&png, path.c_str(), 0, image.rgb.data(), image.width * 3, nullptr)) {
    // The message is copied before png_image_free releases the structure.
    std::string why = png.message;
    png_image_free(&png);
    throw std::runtime_error("cannot write " + path + ": " + why);
  }
}

}  // namespace leveltools
