/*
 * Plays small controllers written as JSON and checks the state, time and pose they reach. A test
 * usually builds a machine, hands it to a Rig, which holds a scene with an animated root, a body
 * and a head, then sets parameters, runs frames and reads the result. Parameters take effect in
 * the next frame, not when they are set. A frame of the Rig lasts 0.02 s, and a state shows time 0
 * in the frame that enters it, so the expected times count only the frames after that one. Tests
 * on shared data put several animators on one controller or in one scene.
 */
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "AnimTestSupport.h"
#include "engine/anim/AnimatorSystem.h"
#include "engine/core/Log.h"
#include "engine/core/Transform.h"

using namespace engine;

namespace {
// A single key holds y at 0 for the whole clip, so a state that plays it can be told apart only by
// its name, or by pulling y down from where another clip left it.
const std::string kStill = R"({"length": 1, "curves": [{"property": "localPosition.y", "keys": [[0, 0]]}]})";

// Idle leaves on the trigger; Fade plays its half-second rise and returns by exit time 1, the
// clip's end, without any condition. With no default named, the machine starts in its first state.
std::string FadeMachine() {
  return R"({
    "parameters": [{"name": "fade", "type": "trigger"}],
    "states": [{"name": "Idle", "clip": )" + kStill + R"(}, {"name": "Fade", "clip": )" + RiseClip("", 1, 0.5f) + R"(}],
    "transitions": [{"from": "Idle", "to": "Fade", "conditions": [{"parameter": "fade"}]},
                    {"from": "Fade", "to": "Idle", "exitTime": 1}]})";
}

// Four states, each reached from any state when "State" equals its index. The rises differ in
// height, from 1 for Idle to 3 for Attack, so y also depends on which one plays. Emotion and Walk
// carry the slots that the override tests fill.
std::string UnitMachine(const std::string& emotionClip = kStill) {
  std::string states, transitions;
  const char* names[] = {"Idle", "Walk", "Attack", "Emotion"};
  for (int i = 0; i < 4; ++i) {
    states += std::string(i ? "," : "") + R"({"name": ")" + names[i] + R"(", "clip": )" +
              (i == 3 ? emotionClip : RiseClip("", float(i + 1), 1, true)) + (i == 3 ? R"(, "slot": "Defeat")" : "") +
              (i == 1 ? R"(, "slot": "Running")" : "") + "}";
    transitions += std::string(i ? "," : "") + R"({"from": "*", "to": ")" + names[i] +
                   R"(", "conditions": [{"parameter": "State", "equals": )" + std::to_string(i) + "}]}";
  }
  return R"({"parameters": [{"name": "State", "type": "int", "default": 1}], "defaultState": "Walk", "states": [)" +
         states + R"(], "transitions": [)" + transitions + "]}";
}
}  // namespace

TEST(Animator, TriggerPlaysItsStateOnceAndIsUsedUp) {
  Rig r(ControllerFrom(FadeMachine()));
  r.f.Frames(1);
  EXPECT_TRUE(r.anim->IsInState("Idle"));
  r.anim->SetTrigger("fade");
  r.anim->SetTrigger("fade");  // set twice before it is used: still one play
  EXPECT_TRUE(r.anim->GetBool("fade"));
  r.f.Frames(1);
  EXPECT_TRUE(r.anim->IsInState("Fade"));
  EXPECT_FALSE(r.anim->GetBool("fade")) << "the transition used the trigger up";
  // The frame before entered Fade at time 0, so this reaches 0.24 s of a clip of 0.5 s.
  r.f.Simulate(0.24f);
  EXPECT_NEAR(r.y(), 0.5f, 0.05f) << "about halfway through the fade clip";
  // Now 0.64 s after the start, which is past the clip's end, so the exit time has fired.
  r.f.Simulate(0.4f);
  EXPECT_TRUE(r.anim->IsInState("Idle")) << "left at the clip's end";
  EXPECT_FLOAT_EQ(r.y(), 0.0f);
  // Twice the clip's length again: a trigger that had been counted twice instead of merely being
  // set would show a second play here.
  r.f.Simulate(1.0f);
  EXPECT_TRUE(r.anim->IsInState("Idle")) << "and did not play again";

  r.anim->SetTrigger("fade");
  r.anim->ResetTrigger("fade");
  r.f.Frames(2);
  EXPECT_TRUE(r.anim->IsInState("Idle")) << "a reset trigger fires nothing";
}

