/*
 * Keeps an image as tightly packed bytes, bottom row first, and fills it from a painter function
 * or an image file. Colours go in and out as floats and are stored as bytes. The built-in patterns
 * are painters looked up by name and run over a square grid, several of them shaded with tiling
 * noise. Loading and saving flip the rows, since SDL surfaces start at the top. Writing texels
 * leaves the version alone, so code that edits a texture already drawn must call MarkDirty itself.
 */
#include "engine/render/Texture.h"

#include <SDL.h>
#include <SDL_image.h>

#include <cmath>
#include <functional>
#include <map>

namespace engine {

// Sides below 1 become 1, and the buffer is sized from the clamped members, which works because
// they are declared before pixels_. The 255 fill makes a new texture opaque white.
Texture::Texture(int width, int height, TextureFormat format)
    : width_(std::max(1, width)), height_(std::max(1, height)), format_(format),
      pixels_(static_cast<size_t>(width_) * height_ * (format == TextureFormat::RGBA8 ? 4 : 1), 255) {}

Texture::~Texture() { ReleaseGpuHandle(gpu, 0); }

namespace {
uint8_t ToByte(float v) { return static_cast<uint8_t>(std::lround(Mathf::Clamp01(v) * 255.0f)); }
}  // namespace

void Texture::SetPixel(int x, int y, const Color& c) {
  // Writes outside the image are dropped, while GetPixel clamps to the nearest edge texel instead.
  if (x < 0 || y < 0 || x >= width_ || y >= height_) return;
  // In an RGBA8 image 8 wide, texel (3, 2) starts at byte (2 * 8 + 3) * 4 = 76.
  const size_t i = (static_cast<size_t>(y) * width_ + x) * channels();
  // One channel keeps just the alpha; GetPixel gives it back as white with that alpha, so the
  // colour is lost.
  if (format_ == TextureFormat::R8) {
    pixels_[i] = ToByte(c.a);
    return;
  }
  pixels_[i] = ToByte(c.r);
  pixels_[i + 1] = ToByte(c.g);
  pixels_[i + 2] = ToByte(c.b);
  pixels_[i + 3] = ToByte(c.a);
}

Color Texture::GetPixel(int x, int y) const {
  x = std::clamp(x, 0, width_ - 1);
  y = std::clamp(y, 0, height_ - 1);
  const size_t i = (static_cast<size_t>(y) * width_ + x) * channels();
  if (format_ == TextureFormat::R8) return {1, 1, 1, pixels_[i] / 255.0f};
  return {pixels_[i] / 255.0f, pixels_[i + 1] / 255.0f, pixels_[i + 2] / 255.0f, pixels_[i + 3] / 255.0f};
}

Color Texture::SampleRepeat(Vec2 uv) const {
  // Subtracting the floor also wraps negatives: -0.25 becomes 0.75, which is texel 3 of 4.
  auto wrap = [](float v) { return v - std::floor(v); };
  // A tiny negative coordinate can round to exactly 1.0 after wrapping, so the index is held to
  // the last texel.
  const int x = std::min(width_ - 1, static_cast<int>(wrap(uv.x) * width_));
  const int y = std::min(height_ - 1, static_cast<int>(wrap(uv.y) * height_));
  return GetPixel(x, y);
}

// ---- procedural textures ----------------------------------------------------------------------
namespace {

/// Repeatable value noise that tiles over `period` cells.
float Hash(int x, int y, int seed) {
  // The mixing is done unsigned because its overflow wraps by definition; signed overflow would be
  // undefined.
  uint32_t h = static_cast<uint32_t>(x) * 374761393u + static_cast<uint32_t>(y) * 668265263u + static_cast<uint32_t>(seed) * 2246822519u;
  h = (h ^ (h >> 13)) * 1274126177u;
  return ((h ^ (h >> 16)) & 0xffffff) / float(0xffffff);
}
float TiledNoise(float u, float v, int period, int seed) {
  const float x = u * period, y = v * period;
  const int x0 = static_cast<int>(std::floor(x)), y0 = static_cast<int>(std::floor(y));
  const float fx = x - x0, fy = y - y0;
  // Lattice indices wrap by period, so the cell past the last reuses the first and opposite edges
  // meet. The second modulo is for negatives: with period 4, -1 gives 3.
  auto at = [&](int i, int j) { return Hash(((i % period) + period) % period, ((j % period) + period) % period, seed); };
  // Smoothstep weights flatten out at both ends of a cell, so neighbouring cells join without a
  // visible crease.
  const float sx = fx * fx * (3 - 2 * fx), sy = fy * fy * (3 - 2 * fy);
  const float a = at(x0, y0) + (at(x0 + 1, y0) - at(x0, y0)) * sx;
  const float b = at(x0, y0 + 1) + (at(x0 + 1, y0 + 1) - at(x0, y0 + 1)) * sx;
  return a + (b - a) * sy;
}
// The weights add up to 1, keeping the sum in 0..1, and each layer has a whole number of cells
// across the unit square, so the sum tiles too.
float Fbm(float u, float v, int seed) {
  return 0.55f * TiledNoise(u, v, 4, seed) + 0.3f * TiledNoise(u, v, 8, seed + 1) + 0.15f * TiledNoise(u, v, 16, seed + 2);
}
Color Mix(const Color& a, const Color& b, float t) {
  return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t, a.a + (b.a - a.a) * t};
}

using Painter = std::function<Color(float u, float v)>;

// Samples at texel centres, so u and v stay strictly between 0 and 1: at size 4 they are 0.125,
// 0.375, 0.625 and 0.875.
std::shared_ptr<Texture> Paint(int size, const Painter& paint, TextureFormat format = TextureFormat::RGBA8) {
  auto t = std::make_shared<Texture>(size, size, format);
  for (int y = 0; y < size; ++y)
    for (int x = 0; x < size; ++x) t->SetPixel(x, y, paint((x + 0.5f) / size, (y + 0.5f) / size));
  return t;
}

// Holds makers rather than textures: checking a name paints nothing, and the table itself is built
// once, on first use.
const std::map<std::string, std::function<std::shared_ptr<Texture>()>>& Builtins() {
  static const std::map<std::string, std::function<std::shared_ptr<Texture>()>> table = {
      {"white", [] { return Paint(4, [](float, float) { return Color{1, 1, 1, 1}; }); }},
      {"checker", [] {
         return Paint(64, [](float u, float v) {
           const bool odd = (static_cast<int>(u * 8) + static_cast<int>(v * 8)) % 2;
           return odd ? Color{0.82f, 0.82f, 0.82f} : Color{1, 1, 1};
         });
       }},
      {"stripes", [] {
         return Paint(64, [](float, float v) { return static_cast<int>(v * 8) % 2 ? Color{0.8f, 0.8f, 0.8f} : Color{1, 1, 1}; });
       }},
      // Tread plates across u, so scrolling along x runs them round the track.
      {"tread", [] {
         return Paint(64, [](float u, float v) {
           // Eight plates over 64 texels give 8 texels each: one dark groove texel, one half-lit,
           // then six at full brightness.
           const float plate = std::fmod(u * 8.0f, 1.0f);
           const float groove = plate < 0.18f ? 0.45f : (plate < 0.3f ? 0.75f : 1.0f);
           const float rim = (v < 0.1f || v > 0.9f) ? 0.7f : 1.0f;
           const float n = 0.92f + 0.08f * Fbm(u, v, 3);
           const float g = groove * rim * n;
           return Color{0.32f * g, 0.33f * g, 0.36f * g};
         });
       }},
      // Asphalt with edge lines and a dashed centre line running along v.
      {"road", [] {
         return Paint(256, [](float u, float v) {
           // Doubling the coordinates repeats the noise twice across the image; a whole factor is
           // needed for the edges to keep matching.
           const float n = Fbm(u * 2, v * 2, 11);
           Color c = Mix(Color{0.30f, 0.32f, 0.36f}, Color{0.36f, 0.38f, 0.42f}, n);
           const bool edge = (u > 0.04f && u < 0.07f) || (u > 0.93f && u < 0.96f);
           // Four dashes along v, each painted for 55% of its length; the whole count lets the
           // dashes carry on across a repeat.
           const bool centre = std::fabs(u - 0.5f) < 0.015f && std::fmod(v * 4.0f, 1.0f) < 0.55f;
           if (edge || centre) c = Mix(c, Color{0.97f, 0.97f, 0.92f}, 0.9f);
           if (u < 0.03f || u > 0.97f) c = Mix(c, Color{0.85f, 0.78f, 0.6f}, 0.6f);  // kerb
           return c;
         });
       }},
      // Grass that tiles without seams: soft patches of two greens.
      {"grass", [] {
         return Paint(128, [](float u, float v) {
           const float n = Fbm(u, v, 5);
           const float blades = TiledNoise(u, v, 32, 9);
           Color c = Mix(Color{0.42f, 0.72f, 0.30f}, Color{0.52f, 0.80f, 0.34f}, n);
           return Mix(c, Color{0.60f, 0.86f, 0.40f}, blades * 0.25f);
         });
       }},
      // Conveyor belt: chevrons pointing along +v.
      {"belt", [] {
         return Paint(64, [](float u, float v) {
           const float w = std::fabs(u - 0.5f);
           // Adding w delays nothing at the middle but brings the mark on earlier in v toward the
           // sides: at u = 0.85 it sits 0.35 * 1.2 / 4 = 0.105 lower, which makes the tip point up
           // v.
           const float phase = std::fmod(v * 4.0f + w * 1.2f, 1.0f);
           const bool mark = phase < 0.3f && u > 0.15f && u < 0.85f;
           const bool rail = u < 0.08f || u > 0.92f;
           if (rail) return Color{0.55f, 0.56f, 0.6f};
           return mark ? Color{1.0f, 0.78f, 0.2f} : Color{0.25f, 0.26f, 0.3f};
         });
       }},
      // A tile with a soft darker border, for ground grids.
      {"grid", [] {
         return Paint(64, [](float u, float v) {
           const float d = std::min(std::min(u, 1 - u), std::min(v, 1 - v));
           // The border fades out over 0.04 of the tile, about 2.5 texels at this size.
           const float edge = Mathf::Clamp01(d / 0.04f);
           const float g = 0.86f + 0.14f * edge;
           return Color{g, g, g};
         });
       }},
      {"noise", [] {
         return Paint(64, [](float u, float v) {
           const float n = 0.8f + 0.2f * Fbm(u, v, 21);
           return Color{n, n, n};
         });
       }},
      // Round particle sprite with a soft edge; colour comes from the particle.
      {"soft-circle", [] {
         return Paint(64, [](float u, float v) {
           // Doubled so that r is 1 at the middle of each side; corners reach about 1.41 and clamp
           // to alpha 0.
           const float r = std::sqrt((u - 0.5f) * (u - 0.5f) + (v - 0.5f) * (v - 0.5f)) * 2.0f;
           const float a = Mathf::Clamp01(1.0f - r);
           return Color{1, 1, 1, a * a * (3 - 2 * a)};
         });
       }},
  };
  return table;
}

}  // namespace

