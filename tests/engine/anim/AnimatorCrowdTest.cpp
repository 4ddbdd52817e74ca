// A crowd of animators run through states, cross-fades that cut into cross-fades, exit times,
// retriggered states, override clips swapped mid-play and parameter changes, frame after frame,
// each pose checked against a model of the machine written here from the controller's data
// alone: each curve found by a search of its keys, every channel of every property computed
// afresh each frame. What the animators skip (unchanged channels, searches, transition checks
// that cannot pass) must never show in what they write.

#include <algorithm>
#include <array>
#include <cmath>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "AnimTestSupport.h"
#include "engine/core/Log.h"
#include "engine/core/Transform.h"

using namespace engine;

namespace {
// Parses a clip written in the test. A bad text fails the test with the reader's message and
// returns null.
std::shared_ptr<AnimationClip> Clip(const std::string& text) {
  std::string error;
  auto clip = AnimationClip::FromJson(Json::parse(text), error);
  EXPECT_TRUE(clip) << error;
  return clip;
}

// Transitions are tried in the order listed, so a hit wins over State 3 when both are waiting. Hit
// may restart itself, and with State still 3 the move to Emotion then cuts into Hit's short fade
// on the next frame. The one exit time sits on Hit, whose clip does not loop; the model depends on
// that.
const char* kMachine = R"({
  "parameters": [{"name": "State", "type": "int", "default": 1}, {"name": "hit", "type": "trigger"}],
  "defaultState": "Walk",
  "states": [
    {"name": "Idle", "clip": {"length": 1.2, "loop": true, "curves": [
        {"property": "localPosition.y", "keys": [[0, 0], [0.6, 0.04], [1.2, 0]]},
        {"property": "localScale", "keys": [[0, 1], [0.3, 1.1, 0.5, -0.5], [0.6, 1], [1.2, 1]]}]}},
    {"name": "Walk", "slot": "Running", "speed": 1.25, "clip": {"length": 0.4, "loop": true, "curves": [
        {"property": "localPosition.y", "keys": [[0, 0, 1.5, 1.5], [0.1, 0.09], [0.2, 0, -1.5, 1.5], [0.3, 0.09], [0.4, 0, -1.5, 1.5]]},
        {"property": "localEulerAngles.x", "keys": [[0, 12], [0.1, 10], [0.2, 12], [0.3, 10], [0.4, 12]]},
        {"property": "localEulerAngles.z", "keys": [[0, 0], [0.1, -5], [0.3, 5], [0.4, 0]]},
        {"path": "Body", "property": "localPosition.x", "keys": [[0, 0], [0.2, 0.05], [0.4, 0]]}]}},
    {"name": "Attack", "speed": 0.8, "clip": {"length": 0.5, "loop": true, "curves": [
        {"property": "localPosition.z", "keys": [[0, 0], [0.12, 0.25], [0.5, 0]]},
        {"property": "localEulerAngles.x", "keys": [[0, -6], [0.12, 22], [0.5, -6]]},
        {"property": "localScale.y", "keys": [[0, 1], [0.08, 0.9], [0.2, 1.05], [0.5, 1]]}]}},
    {"name": "Emotion", "slot": "Defeat", "clip": {"length": 0.7, "curves": [
        {"property": "localEulerAngles.x", "keys": [[0, 0], [0.35, 40, 80, 0], [0.7, 75]]},
        {"property": "localPosition.y", "keys": [[0, 0], [0.7, -0.2]]}]}},
    {"name": "Hit", "clip": {"length": 0.3, "curves": [
        {"property": "localPosition.z", "keys": [[0, 0], [0.1, -0.3], [0.3, 0]]}]}}
  ],
  "transitions": [
    {"from": "*", "to": "Hit", "toSelf": true, "duration": 0.05, "conditions": [{"parameter": "hit"}]},
    {"from": "*", "to": "Emotion", "duration": 0.25, "conditions": [{"parameter": "State", "equals": 3}]},
    {"from": "Hit", "to": "Walk", "exitTime": 1, "duration": 0.1},
    {"from": "Idle", "to": "Walk", "duration": 0.15, "conditions": [{"parameter": "State", "equals": 1}]},
    {"from": "Idle", "to": "Attack", "duration": 0.1, "conditions": [{"parameter": "State", "equals": 2}]},
    {"from": "Walk", "to": "Idle", "duration": 0.2, "conditions": [{"parameter": "State", "equals": 0}]},
    {"from": "Walk", "to": "Attack", "duration": 0.1, "conditions": [{"parameter": "State", "equals": 2}]},
    {"from": "Attack", "to": "Walk", "duration": 0.15, "conditions": [{"parameter": "State", "equals": 1}]},
    {"from": "Attack", "to": "Idle", "conditions": [{"parameter": "State", "equals": 0}]},
    {"from": "Emotion", "to": "Walk", "duration": 0.2, "conditions": [{"parameter": "State", "equals": 1}]}
  ]})";