TEST(Animator, ConditionsOnBoolsIntsAndFloatsSwitchStates) {
  // act sets parameters, one frame runs, and state is where the machine must then be. All steps of
  // a machine share one Rig, so each begins with the state and parameters its predecessor left.
  struct Step {
    std::function<void(Animator&)> act;
    const char* state;
  };
  struct Machine {
    std::string json;
    std::vector<Step> steps;
  };
  const std::string two = R"("states": [{"name": "A", "clip": )" + kStill + R"(}, {"name": "B", "clip": )" + kStill + "}],";
  // The odd steps are the edges. State 7 matches no transition, so the unit stays in Emotion. A
  // pace of exactly 1.5 is not greater than 1.5 and fires nothing. In the last machine n = 3 is
  // not less than 3, so a pace of 2 alone is not enough; setting n to -1 then completes the pair.
  const Machine machines[] = {
      {UnitMachine(),
       {{[](Animator&) {}, "Walk"},
        {[](Animator& a) { a.SetInteger("State", 2); }, "Attack"},
        {[](Animator& a) { a.SetInteger("State", 0); }, "Idle"},
        {[](Animator& a) { a.SetInteger("State", 3); }, "Emotion"},
        {[](Animator& a) { a.SetInteger("State", 7); }, "Emotion"},
        {[](Animator& a) { a.SetInteger("State", 1); }, "Walk"}}},
      {R"({"parameters": [{"name": "isShooting", "type": "bool"}],)" + two + R"(
          "transitions": [{"from": "A", "to": "B", "conditions": [{"parameter": "isShooting", "equals": true}]},
                          {"from": "B", "to": "A", "conditions": [{"parameter": "isShooting", "notEquals": true}]}]})",
       {{[](Animator& a) { a.SetBool("isShooting", false); }, "A"},
        {[](Animator& a) { a.SetBool("isShooting", true); }, "B"},
        {[](Animator& a) { a.SetBool("isShooting", false); }, "A"}}},
      {R"({"parameters": [{"name": "pace", "type": "float", "default": 1}, {"name": "n", "type": "int"}],)" + two + R"(
          "transitions": [{"from": "A", "to": "B", "conditions": [{"parameter": "pace", "greater": 1.5}, {"parameter": "n", "less": 3}]},
                          {"from": "B", "to": "A", "conditions": [{"parameter": "pace", "less": 1.5}]}]})",
       {{[](Animator& a) { a.SetFloat("pace", 1.5f); }, "A"},
        {[](Animator& a) { a.SetFloat("pace", 1.6f); }, "B"},
        {[](Animator& a) { a.SetFloat("pace", 0.5f); }, "A"},
        {[](Animator& a) { a.SetInteger("n", 3), a.SetFloat("pace", 2.0f); }, "A"},  // every condition must hold
        {[](Animator& a) { a.SetInteger("n", -1); }, "B"}}},
  };
  for (const Machine& m : machines) {
    // A fresh Rig for each machine, so that no state or parameter carries over from the one
    // before.
    Rig r(ControllerFrom(m.json));
    for (size_t i = 0; i < m.steps.size(); ++i) {
      m.steps[i].act(*r.anim);
      r.f.Frames(1);
      EXPECT_EQ(r.anim->currentStateName(), m.steps[i].state) << "step " << i << " of " << m.json.substr(0, 60);
    }
  }
}

TEST(Animator, AnAnyStateTransitionDoesNotRestartTheStateItLeadsTo) {
  Rig r(ControllerFrom(UnitMachine()));
  r.anim->SetInteger("State", 2);
  r.f.Frames(1);
  ASSERT_TRUE(r.anim->IsInState("Attack"));
  // Ten frames of 0.02 s give the 0.2 s expected below. If the transition fired again each time,
  // the state's time would still be 0.
  for (int i = 0; i < 10; ++i) {
    r.anim->SetInteger("State", 2);  // as game code mirrors its state every frame
    r.f.Frames(1);
  }
  EXPECT_NEAR(r.anim->currentStateTime(), 0.2f, 1e-4f);
}

