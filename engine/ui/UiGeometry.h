#pragma once
// The shapes interface graphics are made of, worked out in a widget's own units before they
// are mapped to window pixels: plain, sliced (nine-patch) and filled (horizontal, vertical,
// radial) quads. Pure functions, so drawing and tests share them.

#include <vector>

#include "engine/core/Enum.h"
#include "engine/core/Math.h"

namespace engine {

class Sprite;

/// An axis-aligned rectangle: its lower-left corner and its size.
struct UiRect {
  Vec2 min{0, 0};
  Vec2 size{0, 0};
  Vec2 max() const { return min + size; }
  Vec2 center() const { return min + size * 0.5f; }
  bool Contains(Vec2 p) const { return p.x >= min.x && p.y >= min.y && p.x <= min.x + size.x && p.y <= min.y + size.y; }
  bool operator==(const UiRect&) const = default;
};

/// A 2D affine map p -> origin + p.x * axisX + p.y * axisY: a widget's units to window pixels.
struct Affine2 {
  Vec2 origin{0, 0};
  Vec2 axisX{1, 0};
  Vec2 axisY{0, 1};

  Vec2 operator()(Vec2 p) const { return origin + p.x * axisX + p.y * axisY; }
  /// This map followed by `after`.
  Affine2 Then(const Affine2& after) const;
  /// The inverse; false for a map that flattens everything (a zero scale).
  bool Inverse(Affine2& out) const;
  /// The x-y part of a transform matrix.
  static Affine2 From(const Mat4& m);
  /// Scales by `s` about `centre`.
  static Affine2 ScaleAbout(Vec2 centre, float s);
};

/// Four corners counter-clockwise from the lower-left, with their texture coordinates. A
/// triangle repeats its last corner.
struct UiQuad {
  Vec2 p[4];
  Vec2 uv[4];
};

HW_ENUM(FillMethod, Horizontal, Vertical, Radial360)

/// Where a fill starts: Horizontal 0 left, 1 right; Vertical 0 bottom, 1 top; Radial360
/// 0 bottom, 1 right, 2 top, 3 left.
struct FillSettings {
  FillMethod method = FillMethod::Horizontal;
  int origin = 0;
  float amount = 1.0f;
  bool clockwise = true;
};

namespace uigeo {
/// The whole rectangle with the texture region [uvMin, uvMax].
void Simple(const UiRect& r, Vec2 uvMin, Vec2 uvMax, std::vector<UiQuad>& out);
/// Nine patches keeping `border` (left, bottom, right, top, in the rectangle's units) at its size;
/// borders wider than the rectangle shrink in proportion. `uvBorder` is the same border as a
/// fraction of the texture region.
void Sliced(const UiRect& r, Vec2 uvMin, Vec2 uvMax, Vec4 border, Vec4 uvBorder, std::vector<UiQuad>& out);
/// The part of the rectangle a fill covers, texture following the rectangle.
void Filled(const UiRect& r, Vec2 uvMin, Vec2 uvMax, const FillSettings& fill, std::vector<UiQuad>& out);
/// The part of `r` a horizontal or vertical fill covers.
UiRect FillRect(const UiRect& r, const FillSettings& fill);
/// The largest rectangle of `aspect` (width over height) inside `r`, centred.
UiRect FitAspect(const UiRect& r, float aspect);
}  // namespace uigeo

}  // namespace engine