// Run clips that go into the "Running" slot; the second moves a channel the machine's own clips leave alone.
const char* kShamble = R"({"length": 0.9, "loop": true, "curves": [
    {"property": "localPosition.y", "keys": [[0, 0], [0.45, 0.03], [0.9, 0]]},
    {"property": "localEulerAngles.x", "keys": [[0, 4], [0.3, 9], [0.9, 4]]},
    {"property": "localEulerAngles.z", "keys": [[0, -3], [0.45, 3], [0.9, -3]]}]})";
// Has no curve for the root's height or its x and z angles, which Walk's own clip drives, so
// swapping it in also tests that those channels go back to rest.
const char* kLurch = R"({"length": 0.6, "loop": true, "curves": [
    {"property": "localEulerAngles.y", "keys": [[0, -8], [0.3, 8], [0.6, -8]]},
    {"property": "localScale.y", "keys": [[0, 1], [0.3, 0.95], [0.6, 1]]}]})";

// Which value of the pose a curve drives: property 0 position, 1 euler angles, 2 scale of the
// root, 3 the body's position; channel 0-2 or -1 for all three.
struct Target {
  int property = 0;
  int channel = -1;
};
// For example "localEulerAngles.z" gives property 1 and channel 'z' - 'x' = 2, which is value 1 *
// 3 + 2 = 5 of the pose. Any curve on "Body" counts as position and any other unknown property as
// scale, which holds for the clips in this test but would misplace a new kind of curve.
Target TargetOf(const ClipCurve& c) {
  Target t;
  const std::string& p = c.name.property;
  t.property = c.path == "Body" ? 3 : p == "localPosition" ? 0 : p == "localEulerAngles" ? 1 : 2;
  t.channel = c.name.channel.empty() ? -1 : c.name.channel[0] - 'x';
  return t;
}
using Pose = std::array<float, 12>;  // four properties of three channels

// The machine, stepped as Animator.h says an animator steps it.
struct Model {
  const AnimatorController* c = nullptr;
  std::vector<const AnimationClip*> clips;  // per state, after overrides
  // Keyed by the parameter's index; a trigger that was never set has no entry and counts as unset.
  std::map<int, bool> triggers;
  // Must equal the default of "State" in kMachine, as the model does not read it from the
  // controller.
  int stateValue = 1;
  // prev is read only during a fade that started from a playing state; it is -1 until the first
  // one.
  int cur = 0, prev = -1;
  float curTime = 0, prevTime = 0, fadeElapsed = 0, fadeDuration = 0;
  // fromSnapshot tells which source the fade blends from: the frozen pose in snapshot, or the
  // state prev, whose clip keeps running.
  bool fading = false, fromSnapshot = false;
  // rest is what the object held before any animation, pose the result of the last step, and
  // snapshot a copy of pose taken when one fade cuts into another.
  Pose rest{}, pose{}, snapshot{};
  uint16_t animated = 0;  // bit per pose value some bound clip has driven