TEST(Animator, ExitTimeWaitsForTheClipToReachIt) {
  Rig once(ControllerFrom(R"({"states": [{"name": "A", "clip": )" + RiseClip("", 1, 1) + R"(}, {"name": "B", "clip": )" + kStill +
                          R"(}], "transitions": [{"from": "A", "to": "B", "exitTime": 0.5}]})"));
  once.f.Frames(1);
  // 0.48 s into a clip of one second is just short of exit time 0.5; the 0.04 s that follow carry
  // it to 0.52.
  once.f.Simulate(0.48f);
  EXPECT_TRUE(once.anim->IsInState("A"));
  once.f.Simulate(0.04f);
  EXPECT_TRUE(once.anim->IsInState("B"));

  // On a loop the exit point comes round once per pass; a condition that turns true later
  // waits for the next pass.
  Rig loop(ControllerFrom(R"({"parameters": [{"name": "go", "type": "bool"}],
      "states": [{"name": "L", "clip": )" + RiseClip("", 1, 1, true) + R"(}, {"name": "M", "clip": )" + kStill + R"(}],
      "transitions": [{"from": "L", "to": "M", "exitTime": 0.5, "conditions": [{"parameter": "go", "equals": true}]}]})"));
  loop.f.Frames(1);
  loop.f.Simulate(0.7f);
  // The state is already 0.7 s old, so simply comparing its age with 0.5 would fire at once. The
  // transition has to wait until the second pass reaches 0.5, at 1.5 s, which the last 0.12 s
  // cross.
  loop.anim->SetBool("go", true);
  loop.f.Simulate(0.7f);
  EXPECT_TRUE(loop.anim->IsInState("L")) << "1.4 s: the second pass has not reached 0.5 yet";
  loop.f.Simulate(0.12f);
  EXPECT_TRUE(loop.anim->IsInState("M"));
}

TEST(Animator, SpeedAndTimeScaleScaleTime) {
  // The clip lasts ten seconds, so at 3 s it is still rising, and a wrong speed shows in y as well
  // as in the time.
  const std::string machine = R"({"states": [{"name": "Rise", "speed": 1.5, "clip": )" + RiseClip("", 1, 10) + "}]}";
  auto controller = ControllerFrom(machine);
  const AnimationCurve& curve = controller->states[0].clip->curves[0].curve;

  Rig r(controller);
  r.anim->speed = 2.0f;
  r.f.Frames(1);
  // One second of game time at 2.0 * 1.5 gives 3 s in the state.
  r.f.Simulate(1.0f);
  EXPECT_NEAR(r.anim->currentStateTime(), 3.0f, 1e-3f) << "animator speed times state speed";
  EXPECT_NEAR(r.y(), curve.Evaluate(3.0f), 1e-4f);

  Rig paused(controller), realTime(controller);
  realTime.anim->unscaledTime = true;
  for (Rig* rig : {&paused, &realTime}) {
    rig->f.Frames(1);
    // Each Rig has its own scene and clock, so each is stopped separately, and only after the
    // first frame has entered the state.
    rig->f.scene.time().timeScale = 0.0f;
    rig->f.Simulate(1.0f);
  }
  EXPECT_FLOAT_EQ(paused.anim->currentStateTime(), 0.0f);
  // Real time ignores the scale of 0 but not the state's own speed: 1 s * 1.5.
  EXPECT_NEAR(realTime.anim->currentStateTime(), 1.5f, 1e-3f);
}

TEST(Animator, DisabledFreezesThePoseWhereItIs) {
  Rig r(ControllerFrom(FadeMachine()));
  r.f.Frames(1);
  r.anim->SetTrigger("fade");
  r.f.Simulate(0.2f);
  const float frozenAt = r.y();
  const float time = r.anim->currentStateTime();
  ASSERT_GT(frozenAt, 0.0f);
  r.anim->SetEnabled(false);
  // Long enough to pass the end of the fade clip, so an animator that kept its clock running would
  // have gone back to Idle.
  r.f.Simulate(1.0f);
  EXPECT_FLOAT_EQ(r.y(), frozenAt);
  EXPECT_TRUE(r.anim->IsInState("Fade")) << "no transition while disabled";
  EXPECT_FLOAT_EQ(r.anim->currentStateTime(), time);
  r.anim->SetEnabled(true);
  r.f.Frames(1);
  // Exactly one frame further: the second spent disabled is not caught up.
  EXPECT_NEAR(r.anim->currentStateTime(), time + 0.02f, 1e-5f) << "goes on from where it stopped";
}

