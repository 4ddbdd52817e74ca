/*
 * Checks keyframe curves from three sides: the value at a time, between the keys and beyond them
 * under the wrap modes; adding keys and loading them from JSON; and a curve as a component's
 * declared field. Evaluate has a plain form and one that takes a remembered segment. The tests
 * hold the plain form to worked values and the other to equality with the plain one, so a hint
 * must not change a result.
 */
#include <cmath>
#include <limits>

#include <gtest/gtest.h>

#include "engine/anim/AnimationCurve.h"
#include "support/SceneFixture.h"

using namespace engine;

namespace {
// Loading a field takes a context that resolves objects and assets; the curves here refer to
// neither, so each lookup can simply return null.
class NoContext final : public FieldLoadContext {
 public:
  SceneObject* FindInside(std::string_view) override { return nullptr; }
  SceneObject* FindTemplate(std::string_view, std::string&) override { return nullptr; }
  std::shared_ptr<const void> LoadAsset(std::string_view, std::string_view, std::string&) override { return nullptr; }
};

AnimationCurve Curve(std::vector<Keyframe> keys, WrapMode pre = WrapMode::Clamp, WrapMode post = WrapMode::Clamp) {
  AnimationCurve c(std::move(keys));
  c.preWrapMode = pre;
  c.postWrapMode = post;
  return c;
}

// A component holding a curve, as a designer would set one on a template.
class Pulse : public Component {
  HW_COMPONENT(Pulse, Component)
 public:
  static void DeclareFields(Fields<Pulse>& f) { f.Add("flashCurve", &Pulse::flashCurve); }
  AnimationCurve flashCurve;
};
}  // namespace

TEST(AnimationCurve, EvaluatesHermiteSegmentsAndWrapsOutsideItsKeys) {
  // With both ends flat, the segment from 0 to 1 follows 3u^2 - 2u^3; at u = 0.25 that is 0.1875 -
  // 0.03125.
  const float kSmooth25 = 0.15625f;  // a flat-ended S a quarter of the way along
  const float inf = std::numeric_limits<float>::infinity();
  struct Case {
    const char* what;
    AnimationCurve curve;
    float time;
    float expected;
  };
  // A key given as time and value alone has flat tangents. In the tangent case slope 1 leaves the
  // key at 1 and the segment is 2 long: halfway, the Hermite weight 0.125 times 1 times 2 gives
  // 0.25. Looping wraps the time past the first key by the span, so with keys at 2 and 3 a time of
  // 4.25 reads 2.25. Ping-pong turns 1.25 back to 0.75, hence 1 - 0.15625.
  const Case cases[] = {
      {"flat tangents: halfway", Curve({{0, 0}, {1, 1}}), 0.5f, 0.5f},
      {"flat tangents: a quarter", Curve({{0, 0}, {1, 1}}), 0.25f, kSmooth25},
      {"straight line", AnimationCurve::Linear(0, 0, 1, 1), 0.25f, 0.25f},
      {"tangent scales with the segment's length", Curve({{1, 0, 0, 1}, {3, 0}}), 2.0f, 0.25f},
      {"the right segment of three keys", Curve({{0, 0}, {1, 1}, {3, 0}}), 2.0f, 0.5f},
      {"exactly on a middle key", Curve({{0, 0}, {1, 1}, {3, 0}}), 1.0f, 1.0f},
      {"an infinite tangent holds the value", Curve({{0, 2, 0, inf}, {1, 5}}), 0.9f, 2.0f},
      {"clamp before", Curve({{0, 0}, {1, 1}}), -5.0f, 0.0f},
      {"clamp after", Curve({{0, 0}, {1, 1}}), 7.0f, 1.0f},
      {"loop after", Curve({{0, 0}, {1, 1}}, WrapMode::Clamp, WrapMode::Loop), 2.25f, kSmooth25},
      {"loop before", Curve({{0, 0}, {1, 1}}, WrapMode::Loop, WrapMode::Clamp), -0.75f, kSmooth25},
      {"loop on keys that do not start at 0", Curve({{2, 0}, {3, 1}}, WrapMode::Clamp, WrapMode::Loop), 4.25f, kSmooth25},
      {"ping-pong after comes back", Curve({{0, 0}, {1, 1}}, WrapMode::Clamp, WrapMode::PingPong), 1.25f, 1 - kSmooth25},
      {"ping-pong after, second bounce", Curve({{0, 0}, {1, 1}}, WrapMode::Clamp, WrapMode::PingPong), 2.25f, kSmooth25},
      {"ping-pong before", Curve({{0, 0}, {1, 1}}, WrapMode::PingPong, WrapMode::Clamp), -0.25f, kSmooth25},
      {"one key is a constant", Curve({{0.5f, 3}}, WrapMode::Loop, WrapMode::Loop), 9.0f, 3.0f},
      {"no keys is zero", AnimationCurve(), 1.0f, 0.0f},
      {"looping an infinite time reads the first key", Curve({{0, 4}, {1, 1}}, WrapMode::Loop, WrapMode::Loop), inf, 4.0f},
      {"ping-pong before minus infinity too", Curve({{0, 4}, {1, 1}}, WrapMode::PingPong, WrapMode::Clamp), -inf, 4.0f},
  };
  for (const Case& c : cases) {
    EXPECT_NEAR(c.curve.Evaluate(c.time), c.expected, 1e-5f) << c.what;
    for (int stale : {-1, 0, 1, 2, 40}) {  // a remembered segment from anywhere, or out of range
      int segment = stale;
      // Exact equality, not a tolerance: a wrong hint must still lead to the same segment and the
      // same arithmetic.
      EXPECT_EQ(c.curve.Evaluate(c.time, segment), c.curve.Evaluate(c.time)) << c.what << ", remembering " << stale;
    }
  }
}