  float Length(int s) const { return clips[s] ? clips[s]->length : 0.0f; }
  // A loop setting on the state wins over the clip's own; only a state without one falls back to
  // the clip.
  bool Loops(int s) const { return c->states[s].loop.value_or(clips[s] && clips[s]->loop); }
  // Time counted in clip lengths, neither wrapped nor clamped: 0.45 s into a clip of 0.3 s is 1.5.
  // A state without length would divide by zero, so it counts as finished as soon as any time has
  // passed.
  float Normalized(int s, float time) const {
    const float length = Length(s);
    return length > 0 ? time / length : (time > 0 ? 1.0f : 0.0f);
  }
  // Setting the clip that is already there restarts nothing. Marks are only added, so the channels
  // of a clip that was taken out stay under test and must be seen to return to rest.
  void SetClip(int state, const AnimationClip* clip) {
    if (state == cur && clips[state] != clip) curTime = 0;  // the state playing starts its new clip
    clips[state] = clip;
    Mark();
  }
  // Sets bit property * 3 + channel for each driven value. A curve on "localScale" without a
  // channel sets bits 6, 7 and 8.
  void Mark() {
    for (const AnimationClip* clip : clips)
      if (clip)
        for (const ClipCurve& curve : clip->curves) {
          const Target t = TargetOf(curve);
          for (int k = 0; k < 3; ++k)
            if (t.channel < 0 || t.channel == k) animated |= 1u << (t.property * 3 + k);
        }
  }
  bool Holds(const AnimatorTransition& t, float after) const {
    if (t.exitTime && after < *t.exitTime) return false;  // (the machine's exit times are on clips that do not loop)
    // All conditions must hold. Whatever is not a trigger is compared with State for equality,
    // which is the only test kMachine uses; the count check keeps at() from throwing for a trigger
    // never set.
    for (const AnimatorCondition& cond : t.conditions) {
      const bool ok = cond.mode == ConditionMode::Trigger ? triggers.count(cond.parameter) && triggers.at(cond.parameter)
                                                          : stateValue == cond.value.i;
      if (!ok) return false;
    }
    return true;
  }
  void Start(const AnimatorTransition& t) {
    // Only the triggers of the transition taken are used up. One that belongs to another
    // transition stays set.
    for (const AnimatorCondition& cond : t.conditions)
      if (cond.mode == ConditionMode::Trigger) triggers[cond.parameter] = false;
    if (t.duration > 0) {
      // During a fade the picture is already a mix of two sources, so the last pose shown is
      // frozen and becomes the new source. pose still holds the previous step's result here,
      // because Step assigns it last.
      if (fading) snapshot = pose, fromSnapshot = true;
      else prev = cur, prevTime = curTime, fromSnapshot = false;
      fading = true;
      fadeElapsed = 0;
      fadeDuration = t.duration;
    } else {
      // A transition without duration is a hard cut and also drops a fade that was still running.
      fading = false;
    }
    // Comes after prev has taken the old state. For a transition to itself cur does not change,
    // and only the reset of the time restarts the clip.
    cur = t.to;
    curTime = 0;
  }
  // Writes only the channels the clip has curves for and leaves the others in out alone, so the
  // caller has to fill out with the rest pose first. A looping clip wraps, so 0.9 s on a 0.4 s
  // clip reads about 0.1 s; any other holds its last value.
  void Evaluate(int s, float time, Pose& out) const {
    if (!clips[s]) return;
    const float t = Loops(s) && Length(s) > 0 ? std::fmod(time, Length(s)) : std::min(time, Length(s));
    for (const ClipCurve& curve : clips[s]->curves) {
      const Target at = TargetOf(curve);
      const float v = curve.curve.Evaluate(t);
      for (int k = 0; k < 3; ++k)
        if (at.channel < 0 || at.channel == k) out[at.property * 3 + k] = v;
    }
  }
  // The order matters: clocks first, then the end of a fade, then transitions, then the pose. A
  // state entered in this step is therefore shown at time 0, and its clock first moves in the next
  // step.
  void Step(float dt) {
    curTime = std::max(0.0f, curTime + dt * c->states[cur].speed);
    if (fading) {
      if (!fromSnapshot) prevTime = std::max(0.0f, prevTime + dt * c->states[prev].speed);
      fadeElapsed += dt;
      // Done before the transitions are looked at, so a state can leave by its own transition in
      // the very step in which its fade ends.
      if (fadeElapsed >= fadeDuration) fading = false;
    }
    const float after = Normalized(cur, curTime);
    bool started = false;
    // Transitions from any state go first and may interrupt a fade; the first that holds wins.
    // Without the test on the target, State staying at 3 would restart Emotion on every frame.
    for (const AnimatorTransition& t : c->transitions)
      if (t.from < 0 && (t.to != cur || t.toSelf) && Holds(t, after)) {
        Start(t);
        started = true;
        break;
      }
    // A state's own transitions wait until the fade into it is over, and at most one transition
    // starts per step.
    if (!started && !fading)
      for (const AnimatorTransition& t : c->transitions)
        if (t.from == cur && Holds(t, after)) {
          Start(t);
          break;
        }
    // Starting from rest is what returns a channel to its rest value when the new state's clip
    // does not drive it.
    Pose next = rest;
    Evaluate(cur, curTime, next);
    if (fading) {
      // In the step that starts a fade the elapsed time is 0, so the source alone is shown. With a
      // fade of 0.1 s and steps of 1/60 s, the weight is 0.5 three steps later.
      const float w = std::clamp(fadeElapsed / fadeDuration, 0.0f, 1.0f);
      Pose from = rest;
      if (fromSnapshot) from = snapshot;
      else Evaluate(prev, prevTime, from);
      for (size_t i = 0; i < next.size(); ++i) next[i] = from[i] + (next[i] - from[i]) * w;
    }
    pose = next;
  }
};