TEST(Animator, RebindPutsPropertiesAtRestAndStartsTheDefaultState) {
  Rig r(ControllerFrom(UnitMachine()));
  r.root->transform().SetLocalPosition({0, 0.25f, 0});  // the rest pose the designer left
  r.f.Frames(1);
  r.anim->SetInteger("State", 2);
  r.f.Simulate(0.5f);
  ASSERT_TRUE(r.anim->IsInState("Attack"));
  ASSERT_GT(r.y(), 0.5f);

  // Acts at once, with no frame in between: the value at rest, the default state and the default
  // parameters can be read straight after the call.
  r.anim->Rebind();
  EXPECT_FLOAT_EQ(r.y(), 0.25f) << "rest value back at once";
  EXPECT_TRUE(r.anim->IsInState("Walk"));
  EXPECT_EQ(r.anim->GetInteger("State"), 1) << "parameters back to their defaults";
  // Advancing by nothing still writes the pose. Walk's first key replaces the rest value, so y
  // goes from 0.25 to 0.
  r.anim->Advance(0.0f);
  // Speed 0 keeps the frames that follow from moving the state's clock, although the animator
  // still runs.
  r.anim->speed = 0.0f;
  EXPECT_FLOAT_EQ(r.y(), 0.0f) << "the default state's first frame";
  r.f.Simulate(1.0f);
  EXPECT_FLOAT_EQ(r.anim->currentStateTime(), 0.0f) << "held there at speed 0";
}

TEST(Animator, OverrideReplacesTheClipOfASlot) {
  auto controller = ControllerFrom(UnitMachine());
  std::string error;
  // The three clips go to 9, -9 and 5, far beyond what the machine's own clips reach, so y alone
  // shows which of them is playing.
  std::shared_ptr<const AnimationClip> cheer = AnimationClip::FromJson(Json::parse(RiseClip("", 9, 1)), error);
  std::shared_ptr<const AnimationClip> slump = AnimationClip::FromJson(Json::parse(RiseClip("", -9, 1)), error);
  std::shared_ptr<const AnimationClip> sprint = AnimationClip::FromJson(Json::parse(RiseClip("", 5, 1, true)), error);
  Rig r(controller);
  r.f.Frames(1);
  // Made from the controller the animator already has, because the slot names are looked up in
  // that controller's states.
  auto overrides = std::make_shared<AnimatorOverrideController>(r.anim->controller.shared());
  r.anim->SetOverrideController(overrides);
  overrides->Set("Defeat", cheer);
  r.f.Frames(1);
  EXPECT_TRUE(r.anim->IsInState("Walk")) << "the same machine goes on";
  EXPECT_EQ(r.anim->currentClip(), controller->states[1].clip.get()) << "Walk's slot is not filled";

  r.anim->SetInteger("State", 3);
  r.f.Frames(1);
  ASSERT_TRUE(r.anim->IsInState("Emotion"));
  EXPECT_EQ(r.anim->currentClip(), cheer.get()) << "entering the state plays the slot's clip";
  r.f.Simulate(0.5f);
  EXPECT_GT(r.y(), 1.0f);

  overrides->Set("Defeat", slump);
  // The new clip's clock is set to 0 and then moved in the same frame, which is why the time is
  // one frame and not zero.
  r.f.Frames(1);
  EXPECT_EQ(r.anim->currentClip(), slump.get()) << "replaced while playing: switches at once";
  EXPECT_NEAR(r.anim->currentStateTime(), 0.02f, 1e-5f) << "from its start, one frame in";
  r.f.Simulate(0.5f);
  EXPECT_LT(r.y(), -1.0f);

  overrides->Set("Running", sprint);
  // Walk is not playing when its slot is filled; the clip is picked up on entering the state.
  r.anim->SetInteger("State", 1);
  r.f.Frames(1);
  EXPECT_EQ(r.anim->currentClip(), sprint.get());

  // Null means "no override", not "no clip": the state falls back to the one the controller gives
  // it.
  overrides->Set("Running", nullptr);
  r.f.Frames(1);
  EXPECT_EQ(r.anim->currentClip(), controller->states[1].clip.get()) << "an emptied slot plays its own clip again";

  LogCapture log;
  // Warns from the call itself, as no frame runs before the count. A misspelt slot is thus
  // reported where it is set.
  overrides->Set("Victory", cheer);
  EXPECT_EQ(log.Count("no state with the slot 'Victory'", LogLevel::Warning), 1);
}