bool Texture::IsBuiltinName(const std::string& name) { return Builtins().count(name) != 0; }

std::shared_ptr<Texture> Texture::Builtin(const std::string& name) {
  auto it = Builtins().find(name);
  if (it == Builtins().end()) return nullptr;
  auto t = it->second();
  // The sprite stands alone, so its edges clamp instead of filtering in texels from the opposite
  // side.
  if (name == "soft-circle") t->repeat = false;
  return t;
}

std::shared_ptr<Texture> Texture::LoadFile(const std::string& file, std::string& error) {
  SDL_Surface* loaded = IMG_Load(file.c_str());
  if (!loaded) {
    error = std::string("cannot read image '") + file + "': " + IMG_GetError();
    return nullptr;
  }
  // RGBA32 means the bytes lie in memory as R, G, B, A on either endianness, which is the layout
  // of pixels_.
  SDL_Surface* rgba = SDL_ConvertSurfaceFormat(loaded, SDL_PIXELFORMAT_RGBA32, 0);
  SDL_FreeSurface(loaded);
  if (!rgba) {
    error = std::string("cannot convert image '") + file + "': " + SDL_GetError();
    return nullptr;
  }
  auto t = std::make_shared<Texture>(rgba->w, rgba->h);
  SDL_LockSurface(rgba);
  for (int y = 0; y < rgba->h; ++y) {
    // SDL may pad its rows, so the source advances by pitch while the destination is packed.
    const uint8_t* src = static_cast<const uint8_t*>(rgba->pixels) + static_cast<size_t>(y) * rgba->pitch;
    // File row 0 is the top and lands in the last row: with height 3, rows 0, 1, 2 go to 2, 1, 0.
    std::copy(src, src + rgba->w * 4, t->pixels().begin() + static_cast<size_t>(rgba->h - 1 - y) * rgba->w * 4);
  }
  SDL_UnlockSurface(rgba);
  SDL_FreeSurface(rgba);
  return t;
}