// Angles come back from the transform as positive degrees, while the curves use small negative
// ones: -8 reads as 352 and is turned back into -8. All angles in this test stay well inside half
// a turn.
float Signed(float degrees) { return degrees > 180.0f ? degrees - 360.0f : degrees; }

// Lays the values out in the order TargetOf assumes: root position, root angles, root scale, body
// position, three floats each.
Pose Read(const Transform& root, const Transform& body) {
  const Vec3 e = root.localEulerAngles();
  const Vec3 v[4] = {root.localPosition(), {Signed(e.x), Signed(e.y), Signed(e.z)}, root.localScale(), body.localPosition()};
  Pose p{};
  for (int i = 0; i < 4; ++i) p[i * 3] = v[i].x, p[i * 3 + 1] = v[i].y, p[i * 3 + 2] = v[i].z;
  return p;
}
}  // namespace

TEST(AnimatorCrowd, EveryWrittenChannelMatchesTheMachineComputedAfresh) {
  auto controller = ControllerFrom(kMachine);
  ASSERT_TRUE(controller);
  const auto shamble = Clip(kShamble), lurch = Clip(kLurch);
  const int walk = controller->FindState("Walk");
  const AnimatorParameterId state("State"), hit("hit");

  struct Unit {
    Transform* root = nullptr;
    Transform* body = nullptr;
    Animator* anim = nullptr;
    std::shared_ptr<AnimatorOverrideController> overrides;
    Model model;
  };
  SceneFixture f(1.0f / 60);
  // A fixed seed makes every run repeat the same sequence, so a reported unit and frame can be
  // found again.
  std::mt19937 random(17);
  std::vector<Unit> units(48);
  for (size_t i = 0; i < units.size(); ++i) {
    Unit& u = units[i];
    u.root = &f.scene.CreateObject("Model").transform();
    u.body = &f.scene.CreateObject("Body", u.root).transform();
    u.root->SetLocalPosition({0.1f * i, 0.02f, -0.05f});  // a rest pose that is not all zeros
    // Rest angles around y from 0 to 60 degrees, so that the one run clip that turns y has
    // something other than zero to return to.
    u.root->SetLocalEulerAngles({0, 15.0f * (i % 5), 0});
    u.anim = &u.root->gameObject().AddComponent<Animator>();
    u.anim->controller = RefTo(controller);
    // Three speeds in rotation put neighbours out of step with each other.
    u.anim->speed = i % 3 == 0 ? 1.0f : i % 3 == 1 ? 0.5f : 1.5f;
    Model& m = u.model;
    m.c = controller.get();
    m.cur = controller->defaultState;
    for (const AnimatorState& s : controller->states) m.clips.push_back(s.clip.get());
    m.Mark();
    // Has to be read after the rest pose is set and before the first frame, when the animators
    // begin to write.
    m.rest = Read(*u.root, *u.body);
    // Every second unit gets overrides, empty at first, so it starts out playing the controller's
    // own clips.
    if (i % 2) {
      u.overrides = std::make_shared<AnimatorOverrideController>(controller);
      u.anim->SetOverrideController(u.overrides);
    }
  }

  int mismatches = 0;
  // Gives up after five mismatches, since one wrong unit would otherwise fill the log for the
  // remaining frames.
  for (int frame = 0; frame < 360 && mismatches < 5; ++frame) {
    for (size_t i = 0; i < units.size(); ++i) {
      Unit& u = units[i];
      // Game code: state changes and hits at random, a new run clip now and then, and a step
      // sideways on a channel no clip animates.
      if (random() % 23 == 0) {
        const int value = static_cast<int>(random() % 4);
        // Every fourth unit goes through the name and the others through the kept id, so both ways
        // of setting a parameter are held to the same model.
        if (i % 4 == 0) u.anim->SetInteger("State", value);
        else u.anim->SetInteger(state, value);
        u.model.stateValue = value;
      } else if (i % 5 == 0) {
        u.anim->SetInteger(state, u.model.stateValue);  // the same value, every frame, as units do
      }
      if (random() % 97 == 0) {
        u.anim->SetTrigger(hit);
        u.model.triggers[controller->FindParameter("hit")] = true;
      }
      if (u.overrides && random() % 61 == 0) {
        const int pick = static_cast<int>(random() % 3);
        const std::shared_ptr<const AnimationClip> clip = pick == 0 ? nullptr : pick == 1 ? shamble : lurch;
        u.overrides->Set("Running", clip);
        // A null clip empties the slot, and the model then goes back to the clip that the state
        // itself names.
        u.model.SetClip(walk, clip ? clip.get() : controller->states[walk].clip.get());
      }
      if (i % 7 == 0) u.root->SetLocalPosition(u.root->localPosition() + Vec3{0.01f, 0, 0});
    }
    f.Frames(1);
    const float dt = f.scene.time().deltaTime;
    for (size_t i = 0; i < units.size() && mismatches < 5; ++i) {
      Unit& u = units[i];
      // The first frame shows the default state at time 0, so the model takes a step of no length
      // there and stays level with the animators.
      u.model.Step(frame == 0 ? 0.0f : dt * u.anim->speed);
      const Pose got = Read(*u.root, *u.body);
      // State and fade are compared before the pose: in the wrong state nearly every value would
      // differ, and those reports would hide the cause.
      if (u.anim->currentStateName() != controller->states[u.model.cur].name || u.anim->isInTransition() != u.model.fading) {
        ADD_FAILURE() << "unit " << i << " frame " << frame << ": in " << u.anim->currentStateName() << ", expected "
                      << controller->states[u.model.cur].name;
        ++mismatches;
        continue;
      }
      for (int k = 0; k < 12; ++k) {
        // Values no clip has driven belong to game code, and the model knows nothing of them. The
        // root's x is one of these and has its own check below.
        if (!(u.model.animated & (1u << k))) continue;
        const float tolerance = k / 3 == 1 ? 2e-3f : 1e-5f;  // angles come back through a rotation
        if (std::abs(got[k] - u.model.pose[k]) > tolerance) {
          ADD_FAILURE() << "unit " << i << " frame " << frame << " value " << k << " in " << u.anim->currentStateName()
                        << ": " << got[k] << ", expected " << u.model.pose[k];
          ++mismatches;
          break;
        }
      }
      // Every seventh unit has moved 0.01 per frame, so after frame index 9 it stands 0.1 from its
      // rest. The animators write y and z of the same position in between and must not disturb
      // that sum.
      EXPECT_NEAR(u.root->localPosition().x, u.model.rest[0] + (i % 7 == 0 ? 0.01f * (frame + 1) : 0.0f), 1e-4f)
          << "a channel no clip animates stays where game code put it";
    }
  }
  EXPECT_EQ(mismatches, 0);
}