TEST(Animator, OverridesSharedByAnimatorsReachEveryOneStillThere) {
  // One override controller on three animators: a change reaches each, also after one of them
  // was destroyed and another took other overrides.
  auto controller = ControllerFrom(UnitMachine());
  std::string error;
  std::shared_ptr<const AnimationClip> sprint = AnimationClip::FromJson(Json::parse(RiseClip("", 5, 1, true)), error);
  SceneFixture f;
  auto overrides = std::make_shared<AnimatorOverrideController>(controller);
  Animator* animators[3];
  // Iterates by reference to the pointers, so that the loop fills the array.
  for (Animator*& a : animators) {
    a = &f.scene.CreateObject("Model").AddComponent<Animator>();
    a->controller = RefTo(controller);
    a->SetOverrideController(overrides);
  }
  f.Frames(1);
  // animators[0] points to a destroyed component from here on and is not touched again. The shared
  // overrides have to forget it too, since the change made below goes out to their users.
  f.scene.Destroy(animators[0]->gameObject());
  // The new overrides are empty, so this animator must go back to the controller's own Walk clip
  // and ignore the sprint set below.
  animators[2]->SetOverrideController(std::make_shared<AnimatorOverrideController>(controller));
  f.Frames(1);
  overrides->Set("Running", sprint);
  f.Frames(1);
  EXPECT_EQ(animators[1]->currentClip(), sprint.get()) << "the one still on the shared overrides";
  EXPECT_EQ(animators[2]->currentClip(), controller->states[1].clip.get()) << "the one that left them";
}

TEST(Animator, UnknownParametersWarnOncePerNameAcrossAnimators) {
  auto controller = ControllerFrom(UnitMachine());
  // Two animators on one controller make six bad calls for each name, but the warning belongs to
  // the controller and the name, so each is logged once.
  Rig a(controller), b(controller);
  LogCapture log;
  for (Rig* r : {&a, &b})
    for (int i = 0; i < 3; ++i) {
      r->anim->SetBool("isRunning", true);
      r->anim->SetTrigger("jump");
    }
  EXPECT_EQ(log.Count("no parameter 'isRunning'", LogLevel::Warning), 1);
  EXPECT_EQ(log.Count("no parameter 'jump'", LogLevel::Warning), 1);
  a.anim->SetFloat("State", 2.0f);  // the right name with the wrong type is ignored too
  EXPECT_EQ(log.Count("'State' of controller 'test' is of type int, not float", LogLevel::Warning), 1);
  // The refused float left the default in place instead of being converted to 2.
  EXPECT_EQ(a.anim->GetInteger("State"), 1);
  EXPECT_FALSE(a.anim->GetBool("isRunning"));
}

TEST(Animator, LeavingAStatePutsWhatItAnimatedBackAndCrossFadesBetween) {
  // Both keys have the same value, so the lunge holds z at 1 and any other value must come from
  // the fade or from rest.
  const std::string lunge = R"({"length": 1, "loop": true, "curves": [{"path": "Body", "property": "localPosition.z", "keys": [[0, 1], [1, 1]]}]})";
  Rig r(ControllerFrom(R"({"parameters": [{"name": "State", "type": "int"}],
      "states": [{"name": "Walk", "clip": )" + kStill + R"(}, {"name": "Attack", "clip": )" + lunge + R"(}],
      "transitions": [{"from": "*", "to": "Attack", "duration": 0.2, "conditions": [{"parameter": "State", "equals": 2}]},
                      {"from": "*", "to": "Walk", "conditions": [{"parameter": "State", "equals": 0}]}]})"));
  // z = 0.3 is the rest value that the lunge replaces. x is not driven by either clip and must
  // come through unchanged.
  r.body->SetLocalPosition({0.5f, 0, 0.3f});
  r.f.Frames(1);
  r.anim->SetInteger("State", 2);
  r.f.Frames(1);
  EXPECT_TRUE(r.anim->isInTransition());
  // The fade began at weight 0 in the frame before, so 0.1 s of its 0.2 s gives 0.5, and z is 0.3
  // + (1 - 0.3) * 0.5 = 0.65.
  r.f.Simulate(0.1f);
  EXPECT_NEAR(r.body->localPosition().z, 0.65f, 1e-4f) << "halfway through the fade: halfway from rest to the lunge";
  r.f.Simulate(0.2f);
  EXPECT_FALSE(r.anim->isInTransition());
  EXPECT_FLOAT_EQ(r.body->localPosition().z, 1.0f);
  // The way back has no duration, so the very next frame shows the rest value with no blend.
  r.anim->SetInteger("State", 0);
  r.f.Frames(1);
  EXPECT_FLOAT_EQ(r.body->localPosition().z, 0.3f) << "Walk does not animate the body: it goes back to rest";
  EXPECT_FLOAT_EQ(r.body->localPosition().x, 0.5f);
}

