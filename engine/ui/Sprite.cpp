/*
 * Makes sprites from three sources: alpha shapes painted in code, image files and JSON
 * descriptions that pick a part of a texture. LoadSprite is the entry point registered with the
 * asset store and tries built-in names first, then file endings. Painted sprites go through
 * PaintAlpha and FromTexture and are kept in static maps, so callers share one object per name or
 * blur step and a change to it shows everywhere. Failures return nullptr with the reason in the
 * error string.
 */
#include "engine/ui/Sprite.h"

#include <algorithm>
#include <cmath>
#include <fstream>
#include <functional>
#include <map>
#include <sstream>

#include "engine/assets/AssetStore.h"
#include "engine/assets/JsonReader.h"

namespace engine {
namespace {

constexpr int kSize = 128;  ///< built-in sprites: big enough to stay smooth at a panel's corner
constexpr float kHalf = kSize * 0.5f;

/// A white texture whose alpha is `alpha(x, y)` at each texel centre (pixels from bottom-left).
/// White under every alpha keeps filtered edges from darkening.
std::shared_ptr<Texture> PaintAlpha(const std::function<float(float x, float y)>& alpha) {
  // The half-pixel offset samples texel centres, which makes shapes symmetric about kHalf: texels
  // 63 and 64 lie 0.5 on either side of 64.
  auto t = std::make_shared<Texture>(kSize, kSize);
  for (int y = 0; y < kSize; ++y)
    for (int x = 0; x < kSize; ++x) t->SetPixel(x, y, {1, 1, 1, Mathf::Clamp01(alpha(x + 0.5f, y + 0.5f))});
  // Keeps filtering at one edge from blending in texels of the opposite edge.
  t->repeat = false;
  return t;
}

float FromCentre(float x, float y) { return std::sqrt((x - kHalf) * (x - kHalf) + (y - kHalf) * (y - kHalf)); }

/// Distance outside a rounded square of corner radius r filling the texture (negative inside).
float RoundedSquareDistance(float x, float y, float r) {
  // Measures from an inner square whose half side is kHalf - r, then takes r off to round the
  // corners. With r = 40 that half side is 24: the middle of an edge gives 40 - 40 = 0, the
  // texture's very corner about 56.6 - 40 = 16.6, and the centre -24 - 40 = -64.
  const float qx = std::fabs(x - kHalf) - (kHalf - r);
  const float qy = std::fabs(y - kHalf) - (kHalf - r);
  const float ox = std::max(qx, 0.0f), oy = std::max(qy, 0.0f);
  return std::sqrt(ox * ox + oy * oy) + std::min(std::max(qx, qy), 0.0f) - r;
}

// A name added here must also go into BuiltinNames, which the loader's error message quotes.
std::shared_ptr<Sprite> MakeBuiltin(const std::string& name) {
  if (name == "white") {
    auto t = std::make_shared<Texture>(4, 4);
    t->repeat = false;
    for (int y = 0; y < 4; ++y)
      for (int x = 0; x < 4; ++x) t->SetPixel(x, y, {1, 1, 1, 1});
    return Sprite::FromTexture(std::move(t));
  }
  if (name == "circle") {
    // A one-texel anti-aliased rim; sliced with its whole radius as border, any rectangle gets
    // round ends or corners.
    return Sprite::FromTexture(PaintAlpha([](float x, float y) { return kHalf - FromCentre(x, y) + 0.5f; }),
                               {kHalf, kHalf, kHalf, kHalf});
  }
  if (name == "rounded-rect") {
    // The border is 4 texels more than the radius, so the stretched middle starts clear of the
    // curve: 44 on each side leaves 40 of the 128.
    constexpr float r = 40;
    return Sprite::FromTexture(PaintAlpha([](float x, float y) { return 0.5f - RoundedSquareDistance(x, y, r); }),
                               {r + 4, r + 4, r + 4, r + 4});
  }
  if (name == "soft-shadow") {
    // Opaque at the centre, fading to nothing at the rim; sliced, the fade runs across the border.
    return Sprite::FromTexture(PaintAlpha([](float x, float y) {
                                 // A smooth step from 1 to 0 that is flat at both ends, so neither
                                 // the centre nor the rim shows an edge; halfway out it gives 0.5.
                                 const float t = Mathf::Clamp01(FromCentre(x, y) / kHalf);
                                 return 1.0f - t * t * (3.0f - 2.0f * t);
                               }),
                               {kHalf, kHalf, kHalf, kHalf});
  }
  if (name == "ring") {
    constexpr float width = 16;
    return Sprite::FromTexture(PaintAlpha([](float x, float y) {
      // The nearer of the two rims decides the alpha: the band runs from radius 48 to 64, is solid
      // at 56 and is 0.5 on each rim. It has no border, so it is not meant for slicing.
      const float r = FromCentre(x, y);
      return std::min(kHalf - r, r - (kHalf - width)) + 0.5f;
    }));
  }
  return nullptr;
}

bool EndsWith(const std::string& s, const char* suffix) {
  // The length test comes first because s.size() - n would wrap round for a string shorter than
  // the suffix.
  const size_t n = std::char_traits<char>::length(suffix);
  return s.size() >= n && s.compare(s.size() - n, n, suffix) == 0;
}

std::shared_ptr<Texture> LoadTextureAsset(const std::string& path, std::string& error) {
  std::shared_ptr<void> t = AssetStore::Load(Texture::kAssetKind, path, error);
  // The cast is unchecked; it is right only while the loader for Texture::kAssetKind hands back a
  // Texture.
  return std::static_pointer_cast<Texture>(t);
}

bool ReadFloats(const Json& j, const char* key, int n, float* out, std::string& error) {
  // A missing field counts as success and leaves the caller's defaults in out. After a failure out
  // may be partly overwritten, so it must not be used.
  if (!j.contains(key)) return true;
  const Json& v = j[key];
  if (!v.is_array() || static_cast<int>(v.size()) != n) {
    error = std::string("field ") + key + ": expected a list of " + std::to_string(n) + " numbers";
    return false;
  }
  for (int i = 0; i < n; ++i) {
    if (!v[i].is_number() || v[i].get<float>() < 0) {
      error = std::string("field ") + key + "[" + std::to_string(i) + "]: expected a number from 0";
      return false;
    }
    out[i] = v[i].get<float>();
  }
  return true;
}

std::shared_ptr<Sprite> LoadSpriteFile(const std::string& path, std::string& error) {
  const std::string file = AssetStore::ResolvePath(path, error);
  if (file.empty()) return nullptr;
  std::ifstream in(file);
  if (!in) {
    error = "cannot read '" + path + "'";
    return nullptr;
  }
  std::stringstream text;
  text << in.rdbuf();
  const JsonDocument doc = ReadJson(text.str());
  auto fail = [&](const std::string& why) {
    error = path + ": " + why;
    return nullptr;
  };
  if (!doc.ok) return fail(std::to_string(doc.line) + ":" + std::to_string(doc.column) + ": " + doc.error);
  const Json& j = doc.value;
  if (!j.is_object()) return fail("not a JSON object");
  // Unknown fields are refused, so a misspelt "border" is reported and not silently taken as no
  // border.
  for (auto it = j.begin(); it != j.end(); ++it)
    if (it.key() != "texture" && it.key() != "border" && it.key() != "rect")
      return fail("unknown field '" + it.key() + "' (texture, border, rect)");
  if (!j.contains("texture") || !j["texture"].is_string()) return fail("field texture: expected the path of a texture");
  std::string why;
  std::shared_ptr<Texture> texture = LoadTextureAsset(j["texture"].get<std::string>(), why);
  if (!texture) return fail("field texture: " + why);
  float border[4] = {0, 0, 0, 0};
  // The default rectangle is the whole texture, which is why the texture is loaded before the
  // numbers are read.
  float rect[4] = {0, 0, float(texture->width()), float(texture->height())};
  if (!ReadFloats(j, "border", 4, border, why) || !ReadFloats(j, "rect", 4, rect, why)) return fail(why);
  // In a texture 128 wide, x = 100 with a width of 40 reaches 140 and is refused. An empty
  // rectangle is refused too.
  if (rect[0] + rect[2] > texture->width() || rect[1] + rect[3] > texture->height() || rect[2] <= 0 || rect[3] <= 0)
    return fail("field rect: outside the texture's " + std::to_string(texture->width()) + " x " +
                std::to_string(texture->height()) + " pixels");
  // Opposite borders may meet but not overlap: 64 + 64 in a sprite 128 wide passes and leaves no
  // middle.
  if (border[0] + border[2] > rect[2] || border[1] + border[3] > rect[3]) return fail("field border: wider than the sprite");
  auto s = std::make_shared<Sprite>();
  s->texture = std::move(texture);
  // Pixels become texture fractions: x = 32 with a width of 64 in a texture 128 wide gives 0.25 to
  // 0.75. The local texture was moved from above, so sizes are read through s.
  s->uvMin = {rect[0] / s->texture->width(), rect[1] / s->texture->height()};
  s->uvMax = {(rect[0] + rect[2]) / s->texture->width(), (rect[1] + rect[3]) / s->texture->height()};
  s->size = {rect[2], rect[3]};
  s->border = {border[0], border[1], border[2], border[3]};
  return s;
}

std::shared_ptr<void> LoadSprite(const std::string& path, std::string& error) {
  // Built-in names win over files, and error stays untouched when one matches.
  if (auto s = Sprite::Builtin(path)) return s;
  if (EndsWith(path, ".sprite.json")) return LoadSpriteFile(path, error);
  if (EndsWith(path, ".png") || EndsWith(path, ".jpg") || EndsWith(path, ".bmp")) {
    std::shared_ptr<Texture> texture = LoadTextureAsset(path, error);
    if (!texture) return nullptr;
    return Sprite::FromTexture(std::move(texture));
  }
  error = "no built-in sprite of that name (known: ";
  error += Sprite::BuiltinNames();
  error += "), and not an image or .sprite.json file";
  return nullptr;
}

}  // namespace

std::shared_ptr<Sprite> Sprite::BlurredCorner(float blur) {
  static std::map<int, std::shared_ptr<Sprite>> made;
  // Rounding to 32 steps bounds the cache at 32 textures: 0.3 * 32 = 9.6 becomes step 10, a blur
  // of 0.3125. The lower limit of 1 keeps q above zero, since the fade divides by it.
  const int step = std::clamp(static_cast<int>(std::lround(blur * 32)), 1, 32);
  auto it = made.find(step);
  if (it != made.end()) return it->second;
  const float q = step / 32.0f;
  // Solid out to the start of the fade, then a smooth fall to nothing at the rim.
  auto s = FromTexture(PaintAlpha([q](float x, float y) {
                         // With q = 0.25, t stays 0 out to three quarters of the radius and
                         // reaches 1 at the rim.
                         const float t = Mathf::Clamp01((FromCentre(x, y) / kHalf - (1.0f - q)) / q);
                         return 1.0f - t * t * (3.0f - 2.0f * t);
                       }),
                       {kHalf, kHalf, kHalf, kHalf});
  made[step] = s;
  return s;
}

std::shared_ptr<Sprite> Sprite::FromTexture(std::shared_ptr<Texture> texture, Vec4 border) {
  auto s = std::make_shared<Sprite>();
  // The size is read before the pointer is moved away; texture must not be null.
  s->size = {float(texture->width()), float(texture->height())};
  s->texture = std::move(texture);
  s->border = border;
  return s;
}

const char* Sprite::BuiltinNames() { return "white, circle, rounded-rect, soft-shadow, ring"; }

std::shared_ptr<Sprite> Sprite::Builtin(const std::string& name) {
  static std::map<std::string, std::shared_ptr<Sprite>> made;
  auto it = made.find(name);
  if (it != made.end()) return it->second;
  std::shared_ptr<Sprite> s = MakeBuiltin(name);
  // Unknown names are not stored, so the map holds no more than the known sprites.
  if (s) made[name] = s;
  return s;
}

HW_REGISTER_ASSET_KIND(Sprite::kAssetKind, LoadSprite);

}  // namespace engine