TEST(AnimatorCrowd, AKeptParameterIdServesAnimatorsOfDifferentControllers) {
  // The same id on two machines where "go" sits at different places, one with more parameters
  // than an animator keeps inside itself.
  const std::string states = R"("states": [{"name": "A", "clip": {"length": 1, "curves": [{"property": "localPosition.y", "keys": [[0, 0]]}]}},
                                            {"name": "B", "clip": {"length": 1, "curves": [{"property": "localPosition.y", "keys": [[0, 1]]}]}}],
      "transitions": [{"from": "A", "to": "B", "conditions": [{"parameter": "go", "equals": 2}]},
                      {"from": "B", "to": "A", "conditions": [{"parameter": "back"}]}])";
  // Here "go" is parameter 0, while in the machine below it is parameter 5, so a position
  // remembered from one is wrong for the other.
  Rig small(ControllerFrom(R"({"parameters": [{"name": "go", "type": "int"}, {"name": "back", "type": "trigger"}],)" + states + "}"));
  Rig big(ControllerFrom(R"({"parameters": [{"name": "a", "type": "float"}, {"name": "b", "type": "bool"}, {"name": "c", "type": "int"},
      {"name": "d", "type": "float"}, {"name": "back", "type": "trigger"}, {"name": "go", "type": "int", "default": 5}],)" + states + "}"));
  const AnimatorParameterId go("go"), back("back"), missing("missing");
  LogCapture log;
  EXPECT_EQ(big.anim->GetInteger(go), 5) << "defaults past the first few parameters";
  // Alternating between the two makes the ids change controller on every round, which a position
  // cached for the last one would not survive.
  for (Rig* r : {&small, &big, &small, &big}) {
    r->anim->SetInteger(go, 2);
    r->anim->SetFloat(go, 9.0f);     // the wrong type: ignored with a warning
    r->anim->SetBool(missing, true);  // no such parameter: ignored with a warning
    r->f.Frames(1);
    EXPECT_EQ(r->anim->currentStateName(), "B");
    EXPECT_EQ(r->anim->GetInteger(go), 2);
    EXPECT_EQ(r->anim->GetInteger("go"), 2) << "the name and the id reach the same value";
    r->anim->SetTrigger(back);
    // With "go" still at 2 the machine would leave A again on the following frame. Set to 0, it
    // stays there, and the next round starts from A.
    r->anim->SetInteger("go", 0);
    r->f.Frames(1);
    EXPECT_EQ(r->anim->currentStateName(), "A");
    EXPECT_FALSE(r->anim->GetBool(back)) << "the trigger was used up";
  }
  // Each controller was given the wrong calls twice, and each must have warned on the first
  // occasion only.
  EXPECT_EQ(log.Count("no parameter 'missing'", LogLevel::Warning), 2) << "once per controller";
  EXPECT_EQ(log.Count("'go' of controller 'test' is of type int, not float", LogLevel::Warning), 2);
}
