/*
 * Paints a coin picture pixel by pixel and draws it as an image with adjustable alpha. MakeCoin
 * layers face gradient, groove, shine and rim by position and distance from the centre;
 * CoinIconTexture keeps the result for every DrawCoinIcon call.
 */
#include "game/ui/CoinIcon.h"

#include <algorithm>
#include <cmath>

#include "engine/render/Batch2D.h"
#include "engine/render/Texture.h"

namespace Utils::UI {

namespace {
constexpr int kSize = 96;

engine::Color Mix(const engine::Color& a, const engine::Color& b, float t) {
  t = std::clamp(t, 0.0f, 1.0f);
  return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t, a.a + (b.a - a.a) * t};
}

// Coverage of the ring between from and to, fading over a width of soft centred on each edge: at d
// == from the inner term is exactly 0.5.
float Band(float d, float from, float to, float soft) {
  const float in = std::clamp((d - from) / soft + 0.5f, 0.0f, 1.0f);
  const float out = std::clamp((to - d) / soft + 0.5f, 0.0f, 1.0f);
  return std::min(in, out);
}

std::shared_ptr<engine::Texture> MakeCoin() {
  auto texture = std::make_shared<engine::Texture>(kSize, kSize);
  texture->repeat = false;
  const engine::Color rim = engine::Color::Hex(0xB8780C);
  const engine::Color face = engine::Color::Hex(0xFFC928);
  const engine::Color faceLow = engine::Color::Hex(0xF5A814);
  const engine::Color groove = engine::Color::Hex(0xD98E10);
  const engine::Color shine = engine::Color::Hex(0xFFF3B0);
  const float soft = 1.5f / (kSize * 0.5f);  // about one and a half pixels of edge
  for (int y = 0; y < kSize; ++y) {
    for (int x = 0; x < kSize; ++x) {
      const float u = (x + 0.5f) / kSize * 2.0f - 1.0f;
      const float v = (y + 0.5f) / kSize * 2.0f - 1.0f;  // rows run bottom-up: v > 0 is the top
      // Dividing by 0.96 puts the coin's edge at 46.08 of the 48 pixels from centre to border,
      // which leaves room for the soft outline.
      const float d = std::sqrt(u * u + v * v) / 0.96f;
      const float alpha = std::clamp((1.0f - d) / soft + 0.5f, 0.0f, 1.0f);
      engine::Color c = Mix(faceLow, face, v * 0.5f + 0.5f);
      c = Mix(c, groove, Band(d, 0.60f, 0.68f, soft));
      // The shine: a soft crescent toward the upper left of the face.
      const float su = u + 0.28f, sv = v - 0.30f;
      const float spot = 1.0f - std::sqrt(su * su + sv * sv) / 0.42f;
      // The shine stays inside the groove, which begins at 0.6, and covers at most three quarters
      // of the face colour.
      if (d < 0.6f) c = Mix(c, shine, std::clamp(spot, 0.0f, 1.0f) * 0.75f);
      c = Mix(c, rim, std::clamp((d - 0.82f) / soft + 0.5f, 0.0f, 1.0f));
      c.a = alpha;
      texture->SetPixel(x, y, c);
    }
  }
  texture->MarkDirty();
  return texture;
}
}  // namespace

std::shared_ptr<engine::Texture> CoinIconTexture() {
  // Built on the first call and held by this static from then on, so the raw pointer DrawCoinIcon
  // passes on does not dangle after its temporary shared_ptr is gone.
  static const std::shared_ptr<engine::Texture> texture = MakeCoin();
  return texture;
}

void DrawCoinIcon(engine::Batch2D& batch, engine::Vec2 center, float diameter, float alpha) {
  const engine::Vec2 half{diameter * 0.5f, diameter * 0.5f};
  batch.Image(center - half, center + half, CoinIconTexture().get(), {0, 0}, {1, 1}, {1, 1, 1, alpha});
}

}  // namespace Utils::UI