bool Texture::SavePng(const std::string& file, int width, int height, const uint8_t* rgbaBottomUp, std::string& error) {
  SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, width, height, 32, SDL_PIXELFORMAT_RGBA32);
  if (!s) {
    error = SDL_GetError();
    return false;
  }
  SDL_LockSurface(s);
  for (int y = 0; y < height; ++y) {
    // The input must hold width * height * 4 bytes with no row padding.
    const uint8_t* src = rgbaBottomUp + static_cast<size_t>(height - 1 - y) * width * 4;
    std::copy(src, src + width * 4, static_cast<uint8_t*>(s->pixels) + static_cast<size_t>(y) * s->pitch);
  }
  SDL_UnlockSurface(s);
  const bool ok = IMG_SavePNG(s, file.c_str()) == 0;
  if (!ok) error = std::string("cannot write '") + file + "': " + IMG_GetError();
  SDL_FreeSurface(s);
  return ok;
}

bool Texture::SavePng(const std::string& file, std::string& error) const {
  if (format_ == TextureFormat::RGBA8) return SavePng(file, width_, height_, pixels_.data(), error);
  std::vector<uint8_t> rgba(static_cast<size_t>(width_) * height_ * 4);
  // Each single value is spread over all four channels, so the file shows it as grey with matching
  // alpha and loads back as RGBA8.
  for (size_t i = 0; i < pixels_.size(); ++i) rgba[i * 4] = rgba[i * 4 + 1] = rgba[i * 4 + 2] = rgba[i * 4 + 3] = pixels_[i];
  return SavePng(file, width_, height_, rgba.data(), error);
}

}  // namespace engine