TEST(AnimationCurve, ARememberedSegmentGivesTheSameValuesWhicheverWayTimeMoves) {
  const AnimationCurve c = Curve({{0, 0, 1.5f, 1.5f}, {0.1f, 0.09f}, {0.13f, 0.5f, 2, 2}, {0.2f, 0, -1.5f, 1.5f}, {0.4f, 1}},
                                 WrapMode::PingPong, WrapMode::Loop);
  // Forward by frames (across keys, one key skipped in a step), back, a jump far ahead, and
  // times past the ends that wrap into another segment.
  std::vector<float> times;
  for (float t = -0.5f; t < 1.3f; t += 1.0f / 60) times.push_back(t);
  // 0.0999, 0.1 and 0.101 lie just before, on and just after a key, and 5.17 is more than twelve
  // spans of 0.4 ahead.
  for (float t : {0.12f, 0.1f, 0.0999f, 0.13f, 0.05f, 0.39f, 0.4f, 0.0f, 0.21f, 0.101f, -0.3f, 5.17f, 0.14f})
    times.push_back(t);
  // Carried from call to call, so each hint is what the previous time left behind; -1 starts with
  // nothing remembered.
  int segment = -1;
  for (float t : times) EXPECT_EQ(c.Evaluate(t, segment), c.Evaluate(t)) << "at " << t;
}

TEST(AnimationCurve, AddKeyKeepsTimeOrder) {
  AnimationCurve c;
  c.AddKey({1, 10});
  c.AddKey({0, 0});
  c.AddKey({0.5f, 5});
  EXPECT_EQ(c.AddKey({0.5f, 7}), 1);  // same time: replaced, not doubled
  ASSERT_EQ(c.keys.size(), 3u);
  EXPECT_EQ(c.keys[0].time, 0.0f);
  EXPECT_EQ(c.keys[1].value, 7.0f);
  EXPECT_EQ(c.keys[2].time, 1.0f);
  EXPECT_TRUE(c.Validate().empty());
}

TEST(AnimationCurve, LoadsShortAndLongKeysAndRefusesBadOnes) {
  NoContext ctx;
  AnimationCurve c;
  std::string err;
  // A key may be two numbers, four with the incoming and then the outgoing tangent, or an object.
  ASSERT_TRUE(FieldTraits<AnimationCurve>::Load(
      c, Json::parse(R"({"keys": [[0, 1], [0.5, 2, 3, 4], {"time": 1, "value": 5}], "postWrapMode": "PingPong"})"),
      ctx, err))
      << err;
  ASSERT_EQ(c.keys.size(), 3u);
  EXPECT_EQ(c.keys[1], Keyframe(0.5f, 2, 3, 4));
  EXPECT_EQ(c.keys[2], Keyframe(1, 5));
  EXPECT_EQ(c.postWrapMode, WrapMode::PingPong);

  struct Bad {
    const char* json;
    const char* fragment;
  };
  // Two keys at one time are refused here, while AddKey replaces the earlier one. Fragments such
  // as keys[0][1] check that the message points at the offending value.
  const Bad bad[] = {
      {R"({"keys": [[0, 0], [1, 1], [0.5, 2]]})", "keys[2]: time 0.5 is not after"},
      {R"({"keys": [[0, 0], [0, 1]]})", "keys[1]"},
      {R"({"keys": [[0, 0, 1]]})", "keys[0]: expected a key [time, value]"},
      {R"({"keys": [[0, "up"]]})", "keys[0][1]: expected a number"},
      {R"({"keys": [], "postWrapMode": "Bounce"})", "postWrapMode: 'Bounce' is not a WrapMode (Clamp, Loop, PingPong)"},
      {R"({"kees": []})", "has no field 'kees'"},
  };
  for (const Bad& b : bad) {
    // Starts from the three good keys, so a load that stored some keys before failing would show.
    AnimationCurve untouched = c;
    err.clear();
    EXPECT_FALSE(FieldTraits<AnimationCurve>::Load(untouched, Json::parse(b.json), ctx, err)) << b.json;
    EXPECT_NE(err.find(b.fragment), std::string::npos) << b.json << " -> " << err;
    EXPECT_EQ(untouched.keys, c.keys) << "a refused curve leaves the field as it was";
  }
}

TEST(AnimationCurve, IsADesignerFieldThatCopiesWithItsObject) {
  SceneFixture f;
  SceneObject& source = f.scene.CreateObject("flasher");
  Pulse& pulse = source.AddComponent<Pulse>();
  const FieldInfo* field = Pulse::StaticType().FindField("flashCurve");
  ASSERT_NE(field, nullptr);
  EXPECT_EQ(field->kind, FieldKind::Record);
  NoContext ctx;
  std::string err;
  ASSERT_TRUE(field->load(static_cast<Object*>(&pulse), Json::parse(R"({"keys": [[0, 0], [0.5, 1], [1, 0]]})"), ctx, err)) << err;
  // Instantiated after the load, so the copy's keys must come from the source object.
  SceneObject& copy = f.scene.Instantiate(source);
  const AnimationCurve& copied = copy.GetComponent<Pulse>()->flashCurve;
  EXPECT_EQ(copied.keys, pulse.flashCurve.keys);
  EXPECT_NEAR(copied.Evaluate(0.5f), 1.0f, 1e-6f);
}