TEST(Animator, BindsNestedPathsRegisteredPropertiesAndLeavesOtherChannelsAlone) {
  const std::string pose = R"({"length": 1, "curves": [
      {"path": "Body/Head", "property": "localPosition.y", "keys": [[0, 0.5]]},
      {"path": "", "property": "localEulerAngles.z", "keys": [[0, -10]]},
      {"path": "Body", "property": "localScale", "keys": [[0, 1.5]]},
      {"path": "Body/Head", "property": "Tint.color.a", "keys": [[0, 0.25]]}]})";
  Rig r(ControllerFrom(R"({"states": [{"name": "Pose", "clip": )" + pose + "}]}"));
  // Has to be there before the first frame, when the clip's curve on Tint.color.a looks for its
  // component.
  Tint& tint = r.head->gameObject().AddComponent<Tint>();
  r.head->SetLocalPosition({3, 0, 4});
  r.f.Frames(1);
  EXPECT_EQ(r.anim->boundPropertyCount(), 4u);
  EXPECT_FLOAT_EQ(r.head->localPosition().y, 0.5f);
  EXPECT_FLOAT_EQ(r.head->localPosition().x, 3.0f) << "channels no clip animates are left as they are";
  // The curve says -10; the transform gives the same angle back as 350.
  EXPECT_NEAR(r.root->transform().localEulerAngles().z, 350.0f, 1e-3f);
  EXPECT_EQ(r.body->localScale(), Vec3(1.5f, 1.5f, 1.5f)) << "a property without a channel sets them all";
  EXPECT_FLOAT_EQ(tint.color.a, 0.25f);
  EXPECT_FLOAT_EQ(tint.color.r, 1.0f);

  r.head->SetLocalPosition({7, 0.5f, 4});  // game code moves x while the pose holds
  // Taken after the pose has been written once. All curves are constant, so five more frames must
  // not raise the count.
  const int writes = tint.writes;
  r.f.Frames(5);
  EXPECT_FLOAT_EQ(r.head->localPosition().x, 7.0f);
  EXPECT_EQ(tint.writes, writes) << "an unchanged pose writes nothing";
}

TEST(Animator, MissingTargetsWarnOnceAndAGoneChildIsSkipped) {
  // Of the three curves the first names an object that does not exist and the second a component
  // the body lacks. The third is good and must go on working beside them.
  const std::string clip = R"({"length": 1, "loop": true, "curves": [
      {"path": "Cape", "property": "localPosition.y", "keys": [[0, 0], [1, 1]]},
      {"path": "Body", "property": "Tint.color.a", "keys": [[0, 0], [1, 1]]},
      {"path": "Body/Head", "property": "localPosition.y", "keys": [[0, 0], [1, 1]]}]})";
  auto controller = ControllerFrom(R"({"states": [{"name": "S", "clip": )" + clip + "}]}");
  LogCapture log;
  Rig a(controller), b(controller);
  a.f.Frames(2);
  b.f.Frames(2);
  EXPECT_EQ(log.Count("no object 'Cape'", LogLevel::Warning), 1) << "one warning for the clip, not one per unit";
  EXPECT_EQ(log.Count("has no component with 'Tint.color.a'", LogLevel::Warning), 1);
  a.f.scene.Destroy(a.head->gameObject());
  a.f.Frames(3);  // the head's binding is stale now: skipped, never written through (the sanitizer build would see it)
  // Five frames in all, of which the first shows time 0, leaves four of 0.02 s.
  EXPECT_NEAR(a.anim->currentStateTime(), 0.08f, 1e-5f) << "the rest of the animator goes on";
}

TEST(Animator, AReactivatedObjectStartsOverAtTheDefaultState) {
  Rig r(ControllerFrom(UnitMachine()));
  r.f.Frames(1);
  r.anim->SetInteger("State", 2);
  r.f.Simulate(0.3f);
  // Switching the object off drops the state but not the parameters, unlike Rebind, which resets
  // both.
  r.root->SetActive(false);
  r.f.Frames(2);
  r.root->SetActive(true);
  // Within this one frame the machine starts in Walk, and State 2 takes it from there to Attack,
  // whose first frame shows time 0.
  r.f.Frames(1);
  EXPECT_EQ(r.anim->GetInteger("State"), 2) << "parameters are kept";
  EXPECT_TRUE(r.anim->IsInState("Attack")) << "which take it straight back to its state";
  EXPECT_FLOAT_EQ(r.anim->currentStateTime(), 0.0f) << "played from the start";
  // Going inactive and back must leave the animator listed once in its system, neither lost nor
  // entered twice.
  EXPECT_EQ(r.f.scene.System<AnimatorSystem>().count(), 1u);
}

