#pragma once
// AnimationCurve: a value over time, given by keyframes with tangents and joined by cubic
// Hermite segments. Used by clips, and directly by game code as a designer field (a pulse's
// shape, an easing).
//
// In JSON a curve is a record:
//   { "keys": [[0, 0], [0.5, 1, 2, 2], {"time": 1, "value": 0}], "preWrapMode": "Clamp",
//     "postWrapMode": "Loop" }
// A key is [time, value] (flat tangents), [time, value, inTangent, outTangent], or an object of
// those fields. Keys must be in strictly increasing time order.

#include <cmath>
#include <string>
#include <vector>

#include "engine/core/Fields.h"

namespace engine {

/// What a curve does before its first key and after its last one.
HW_ENUM(WrapMode, Clamp, Loop, PingPong)

struct Keyframe {
  HW_RECORD(Keyframe);
  float time = 0.0f;
  float value = 0.0f;
  float inTangent = 0.0f;   ///< slope (value per second) arriving at the key
  float outTangent = 0.0f;  ///< slope leaving the key; an infinite tangent holds the value until the next key

  Keyframe() = default;
  Keyframe(float t, float v, float in = 0.0f, float out = 0.0f) : time(t), value(v), inTangent(in), outTangent(out) {}
  bool operator==(const Keyframe&) const = default;
};

struct AnimationCurve {
  HW_RECORD(AnimationCurve);
  std::vector<Keyframe> keys;          ///< in increasing time order
  WrapMode preWrapMode = WrapMode::Clamp;
  WrapMode postWrapMode = WrapMode::Clamp;

  AnimationCurve() = default;
  explicit AnimationCurve(std::vector<Keyframe> k) : keys(std::move(k)) {}

  /// The value at `time`; 0 for a curve without keys. Never allocates.
  float Evaluate(float time) const;
  /// The same value, found from the segment `segment` names (the index of its first key, kept
  /// by the caller between calls) when time has not left it or has moved into the next one:
  /// an animator plays forward a frame at a time, so most calls need no search at all.
  float Evaluate(float time, int& segment) const {
    const int i = segment;
    if (i >= 0 && i + 1 < static_cast<int>(keys.size()) && keys[i].time <= time && time < keys[i + 1].time &&
        (i > 0 || time > keys[0].time))
      return Hermite(keys[i], keys[i + 1], time);
    return EvaluateSearching(time, segment);
  }

  /// Inserts a key in time order (replacing one at the same time); returns its index.
  int AddKey(const Keyframe& key);
  float firstTime() const { return keys.empty() ? 0.0f : keys.front().time; }
  float lastTime() const { return keys.empty() ? 0.0f : keys.back().time; }

  /// A straight line from (t0, v0) to (t1, v1).
  static AnimationCurve Linear(float t0, float v0, float t1, float v1);
  /// A smooth S from (t0, v0) to (t1, v1), flat at both ends.
  static AnimationCurve EaseInOut(float t0, float v0, float t1, float v1);
  static AnimationCurve Constant(float t0, float t1, float value);

 private:
  float EvaluateSearching(float time, int& segment) const;

 public:

  /// The cubic Hermite segment from `a` to `b` at `t`, inside it.
  static float Hermite(const Keyframe& a, const Keyframe& b, float t) {
    const float dt = b.time - a.time;
    const float m0 = a.outTangent * dt;
    const float m1 = b.inTangent * dt;
    if (!std::isfinite(m0) || !std::isfinite(m1)) return a.value;  // a stepped key
    const float s = (t - a.time) / dt;
    const float s2 = s * s;
    const float s3 = s2 * s;
    return (2 * s3 - 3 * s2 + 1) * a.value + (s3 - 2 * s2 + s) * m0 + (-2 * s3 + 3 * s2) * b.value + (s3 - s2) * m1;
  }

  /// Empty when the keys are usable, else what is wrong ("keys[2]: time 0.5 is not after 0.5").
  std::string Validate() const;
};

/// Keys accept the short list forms as well as the record form.
template <>
struct FieldTraits<Keyframe> : PlainCopy<Keyframe> {
  static constexpr FieldKind kind = FieldKind::Record;
  static const TypeInfo& Type() { return detail::RecordType<Keyframe>(); }
  static Json Save(const Keyframe& k, FieldSaveContext&);
  static bool Load(Keyframe& k, const Json& j, FieldLoadContext& ctx, std::string& err);
};

/// A curve loads as its record and is then checked, so keys out of order name their field.
template <>
struct FieldTraits<AnimationCurve> : PlainCopy<AnimationCurve> {
  static constexpr FieldKind kind = FieldKind::Record;
  static const TypeInfo& Type() { return detail::RecordType<AnimationCurve>(); }
  static Json Save(const AnimationCurve& c, FieldSaveContext& ctx) {
    return detail::SaveRecordFields(Type().Fields(), &c, ctx);
  }
  static bool Load(AnimationCurve& c, const Json& j, FieldLoadContext& ctx, std::string& err);
};

}  // namespace engine
