/*
 * Paints a square icon of the game's scene from the colours in its material files. LoadPalette
 * fills a Palette, PaintIcon turns it into RGBA pixels with the top row first, and WritePng flips
 * those rows and saves them. The picture itself is a function of position: Sample works out one
 * colour for a point of the unit square, so the same drawing serves whatever size is asked for.
 * Nothing is shared between the steps but the values the caller passes on.
 */
#include "tools/icon-gen/IconPainter.h"

#include <algorithm>
#include <cmath>
#include <fstream>
#include <sstream>

#include <nlohmann/json.hpp>

#include "engine/render/Texture.h"

namespace icongen {
using engine::Color;

namespace {

// On failure `error` names the file and `out` keeps its old value. The returns use the comma
// operator: the message is assigned first, then false is returned.
bool ReadMaterialColor(const std::string& dataDir, const std::string& name, Color& out, std::string& error) {
  const std::string file = dataDir + "/materials/" + name + ".json";
  std::ifstream in(file);
  if (!in) return error = file + ": cannot be read", false;
  std::stringstream text;
  text << in.rdbuf();
  // The last two arguments turn exceptions off and let the file hold comments; text that does not
  // parse comes back as a discarded value, tested next.
  const nlohmann::json j = nlohmann::json::parse(text.str(), nullptr, false, true);
  if (j.is_discarded() || !j.is_object()) return error = file + ": is not a JSON object", false;
  const auto it = j.find("color");
  if (it == j.end() || !it->is_string()) return error = file + ": field 'color': expected a \"#RRGGBB\" string", false;
  const std::string hex = it->get<std::string>();
  char* end = nullptr;
  // `end` stays null unless the string has seven characters and starts with '#', so the check
  // below catches a wrong shape as well as a stray character: "#12G456" stops at the G.
  const unsigned long rgb = hex.size() == 7 && hex[0] == '#' ? std::strtoul(hex.c_str() + 1, &end, 16) : 0;
  if (!end || *end) return error = file + ": field 'color': expected \"#RRGGBB\", got \"" + hex + "\"", false;
  out = Color::Hex(static_cast<uint32_t>(rgb));
  return true;
}

Color Mix(Color a, Color b, float t) {
  return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t, a.a + (b.a - a.a) * t};
}
Color Shade(Color c, float f) { return {c.r * f, c.g * f, c.b * f, c.a}; }

// Clamping finds the nearest point of the box shrunk by `radius`, and the point must lie within
// `radius` of it, which only cuts the corners. The radius must not exceed half of either side, or
// the clamp bounds would cross.
bool InRoundedBox(float u, float v, float x0, float y0, float x1, float y1, float radius) {
  const float cx = std::clamp(u, x0 + radius, x1 - radius), cy = std::clamp(v, y0 + radius, y1 - radius);
  return u >= x0 && u <= x1 && v >= y0 && v <= y1 && (u - cx) * (u - cx) + (v - cy) * (v - cy) <= radius * radius;
}
bool InDisc(float u, float v, float cx, float cy, float r) { return (u - cx) * (u - cx) + (v - cy) * (v - cy) <= r * r; }
/// A triangle pointing up: apex at (cx, top), base from cx - half to cx + half at `bottom`.
bool InRoof(float u, float v, float cx, float top, float bottom, float half) {
  if (v < top || v > bottom) return false;
  // The allowed half width grows in a straight line from 0 at `top` to `half` at `bottom`, so
  // `bottom` must be greater than `top`.
  return std::abs(u - cx) <= half * (v - top) / (bottom - top);
}

// The road narrows from the bottom edge to the horizon, as the game's camera shows it.
constexpr float kHorizon = 0.30f, kRoadTopHalf = 0.055f, kRoadBottomHalf = 0.34f;
// Gives 0.055 at the horizon, 0.34 at the bottom edge and 0.1975 halfway, at v = 0.65. Call it
// only from the horizon down: further up the width shrinks and turns negative.
float RoadHalfWidth(float v) { return kRoadTopHalf + (kRoadBottomHalf - kRoadTopHalf) * (v - kHorizon) / (1.0f - kHorizon); }

/// The colour at (u, v) of the unit square, v downwards; alpha 0 outside the icon's shape.
Color Sample(const Palette& p, float u, float v) {
  constexpr float kMargin = 0.04f, kCorner = 0.2f;
  if (!InRoundedBox(u, v, kMargin, kMargin, 1 - kMargin, 1 - kMargin, kCorner)) return {0, 0, 0, 0};
  const Color sky{0.66f, 0.83f, 0.95f};
  // The blend ends at v = 0.35, just below the horizon, where it has become plain snow and meets
  // the ground without a seam. From here on each shape overwrites `c`, so the order of drawing
  // decides what lies in front.
  Color c = v < kHorizon + 0.05f ? Mix(sky, p.snow, std::clamp(v / (kHorizon + 0.05f), 0.0f, 1.0f)) : p.snow;
  // Pines on both sides of the road.
  for (const float side : {-1.0f, 1.0f})
    for (int i = 0; i < 2; ++i) {
      // The inner pair stands at u = 0.2 and 0.8; the outer pair, at 0.08 and 0.92, starts lower
      // and is taller, so it looks nearer. The icon's margin trims its outer sides.
      const float cx = 0.5f + side * (0.30f + 0.12f * i), top = 0.24f + 0.1f * i, h = 0.22f + 0.04f * i;
      if (InRoof(u, v, cx, top, top + h, h * 0.38f)) c = Shade(p.pine, u < cx ? 1.0f : 0.8f);
    }
  // The road, its white edges and the dashed middle line.
  if (v >= kHorizon) {
    const float half = RoadHalfWidth(v), off = std::abs(u - 0.5f);
    if (off <= half) {
      c = p.road;
      if (off > half * 0.9f) c = {0.93f, 0.94f, 0.96f};
      // The 0.02 keeps the logarithm finite at the horizon itself.
      const float depth = std::log(v - kHorizon + 0.02f);  // dashes shorten towards the horizon
      // The product runs from about -23.5 at the horizon to -2 at the bottom; adding 100 makes it
      // positive, since fmod keeps the sign of its argument and a negative result would always
      // pass as a dash.
      if (off < half * 0.035f + 0.002f && std::fmod(depth * 6.0f + 100.0f, 1.0f) < 0.5f) c = {0.93f, 0.94f, 0.96f};
    }
  }
  // The fortress at the far end: a stone wall with a dark gate between two red-roofed towers.
  const Color stone = p.stone;
  if (u > 0.37f && u < 0.63f && v > 0.22f && v < 0.33f) c = Shade(stone, 0.92f);
  if (InRoundedBox(u, v, 0.465f, 0.26f, 0.535f, 0.335f, 0.02f)) c = {0.16f, 0.15f, 0.17f};
  // Drawn after the wall, the towers cover its two ends; each roof is wider than its tower and
  // overlaps the top slightly, leaving no gap.
  for (const float cx : {0.37f, 0.63f}) {
    if (u > cx - 0.045f && u < cx + 0.045f && v > 0.16f && v < 0.33f) c = Shade(stone, u < cx ? 1.0f : 0.85f);
    if (InRoof(u, v, cx, 0.07f, 0.165f, 0.06f)) c = Shade(p.fortress, u < cx ? 1.0f : 0.82f);
  }
  // Enemies leaving the fortress and soldiers marching up to meet them.
  struct Unit {
    float x, y, r;
    bool allied;
  };
  // The radius grows with y, from 0.026 to 0.04, to match the narrowing road.
  static constexpr Unit kUnits[] = {{0.465f, 0.41f, 0.026f, false}, {0.54f, 0.445f, 0.028f, false},
                                    {0.505f, 0.515f, 0.034f, true},  {0.44f, 0.585f, 0.038f, true},
                                    {0.565f, 0.62f, 0.04f, true}};
  for (const Unit& unit : kUnits) {
    if (InDisc(u, v, unit.x, unit.y, unit.r)) {
      // Falls from 1 at the upper left to 0.65 at the lower right, which makes the final factor
      // run from 1.15 down to 1.01.
      const float light = 1.0f - 0.35f * std::clamp((u - unit.x + v - unit.y) / (unit.r * 1.4f) + 0.5f, 0.0f, 1.0f);
      c = Shade(unit.allied ? p.allied : p.enemy, 0.75f + 0.4f * light);
    }
  }
  // The cannon: treads, body, barrel and turret.
  const Color dark{0.16f, 0.17f, 0.2f};
  for (const float x : {0.285f, 0.645f})
    if (InRoundedBox(u, v, x, 0.77f, x + 0.07f, 0.95f, 0.02f)) c = dark;
  // The body hides the treads' inner edges, and the turret, drawn last, hides the barrel's lower
  // end.
  if (InRoundedBox(u, v, 0.34f, 0.79f, 0.66f, 0.93f, 0.04f)) c = Shade(p.cannon, v < 0.85f ? 1.0f : 0.85f);
  if (InRoundedBox(u, v, 0.47f, 0.685f, 0.53f, 0.82f, 0.02f)) c = Shade(dark, u < 0.49f ? 1.6f : 1.0f);
  if (InDisc(u, v, 0.5f, 0.84f, 0.085f)) c = Shade(p.allied, u + v < 1.3f ? 1.1f : 0.9f);
  return c;
}

}  // namespace