TEST(Animator, ACopyOfALiveAnimatorKeepsTheSourcesRestPose) {
  // As at a gate: a unit is cloned mid-stride, so its body arrives displaced.
  const std::string stride = R"({"length": 1, "loop": true, "curves": [{"path": "Body", "property": "localPosition.z", "keys": [[0, 0], [0.5, 1], [1, 0]]}]})";
  Rig r(ControllerFrom(R"({"parameters": [{"name": "State", "type": "int", "default": 1}],
      "states": [{"name": "Idle", "clip": )" + kStill + R"(}, {"name": "Walk", "clip": )" + stride + R"(}],
      "defaultState": "Walk",
      "transitions": [{"from": "*", "to": "Idle", "conditions": [{"parameter": "State", "equals": 0}]}]})"));
  // The designer's rest value. While Walk plays, the stride replaces it, so a copy made then sees
  // a body that stands somewhere else.
  r.body->SetLocalPosition({0, 0, 0.3f});
  r.f.Frames(1);
  r.f.Simulate(0.4f);
  ASSERT_GT(r.body->localPosition().z, 0.5f);

  SceneObject& clone = r.f.scene.Instantiate(*r.root);
  SceneObject& cloneOfClone = r.f.scene.Instantiate(clone);  // before the first copy has run
  r.f.Frames(1);
  for (SceneObject* copy : {&clone, &cloneOfClone}) {
    // Idle has no curve on the body, so going there is what makes each copy show the rest value it
    // carries.
    copy->GetComponent<Animator>()->SetInteger("State", 0);
  }
  r.f.Frames(1);
  for (SceneObject* copy : {&clone, &cloneOfClone})
    EXPECT_FLOAT_EQ(copy->transform().Find("Body")->localPosition().z, 0.3f) << "the designer's rest, not the stride it was copied in";
}

TEST(Animator, AControllerReassignedMidClipTakesOverAndLeavesTheOldPropertiesAtRest) {
  // The two machines share no property: one drives the root's height, the other the body's z and
  // the head's scale. Whatever the old one fails to put back therefore stays visible.
  auto rise = ControllerFrom(R"({"states": [{"name": "Rise", "clip": )" + RiseClip("", 1, 1, true) + "}]}");
  auto sway = ControllerFrom(R"({"states": [{"name": "Sway", "clip": {"length": 2, "loop": true, "curves": [
      {"path": "Body", "property": "localPosition.z", "keys": [[0, 0.5], [2, 2.5, 1, 1]]},
      {"path": "Body/Head", "property": "localScale", "keys": [[0, 2], [2, 2]]}]}}]})");
  Rig r(rise);
  r.root->transform().SetLocalPosition({0, 0.25f, 0});
  r.body->SetLocalPosition({0, 0, 0.3f});
  Animator& other = r.f.scene.CreateObject("Other").AddComponent<Animator>();  // keeps its machine throughout
  other.controller = RefTo(rise);
  r.f.Frames(1);
  r.f.Simulate(0.5f);
  ASSERT_GT(r.y(), 0.4f);

  // Only the reference is exchanged. The animator notices in its next frame, puts the old
  // machine's values back and starts the new one at time 0.
  r.anim->controller = RefTo(sway);
  r.f.Frames(1);
  EXPECT_FLOAT_EQ(r.y(), 0.25f) << "what the old machine animated is back at rest";
  EXPECT_EQ(r.anim->currentStateName(), "Sway");
  EXPECT_FLOAT_EQ(r.body->localPosition().z, 0.5f) << "the new machine's first frame";
  EXPECT_EQ(r.head->localScale(), Vec3(2, 2, 2));
  r.f.Simulate(1.0f);
  EXPECT_NEAR(r.body->localPosition().z, sway->states[0].clip->curves[0].curve.Evaluate(1.0f), 1e-4f);
  EXPECT_FLOAT_EQ(r.y(), 0.25f);

  // An empty reference is allowed: the animator lets go of its properties and reports an empty
  // state name.
  r.anim->controller = {};
  r.f.Frames(1);
  EXPECT_FLOAT_EQ(r.body->localPosition().z, 0.3f) << "no machine: everything at rest";
  EXPECT_EQ(r.head->localScale(), Vec3(1, 1, 1));
  EXPECT_EQ(r.anim->currentStateName(), "");

  r.anim->controller = RefTo(rise);
  r.f.Frames(1);
  EXPECT_FLOAT_EQ(r.anim->currentStateTime(), 0.0f) << "back on the first machine, from its start";
  EXPECT_FLOAT_EQ(r.y(), 0.0f);
  // Its first frame counts nothing; then come 0.5 s, one frame, 1 s and two more frames: 0.5 +
  // 0.02 + 1 + 0.04 = 1.56. On a loop of one second that is 0.56 into the second pass.
  EXPECT_NEAR(other.currentStateTime(), 1.56f, 1e-4f) << "its neighbour in the walk ran on undisturbed";
  EXPECT_NEAR(other.transform().localPosition().y, rise->states[0].clip->curves[0].curve.Evaluate(0.56f), 1e-4f);
}

