/*
 * Composes and inverts affine maps, and cuts rectangles into textured quads. The quad builders
 * append to the caller's vector without clearing it, so several shapes can share one list. Simple
 * and the fills describe corners as fractions of the rectangle and derive both position and
 * texture coordinate from the same fraction, which keeps the texture in place while a fill cuts
 * it; Sliced works from explicit grid lines instead, as its borders must not stretch with the
 * rectangle.
 */
#include "engine/ui/UiGeometry.h"

#include <algorithm>

namespace engine {

Affine2 Affine2::Then(const Affine2& after) const {
  Affine2 r;
  // Only the origin takes the full map; the axes are directions, so adding the origin of `after`
  // to them would shift them wrongly.
  r.origin = after(origin);
  r.axisX = after.axisX * axisX.x + after.axisY * axisX.y;
  r.axisY = after.axisX * axisY.x + after.axisY * axisY.y;
  return r;
}

// `out` must not be this same map, as its axes are written while the old ones are still being
// read. On false it is left untouched.
bool Affine2::Inverse(Affine2& out) const {
  const float det = axisX.x * axisY.y - axisY.x * axisX.y;
  // The determinant is the area scale, so a uniform scale s gives s * s and the limit is reached
  // near s = 0.000001.
  if (std::fabs(det) < 1e-12f) return false;
  const float inv = 1.0f / det;
  out.axisX = Vec2{axisY.y, -axisX.y} * inv;
  out.axisY = Vec2{-axisY.x, axisX.x} * inv;
  // Undoing p -> origin + A p gives A⁻¹p - A⁻¹origin; this is the constant part, so it needs the
  // new axes first.
  out.origin = -(out.axisX * origin.x + out.axisY * origin.y);
  return true;
}

Affine2 Affine2::From(const Mat4& m) {
  Affine2 a;
  // Matrices are indexed column first, so column 3 holds the translation.
  a.origin = {m[3][0], m[3][1]};
  a.axisX = {m[0][0], m[0][1]};
  a.axisY = {m[1][0], m[1][1]};
  return a;
}

Affine2 Affine2::ScaleAbout(Vec2 centre, float s) {
  Affine2 a;
  a.axisX = {s, 0};
  a.axisY = {0, s};
  // Keeps `centre` fixed: at 10 with s = 0.9 the origin is 1, and 10 maps to 1 + 9 = 10.
  a.origin = centre - centre * s;
  return a;
}

namespace uigeo {
namespace {

Vec2 At(const UiRect& r, Vec2 n) { return r.min + n * r.size; }
Vec2 UvAt(Vec2 uvMin, Vec2 uvMax, Vec2 n) { return uvMin + n * (uvMax - uvMin); }

void Push(std::vector<UiQuad>& out, const UiRect& r, Vec2 uvMin, Vec2 uvMax, Vec2 n0, Vec2 n1) {
  UiQuad q;
  const Vec2 ns[4] = {n0, {n1.x, n0.y}, n1, {n0.x, n1.y}};
  for (int i = 0; i < 4; ++i) {
    q.p[i] = At(r, ns[i]);
    q.uv[i] = UvAt(uvMin, uvMax, ns[i]);
  }
  out.push_back(q);
}

/// Where a ray from the centre of the unit square at `degrees` leaves it.
Vec2 SquareEdge(float degrees) {
  const float a = degrees * Mathf::Deg2Rad;
  const Vec2 d{std::cos(a), std::sin(a)};
  // Stretches the direction until its larger component reaches 0.5, the distance from centre to
  // side: 0 degrees gives (1, 0.5), 45 degrees gives (1, 1).
  const float t = 0.5f / std::max(std::fabs(d.x), std::fabs(d.y));
  return Vec2{0.5f, 0.5f} + d * t;
}

// Builds a fan around the centre of the unit square. Angles are measured there, so they stretch
// with a rectangle that is not square. Filled handles empty and full amounts before calling this.
void Radial(const UiRect& r, Vec2 uvMin, Vec2 uvMax, const FillSettings& fill, std::vector<UiQuad>& out) {
  static constexpr float kStart[4] = {-90, 0, 90, 180};  // bottom, right, top, left
  const float start = kStart[std::clamp(fill.origin, 0, 3)];
  const float dir = fill.clockwise ? -1.0f : 1.0f;  // y up: clockwise turns toward smaller angles
  const float sweep = 360.0f * fill.amount;
  // The boundary of the swept part: its two ends and every corner between them.
  float angles[8];
  int n = 0;
  angles[n++] = 0;
  for (int k = -4; k <= 8 && n < 7; ++k) {
    const float corner = 45.0f + 90.0f * k;  // corner angles, measured along the sweep
    const float along = (corner - start) * dir;
    if (along > 0 && along < sweep) angles[n++] = along;
  }
  // Clockwise, a rising k gives a falling `along`, so the corners must be put in sweep order for
  // the fan. The start stays first and the end is appended afterwards.
  std::sort(angles + 1, angles + n);
  angles[n++] = sweep;
  const Vec2 c{0.5f, 0.5f};
  // One triangle per neighbouring pair: from the right, counter-clockwise, with amount 0.5, the
  // angles 0, 45, 135, 180 give three.
  for (int i = 0; i + 1 < n; ++i) {
    const Vec2 a = SquareEdge(start + dir * angles[i]);
    const Vec2 b = SquareEdge(start + dir * angles[i + 1]);
    UiQuad q;
    const Vec2 ns[4] = {c, a, b, b};
    for (int k = 0; k < 4; ++k) {
      q.p[k] = At(r, ns[k]);
      q.uv[k] = UvAt(uvMin, uvMax, ns[k]);
    }
    out.push_back(q);
  }
}

}  // namespace

void Simple(const UiRect& r, Vec2 uvMin, Vec2 uvMax, std::vector<UiQuad>& out) {
  Push(out, r, uvMin, uvMax, {0, 0}, {1, 1});
}

void Sliced(const UiRect& r, Vec2 uvMin, Vec2 uvMax, Vec4 border, Vec4 uvBorder, std::vector<UiQuad>& out) {
  // Borders that do not fit share what room there is in proportion.
  const float sx = border.x + border.z > r.size.x && border.x + border.z > 0 ? r.size.x / (border.x + border.z) : 1.0f;
  // With borders of 30 and 30 in a height of 40, sy is 2/3: each becomes 20 and the middle row
  // vanishes. The texture borders are not scaled.
  const float sy = border.y + border.w > r.size.y && border.y + border.w > 0 ? r.size.y / (border.y + border.w) : 1.0f;
  const float xs[4] = {r.min.x, r.min.x + border.x * sx, r.max().x - border.z * sx, r.max().x};
  const float ys[4] = {r.min.y, r.min.y + border.y * sy, r.max().y - border.w * sy, r.max().y};
  // uvBorder is added as it is, so it is in the same units as uvMin and uvMax.
  const float us[4] = {uvMin.x, uvMin.x + uvBorder.x, uvMax.x - uvBorder.z, uvMax.x};
  const float vs[4] = {uvMin.y, uvMin.y + uvBorder.y, uvMax.y - uvBorder.w, uvMax.y};
  for (int j = 0; j < 3; ++j) {
    for (int i = 0; i < 3; ++i) {
      // A zero border or a squeezed-out middle gives a patch with no area, which is skipped.
      if (xs[i + 1] - xs[i] <= 0 || ys[j + 1] - ys[j] <= 0) continue;
      UiQuad q;
      const Vec2 ps[4] = {{xs[i], ys[j]}, {xs[i + 1], ys[j]}, {xs[i + 1], ys[j + 1]}, {xs[i], ys[j + 1]}};
      const Vec2 uvs[4] = {{us[i], vs[j]}, {us[i + 1], vs[j]}, {us[i + 1], vs[j + 1]}, {us[i], vs[j + 1]}};
      for (int k = 0; k < 4; ++k) q.p[k] = ps[k], q.uv[k] = uvs[k];
      out.push_back(q);
    }
  }
}

// With width 200, amount 0.25 and origin 1, the result is 50 wide and starts 150 from the left.
// Any other origin fills from the minimum side; a radial fill returns `r` whole.
UiRect FillRect(const UiRect& r, const FillSettings& fill) {
  const float a = Mathf::Clamp01(fill.amount);
  UiRect f = r;
  if (fill.method == FillMethod::Horizontal) {
    f.size.x = r.size.x * a;
    if (fill.origin == 1) f.min.x = r.max().x - f.size.x;
  } else if (fill.method == FillMethod::Vertical) {
    f.size.y = r.size.y * a;
    if (fill.origin == 1) f.min.y = r.max().y - f.size.y;
  }
  return f;
}

void Filled(const UiRect& r, Vec2 uvMin, Vec2 uvMax, const FillSettings& fill, std::vector<UiQuad>& out) {
  const float a = Mathf::Clamp01(fill.amount);
  if (a <= 0.0f) return;
  if (fill.method == FillMethod::Radial360) {
    if (a >= 1.0f) Simple(r, uvMin, uvMax, out);
    else Radial(r, uvMin, uvMax, fill, out);
    return;
  }
  const UiRect f = FillRect(r, fill);
  // The fractions divide by the size, so a rectangle without area falls back to the full 0..1
  // range.
  const Vec2 n0 = r.size.x > 0 && r.size.y > 0 ? (f.min - r.min) / r.size : Vec2{0, 0};
  const Vec2 n1 = r.size.x > 0 && r.size.y > 0 ? (f.max() - r.min) / r.size : Vec2{1, 1};
  Push(out, r, uvMin, uvMax, n0, n1);
}

UiRect FitAspect(const UiRect& r, float aspect) {
  if (aspect <= 0 || r.size.x <= 0 || r.size.y <= 0) return r;
  UiRect f = r;
  // A 200 by 100 rectangle with aspect 1 is too wide, so it becomes 100 by 100, starting 50
  // further right.
  if (r.size.x / r.size.y > aspect) f.size.x = r.size.y * aspect;
  else f.size.y = r.size.x / aspect;
  f.min = r.center() - f.size * 0.5f;
  return f;
}

}  // namespace uigeo
}  // namespace engine