// Stops at the first colour that cannot be read, so `error` is about that one and `p` may be left
// partly filled.
bool LoadPalette(const std::string& dataDir, Palette& p, std::string& error) {
  return ReadMaterialColor(dataDir, "cannon", p.cannon, error) && ReadMaterialColor(dataDir, "allied", p.allied, error) &&
         ReadMaterialColor(dataDir, "enemy", p.enemy, error) && ReadMaterialColor(dataDir, "fortress", p.fortress, error) &&
         ReadMaterialColor(dataDir, "bg_snow_ground", p.snow, error) &&
         ReadMaterialColor(dataDir, "bg_snow_pine", p.pine, error) && ReadMaterialColor(dataDir, "stone", p.stone, error);
}

std::vector<uint8_t> PaintIcon(const Palette& palette, int size) {
  // Every pixel averages a grid of samples, so edges stay smooth at 16 pixels too.
  constexpr int kGrid = 4;
  std::vector<uint8_t> out(static_cast<size_t>(size) * size * 4);
  for (int y = 0; y < size; ++y)
    for (int x = 0; x < size; ++x) {
      float r = 0, g = 0, b = 0, a = 0;
      for (int sy = 0; sy < kGrid; ++sy)
        for (int sx = 0; sx < kGrid; ++sx) {
          // Samples sit at 1/8, 3/8, 5/8 and 7/8 of the pixel in each direction.
          const Color c = Sample(palette, (x + (sx + 0.5f) / kGrid) / size, (y + (sy + 0.5f) / kGrid) / size);
          // Colours are weighted by alpha so that the black of transparent samples does not darken
          // the rim.
          r += c.r * c.a, g += c.g * c.a, b += c.b * c.a, a += c.a;
        }
      uint8_t* px = &out[(static_cast<size_t>(y) * size + x) * 4];
      // Clamping comes before the cast because Shade can push a channel above 1, which would wrap
      // round in a byte.
      auto byte = [](float f) { return static_cast<uint8_t>(std::lround(std::clamp(f, 0.0f, 1.0f) * 255.0f)); };
      // Dividing by the summed alpha undoes the weighting. With 4 of 16 samples opaque at red 0.8,
      // r is 3.2 and a is 4, so red stays 0.8 while alpha becomes 64.
      px[0] = a > 0 ? byte(r / a) : 0;
      px[1] = a > 0 ? byte(g / a) : 0;
      px[2] = a > 0 ? byte(b / a) : 0;
      px[3] = byte(a / (kGrid * kGrid));
    }
  return out;
}

// Expects size * size * 4 bytes. SavePng is handed the bottom row first, so row 0 is copied to row
// size - 1.
bool WritePng(const std::string& file, int size, const std::vector<uint8_t>& rgbaTopDown, std::string& error) {
  std::vector<uint8_t> bottomUp(rgbaTopDown.size());
  const size_t row = static_cast<size_t>(size) * 4;
  for (int y = 0; y < size; ++y)
    std::copy_n(&rgbaTopDown[static_cast<size_t>(y) * row], row, &bottomUp[static_cast<size_t>(size - 1 - y) * row]);
  return engine::Texture::SavePng(file, size, size, bottomUp.data(), error);
}

}  // namespace icongen