TEST(AnimatorEuler, TheSharedMemoGivesEachAnglesTheirOwnRotationToTheBit) {
  // Angles are told apart by their bits: -0 and 0 may give rotations that differ in a zero's sign.
  const Vec3 angles[] = {{0, 0, 0},  {-0.0f, 0, 0}, {0, -0.0f, 0},  {0, 0, -0.0f},         {30, 45, 60},
                         {30, 45, 60}, {30, 45, 60}, {30, 45, 60.000004f}, {-170, 89.9f, 720}, {30, 45, 60}};
  EulerMemo memo;
  for (const Vec3& e : angles) {
    const Quat got = memo.Rotation(e), want = EulerToQuat(e);
    // Compares bytes because == treats -0 and 0 as equal and would let the very difference under
    // test pass.
    EXPECT_EQ(std::memcmp(&got, &want, sizeof got), 0) << e.x << " " << e.y << " " << e.z;
    // And back, for rotations met before and new ones, -0 components among them.
    for (const Quat& q : {want, Quat{want.w, -want.x, want.y, want.z}, Quat{1, -0.0f, 0, 0}, Quat{1, 0, 0, 0}}) {
      const Vec3 back = memo.Angles(q), wantBack = QuatToEuler(q);
      EXPECT_EQ(std::memcmp(&back, &wantBack, sizeof back), 0) << q.w << " " << q.x << " " << q.y << " " << q.z;
    }
  }

  // Animators in step and out of step in one walk write what each alone in its scene writes;
  // x is the same for all of them, so a memo that looked at too little would show.
  const std::string machine = R"({"defaultState": "Sway", "states": [{"name": "Sway", "clip": {"length": 0.6, "loop": true,
      "curves": [{"property": "localEulerAngles.x", "keys": [[0, 12], [0.6, 12]]},
                 {"property": "localEulerAngles.y", "keys": [[0, 0], [0.2, 30], [0.6, 0]]},
                 {"property": "localEulerAngles.z", "keys": [[0, -5], [0.4, 5], [0.6, -5]]}]}}]})";
  const auto controller = ControllerFrom(machine);
  // The one at half speed sits between animators that are in step, so the memo is asked for
  // different angles in the middle of a run of equal ones.
  const float speeds[] = {1.0f, 1.0f, 0.5f, 1.0f, 1.0f};
  SceneFixture crowd(1.0f / 60);
  std::vector<Animator*> inCrowd;
  std::vector<std::unique_ptr<Rig>> alone;
  for (float speed : speeds) {
    inCrowd.push_back(&crowd.scene.CreateObject("Model").AddComponent<Animator>());
    inCrowd.back()->controller = RefTo(controller);
    inCrowd.back()->speed = speed;
    alone.push_back(std::make_unique<Rig>(controller));
    // The Rig's own frame is longer than the crowd's 1/60 s, and with different steps the
    // rotations could not agree to the bit.
    alone.back()->f.dt = crowd.dt;
    alone.back()->anim->speed = speed;
  }
  // At full speed 40 frames cover 39 / 60 = 0.65 s, just past the clip's 0.6 s, so the comparison
  // includes the wrap of the loop.
  for (int frame = 0; frame < 40; ++frame) {
    crowd.Frames(1);
    for (size_t i = 0; i < alone.size(); ++i) {
      alone[i]->f.Frames(1);
      const Quat got = inCrowd[i]->transform().localRotation(), want = alone[i]->root->transform().localRotation();
      ASSERT_EQ(std::memcmp(&got, &want, sizeof got), 0) << "animator " << i << " frame " << frame;
    }
  }
}
