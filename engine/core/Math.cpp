#include "engine/core/Math.h"

#include <glm/gtc/matrix_access.hpp>

namespace engine {

Quat AngleAxis(float degrees, const Vec3& axis) {
  return glm::angleAxis(degrees * Mathf::Deg2Rad, SafeNormalize(axis));
}

Quat EulerToQuat(const Vec3& degrees) {
  const Quat qx = glm::angleAxis(degrees.x * Mathf::Deg2Rad, Vec3{1, 0, 0});
  const Quat qy = glm::angleAxis(degrees.y * Mathf::Deg2Rad, Vec3{0, 1, 0});
  const Quat qz = glm::angleAxis(degrees.z * Mathf::Deg2Rad, Vec3{0, 0, 1});
  return glm::normalize(qy * qx * qz);
}

namespace {
float Wrap360(float degrees) {
  float d = std::fmod(degrees, 360.0f);
  if (d < 0.0f) d += 360.0f;
  // fmod of a value a hair below a multiple of 360 can round up to 360 itself.
  if (d >= 360.0f) d = 0.0f;
  return d;
}
}  // namespace

Vec3 QuatToEuler(const Quat& q) {
  // R = Ry * Rx * Rz; m[col][row] in glm's column-major storage.
  const glm::mat3 m = glm::mat3_cast(glm::normalize(q));
  const float r12 = m[2][1];
  float x, y, z;
  if (std::fabs(r12) < 0.99999f) {
    x = std::asin(-r12);
    y = std::atan2(m[2][0], m[2][2]);
    z = std::atan2(m[0][1], m[1][1]);
  } else {
    // Looking straight up or down: the heading absorbs the roll.
    x = r12 < 0 ? Mathf::PI / 2 : -Mathf::PI / 2;
    y = std::atan2(-m[0][2], m[0][0]);
    z = 0.0f;
  }
  return {Wrap360(x * Mathf::Rad2Deg), Wrap360(y * Mathf::Rad2Deg), Wrap360(z * Mathf::Rad2Deg)};
}

Quat LookRotation(const Vec3& forward, const Vec3& up) {
  const float len = glm::length(forward);
  if (len < 1e-6f) return kIdentityRotation;
  const Vec3 f = forward / len;
  Vec3 r = glm::cross(up, f);
  if (glm::length(r) < 1e-6f) {
    // Forward is parallel to up: any right-angled axis will do, keep it stable.
    r = glm::cross(std::fabs(f.z) < 0.9f ? Vec3{0, 0, 1} : Vec3{1, 0, 0}, f);
  }
  r = glm::normalize(r);
  const Vec3 u = glm::cross(f, r);
  glm::mat3 m;
  m[0] = r;
  m[1] = u;
  m[2] = f;
  return glm::normalize(glm::quat_cast(m));
}

float AngleBetween(const Quat& a, const Quat& b) {
  const float d = std::fabs(glm::dot(glm::normalize(a), glm::normalize(b)));
  return 2.0f * std::acos(std::min(d, 1.0f)) * Mathf::Rad2Deg;
}

Quat Slerp(const Quat& a, const Quat& b, float t) { return glm::normalize(glm::slerp(a, b, Mathf::Clamp01(t))); }

Quat RotateTowards(const Quat& from, const Quat& to, float maxDegrees) {
  const float angle = AngleBetween(from, to);
  if (angle <= 1e-4f) return to;
  return glm::normalize(glm::slerp(from, to, std::min(1.0f, maxDegrees / angle)));
}

}  // namespace engine
