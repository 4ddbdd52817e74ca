/*
 * Evaluates keyframe curves, builds common shapes, and checks and converts curves to and from
 * JSON. Evaluation first brings the time into the range of the keys, then finds the pair of keys
 * around it and blends them with Hermite. It relies on strictly increasing key times, which AddKey
 * preserves and Validate checks; loading a curve from JSON runs that check before the result is
 * accepted.
 */
#include "engine/anim/AnimationCurve.h"

#include <algorithm>
#include <cmath>
#include <sstream>

namespace engine {

void Keyframe::DeclareFields(Fields<Keyframe>& f) {
  f.Add("time", &Keyframe::time);
  f.Add("value", &Keyframe::value);
  f.Add("inTangent", &Keyframe::inTangent);
  f.Add("outTangent", &Keyframe::outTangent);
}

void AnimationCurve::DeclareFields(Fields<AnimationCurve>& f) {
  f.Add("keys", &AnimationCurve::keys);
  f.Add("preWrapMode", &AnimationCurve::preWrapMode);
  f.Add("postWrapMode", &AnimationCurve::postWrapMode);
}

namespace {
// Stream output gives "0.5" where std::to_string would give "0.500000".
std::string Number(float v) {
  std::ostringstream s;
  s << v;
  return s.str();
}

// Times are wrapped relative to the first key, not to zero. With keys from 1 to 3, looping time
// 4.5 gives 1 + Repeat(3.5, 2) = 2.5.
float Wrap(WrapMode mode, float t, float first, float length) {
  switch (mode) {
    case WrapMode::Loop: return first + Mathf::Repeat(t - first, length);
    case WrapMode::PingPong: return first + Mathf::PingPong(t - first, length);
    case WrapMode::Clamp:
    default: return Mathf::Clamp(t, first, first + length);
  }
}
}  // namespace

float AnimationCurve::Evaluate(float time) const {
  // With -1 there is no remembered segment, so this overload goes to the binary search.
  int segment = -1;
  return EvaluateSearching(time, segment);
}

float AnimationCurve::EvaluateSearching(float time, int& segment) const {
  if (keys.empty()) return 0.0f;
  const float first = keys.front().time;
  const float last = keys.back().time;
  const float length = last - first;
  // Written as a negated comparison so that a NaN length is caught too, before anything divides by
  // or wraps with it.
  if (keys.size() == 1 || !(length > 0.0f)) return keys.front().value;
  if (std::isnan(time)) return keys.front().value;
  if (time < first) time = Wrap(preWrapMode, time, first, length);
  else if (time > last) time = Wrap(postWrapMode, time, first, length);
  // Wrapping an infinite time gives NaN, which no key follows: it reads as the first key.
  if (!(time > first)) return keys.front().value;
  // Must come before the search: no segment starts at the last key, so keys[i + 1] would run past
  // the end.
  if (time >= last) return keys.back().value;
  // The segment [keys[i], keys[i + 1]) holding `time`: the remembered one or the next, else a search.
  const int lastSegment = static_cast<int>(keys.size()) - 2;
  int i = segment;
  // The remembered index is checked afresh, since the caller may pass one from before the keys
  // changed or time jumped back.
  if (!(i >= 0 && i <= lastSegment && keys[i].time <= time)) i = -1;
  else if (!(time < keys[i + 1].time)) i = i < lastSegment && time < keys[i + 2].time ? i + 1 : -1;
  if (i < 0) {
    auto next = std::upper_bound(keys.begin(), keys.end(), time, [](float t, const Keyframe& k) { return t < k.time; });
    i = static_cast<int>(next - keys.begin()) - 1;
  }
  segment = i;
  return Hermite(keys[i], keys[i + 1], time);
}

int AnimationCurve::AddKey(const Keyframe& key) {
  // The binary search needs the keys already in order. Overwriting a key at exactly the same time
  // keeps the times strictly increasing.
  auto at = std::lower_bound(keys.begin(), keys.end(), key.time, [](const Keyframe& k, float t) { return k.time < t; });
  if (at != keys.end() && at->time == key.time) *at = key;
  else at = keys.insert(at, key);
  return static_cast<int>(at - keys.begin());
}

AnimationCurve AnimationCurve::Linear(float t0, float v0, float t1, float v1) {
  // With both tangents equal to the slope, the Hermite segment becomes a straight line: (0, 0) to
  // (2, 1) uses 0.5. Equal times get slope 0 to avoid dividing by zero.
  const float slope = t1 != t0 ? (v1 - v0) / (t1 - t0) : 0.0f;
  return AnimationCurve({Keyframe(t0, v0, slope, slope), Keyframe(t1, v1, slope, slope)});
}

AnimationCurve AnimationCurve::EaseInOut(float t0, float v0, float t1, float v1) {
  // The tangents default to 0, which gives the flat ends. From 0 to 1, a quarter of the way along
  // reads 0.15625.
  return AnimationCurve({Keyframe(t0, v0), Keyframe(t1, v1)});
}

AnimationCurve AnimationCurve::Constant(float t0, float t1, float value) {
  return AnimationCurve({Keyframe(t0, value), Keyframe(t1, value)});
}

std::string AnimationCurve::Validate() const {
  for (size_t i = 0; i < keys.size(); ++i) {
    const Keyframe& k = keys[i];
    // Tangents are left out of this check because an infinite one is a legal way to hold a value.
    if (!std::isfinite(k.time) || !std::isfinite(k.value))
      return "keys[" + std::to_string(i) + "]: time and value must be finite numbers";
    if (i > 0 && !(k.time > keys[i - 1].time))
      return "keys[" + std::to_string(i) + "]: time " + Number(k.time) + " is not after the previous key's " +
             Number(keys[i - 1].time) + "; keys go in increasing time order";
  }
  return {};
}

Json FieldTraits<Keyframe>::Save(const Keyframe& k, FieldSaveContext&) {
  // Flat keys take the short form, which Load reads back with both tangents 0.
  if (k.inTangent == 0.0f && k.outTangent == 0.0f) return Json::array({k.time, k.value});
  return Json::array({k.time, k.value, k.inTangent, k.outTangent});
}

bool FieldTraits<Keyframe>::Load(Keyframe& k, const Json& j, FieldLoadContext& ctx, std::string& err) {
  if (j.is_object()) return detail::LoadRecordFields(Type().Fields(), &k, j, ctx, err, "Keyframe");
  if (!j.is_array() || (j.size() != 2 && j.size() != 4)) {
    err = std::string("expected a key [time, value], [time, value, inTangent, outTangent] or an object, got ") +
          (j.is_array() ? "a list of " + std::to_string(j.size()) + " values" : JsonTypeName(j));
    return false;
  }
  // A two-value key fills only the first two slots, so its tangents stay 0.
  float v[4] = {0, 0, 0, 0};
  if (!detail::LoadFloats(v, static_cast<int>(j.size()), j, err)) return false;
  k = Keyframe(v[0], v[1], v[2], v[3]);
  return true;
}

bool FieldTraits<AnimationCurve>::Load(AnimationCurve& c, const Json& j, FieldLoadContext& ctx, std::string& err) {
  // Loads into a copy, so c is unchanged if a field fails to load or the keys are out of order.
  AnimationCurve loaded = c;
  if (!detail::LoadRecordFields(Type().Fields(), &loaded, j, ctx, err, "AnimationCurve")) return false;
  if (std::string why = loaded.Validate(); !why.empty()) {
    err = "." + why;
    return false;
  }
  c = std::move(loaded);
  return true;
}

}  // namespace engine
