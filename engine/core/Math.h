#pragma once
// Vector and rotation types with the world conventions the game is written in:
// x right, y up, z forward (left-handed), Euler angles in degrees applied z, then x, then y,
// so y is the heading and a positive heading turns forward (+z) toward right (+x).

#include <algorithm>
#include <cmath>
#include <cstdint>

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

namespace engine {

using Vec2 = glm::vec2;
using Vec3 = glm::vec3;
using Vec4 = glm::vec4;
using Quat = glm::quat;
using Mat4 = glm::mat4;

/// Linear RGBA colour, each channel 0..1.
struct Color {
  float r = 1.0f;  ///< red
  float g = 1.0f;  ///< green
  float b = 1.0f;  ///< blue
  float a = 1.0f;  ///< alpha, 1 is opaque

  constexpr Color() = default;
  constexpr Color(float r_, float g_, float b_, float a_ = 1.0f) : r(r_), g(g_), b(b_), a(a_) {}
  /// From 0xRRGGBB and an alpha.
  static constexpr Color Hex(uint32_t rgb, float alpha = 1.0f) {
    return {((rgb >> 16) & 0xff) / 255.0f, ((rgb >> 8) & 0xff) / 255.0f, (rgb & 0xff) / 255.0f, alpha};
  }
  Vec4 ToVec4() const { return {r, g, b, a}; }
  bool operator==(const Color&) const = default;
};

namespace Vectors {
inline constexpr Vec3 zero{0, 0, 0};
inline constexpr Vec3 one{1, 1, 1};
inline constexpr Vec3 up{0, 1, 0};
inline constexpr Vec3 down{0, -1, 0};
inline constexpr Vec3 right{1, 0, 0};
inline constexpr Vec3 left{-1, 0, 0};
inline constexpr Vec3 forward{0, 0, 1};
inline constexpr Vec3 back{0, 0, -1};
}  // namespace Vectors

inline const Quat kIdentityRotation{1, 0, 0, 0};

namespace Mathf {
inline constexpr float PI = 3.14159265358979323846f;
inline constexpr float Deg2Rad = PI / 180.0f;
inline constexpr float Rad2Deg = 180.0f / PI;

inline float Clamp(float v, float lo, float hi) { return v < lo ? lo : (v > hi ? hi : v); }
inline int Clamp(int v, int lo, int hi) { return v < lo ? lo : (v > hi ? hi : v); }
inline float Clamp01(float v) { return Clamp(v, 0.0f, 1.0f); }
/// Interpolation with t clamped to 0..1.
inline float Lerp(float a, float b, float t) { return a + (b - a) * Clamp01(t); }
inline float LerpUnclamped(float a, float b, float t) { return a + (b - a) * t; }
inline float InverseLerp(float a, float b, float v) { return a == b ? 0.0f : Clamp01((v - a) / (b - a)); }
inline float MoveTowards(float current, float target, float maxDelta) {
  if (std::fabs(target - current) <= maxDelta) return target;
  return current + (target > current ? maxDelta : -maxDelta);
}
/// Wraps t into 0..length.
inline float Repeat(float t, float length) { return Clamp(t - std::floor(t / length) * length, 0.0f, length); }
/// Bounces t between 0 and length.
inline float PingPong(float t, float length) {
  t = Repeat(t, length * 2.0f);
  return length - std::fabs(t - length);
}
inline bool Approximately(float a, float b) {
  return std::fabs(b - a) < std::max(1e-6f * std::max(std::fabs(a), std::fabs(b)), 1e-6f * 8.0f);
}
/// Rounds half to even, as the game's difficulty arithmetic expects.
inline float RoundHalfEven(float v) { return std::nearbyint(v); }
}  // namespace Mathf

/// Interpolation with t clamped to 0..1.
inline Vec3 Lerp(const Vec3& a, const Vec3& b, float t) { return a + (b - a) * Mathf::Clamp01(t); }
inline Vec3 LerpUnclamped(const Vec3& a, const Vec3& b, float t) { return a + (b - a) * t; }
inline Vec3 MoveTowards(const Vec3& current, const Vec3& target, float maxDistance) {
  Vec3 d = target - current;
  float len = glm::length(d);
  if (len <= maxDistance || len == 0.0f) return target;
  return current + d / len * maxDistance;
}
inline float Distance(const Vec3& a, const Vec3& b) { return glm::length(a - b); }
/// The unit vector along v, or zero for a (near) zero vector.
inline Vec3 SafeNormalize(const Vec3& v) {
  float len = glm::length(v);
  return len > 1e-5f ? v / len : Vec3{0, 0, 0};
}

/// Rotation from Euler angles in degrees, applied z, then x, then y.
Quat EulerToQuat(const Vec3& degrees);
/// Euler angles in degrees, each in [0, 360), of a rotation; the inverse of EulerToQuat.
Vec3 QuatToEuler(const Quat& q);
/// The rotation whose forward (+z) points along `forward` and whose up is as close to `up` as possible.
/// A zero forward gives the identity.
Quat LookRotation(const Vec3& forward, const Vec3& up = Vectors::up);
/// Rotation by `degrees` around `axis`.
Quat AngleAxis(float degrees, const Vec3& axis);
/// Angle in degrees between two rotations.
float AngleBetween(const Quat& a, const Quat& b);
/// Spherical interpolation with t clamped to 0..1.
Quat Slerp(const Quat& a, const Quat& b, float t);
/// Rotates from `from` toward `to` by at most maxDegrees.
Quat RotateTowards(const Quat& from, const Quat& to, float maxDegrees);

}  // namespace engine
