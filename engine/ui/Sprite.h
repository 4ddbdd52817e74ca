#pragma once
// Sprite: a texture (or part of one) as the interface draws it, with the border that a sliced
// image keeps at its size while the middle stretches. Shared asset of kind "sprite", named by:
//
//   - a built-in name: "white", "circle" (a disc whose border is its whole radius: sliced, it
//     makes rounded rectangles and pills of any size), "soft-shadow" (a blurred disc for
//     shadows), "ring" (a circle outline, for radial timers) or "rounded-rect";
//   - an image file under data/ ("textures/coin.png"), with no border;
//   - a ".sprite.json" file: { "texture": "textures/panel.png", "border": [l, b, r, t],
//     "rect": [x, y, w, h] }, border and rect in texture pixels from the bottom-left.
// Sprite files belong in an asset folder (textures/), not among the templates.

#include <memory>
#include <string>

#include "engine/core/Math.h"
#include "engine/render/Texture.h"

namespace engine {

class Sprite {
 public:
  static constexpr const char* kAssetKind = "sprite";

  std::shared_ptr<Texture> texture;  ///< never null for a loaded sprite
  Vec2 uvMin{0, 0}, uvMax{1, 1};     ///< the part of the texture it shows
  Vec4 border{0, 0, 0, 0};           ///< left, bottom, right, top, in texture pixels
  Vec2 size{0, 0};                   ///< in texture pixels

  bool hasBorder() const { return border.x > 0 || border.y > 0 || border.z > 0 || border.w > 0; }

  /// The whole of `texture`, with an optional border.
  static std::shared_ptr<Sprite> FromTexture(std::shared_ptr<Texture> texture, Vec4 border = {0, 0, 0, 0});
  /// A built-in sprite, made on first use and shared after; nullptr for an unknown name.
  static std::shared_ptr<Sprite> Builtin(const std::string& name);
  static const char* BuiltinNames();
  /// The blurred shadow of a rounded rectangle, sliced with its whole radius as border:
  /// `blur` is the part of that border the fade takes (0..1; the rest is the corner's round,
  /// drawn solid). Made once per step of 1/32.
  static std::shared_ptr<Sprite> BlurredCorner(float blur);
};

}  // namespace engine
