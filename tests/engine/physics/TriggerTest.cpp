/*
 * Checks which trigger events two overlapping colliders send, to which side, and when. Spies on
 * the objects write lines of the form "receiver:Event:other" into one shared CallLog, and a spy's
 * onEvent hook lets a test look at the other collider or act during the call. Tests run frames to
 * bring about an overlap, a resize, a disable or a destroy, then compare the log. Squeezed reduces
 * the log to one receiver and folds its repeated stays, so those comparisons do not depend on how
 * many steps an overlap lasted.
 */
#include <gtest/gtest.h>

#include "PhysicsFixture.h"

using namespace engine;

namespace {

/// The events of one spy, without the repeated stays: "Enter:x", "Stay:x" (once per run), "Exit:x".
std::vector<std::string> Squeezed(const CallLog& log, const std::string& who) {
  std::vector<std::string> out;
  for (const std::string& line : log.lines) {
    // The colon is part of the prefix, so asking for "unit" does not pick up lines of "unit0".
    if (line.rfind(who + ":", 0) != 0) continue;
    std::string event = line.substr(who.size() + 1);
    // Only a stay equal to the event just before it is dropped: Enter, Stay, Stay, Exit becomes
    // Enter, Stay, Exit. A doubled Enter or Exit is kept, so a test sees it, and stays that
    // alternate between two others are kept too.
    if (!out.empty() && out.back() == event && event.rfind("Stay:", 0) == 0) continue;
    out.push_back(event);
  }
  return out;
}

using Lines = std::vector<std::string>;

}  // namespace

TEST(Triggers, AUnitWalkingThroughATriggerEntersStaysAndExitsOnBothSides) {
  CallLog log;
  PhysicsFixture f;
  SceneObject& zone = f.Box("zone", {0, 0, 1}, {2, 2, 0.5f}, Layers::Default, true);
  SceneObject& unit = f.Unit("unit", {0, 0, 0}, Layers::Allied, false);
  // At 1 unit/s the unit covers 2.5 units in the time simulated. The zone ends at z = 1.25, so the
  // unit walks right through and out.
  unit.AddComponent<Walker>().velocity = {0, 0, 1};
  TriggerSpy& zoneSpy = f.Spy(zone, log);
  f.Spy(unit, log);
  Rigidbody* seenBody = nullptr;
  std::string seenTag;
  zoneSpy.onEvent = [&](TriggerSpy&, const char* event, Collider& other) {
    if (std::string(event) != "Enter") return;
    seenBody = other.attachedRigidbody();
    seenTag = other.gameObject().tag();
  };
  f.Simulate(2.5f);
  EXPECT_EQ(Squeezed(log, "zone"), (Lines{"Enter:unit", "Stay:unit", "Exit:unit"}));
  EXPECT_EQ(Squeezed(log, "unit"), (Lines{"Enter:zone", "Stay:zone", "Exit:zone"}));
  // Inside for the 0.8 units where capsule and box overlap, at 0.02 units a step.
  const int stays = log.Count("zone:Stay:unit");
  // The 0.8 units are the zone's depth of 0.5 plus 0.3 for the capsule. At 0.02 a step that is
  // about 40 steps, and the range allows for the enter step and for contact at the edges.
  EXPECT_GE(stays, 36);
  EXPECT_LE(stays, 41);
  EXPECT_EQ(seenBody, unit.GetComponent<Rigidbody>());
  EXPECT_EQ(seenTag, "Allied");
}

TEST(Triggers, AUnitDestroyedInsideSendsItsExitWhileItStillExists) {
  CallLog log;
  PhysicsFixture f;
  SceneObject& zone = f.Box("zone", {0, 0, 0}, {2, 2, 2}, Layers::Default, true);
  SceneObject& unit = f.Unit("unit", {0, 0, 0}, Layers::Allied, false);
  TriggerSpy& spy = f.Spy(zone, log);
  f.Spy(unit, log);
  std::string exitSaw;
  spy.onEvent = [&](TriggerSpy&, const char* event, Collider& other) {
    if (std::string(event) != "Exit") return;
    // Everything about the leaving collider is still there to read.
    exitSaw = other.gameObject().name() + "/" + other.gameObject().tag() + "/" +
              (other.attachedRigidbody() ? "body" : "none");
  };
  f.Frames(3);
  // Tested after the frame to prove that the object is really gone, although its exit event could
  // still read it.
  Ref<SceneObject> ref(unit);
  f.scene.Destroy(unit);
  f.Frames(1);
  EXPECT_FALSE(ref);
  EXPECT_EQ(exitSaw, "unit/Allied/body");
  // More frames after the destroy would show a second exit or a late stay.
  f.Frames(5);
  EXPECT_EQ(Squeezed(log, "zone"), (Lines{"Enter:unit", "Stay:unit", "Exit:unit"}));
  EXPECT_EQ(Squeezed(log, "unit"), (Lines{"Enter:zone", "Stay:zone"})) << "a dying object hears nothing more";
}

TEST(Triggers, AColliderLeavingTheWorldSendsItsExitsAtOnceAndEntersAgainWhenBack) {
  struct Case {
    const char* name;
    bool toggleZone;  // act on the trigger rather than on the unit
    bool wholeObject;  // deactivate the object rather than disable the collider
  };
  const Case cases[] = {
      {"unit deactivated", false, true},
      {"unit's collider disabled", false, false},
      {"zone deactivated", true, true},
      {"zone's collider disabled", true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CallLog log;
    PhysicsFixture f;
    SceneObject& zone = f.Box("zone", {0, 0, 0}, {2, 2, 2}, Layers::Default, true);
    SceneObject& unit = f.Unit("unit", {0, 0, 0}, Layers::Allied, false);
    TriggerSpy& zoneSpy = f.Spy(zone, log);
    f.Spy(unit, log);
    Rigidbody* exitBody = nullptr;
    zoneSpy.onEvent = [&](TriggerSpy&, const char* event, Collider& other) {
      if (std::string(event) == "Exit") exitBody = other.attachedRigidbody();
    };
    SceneObject& target = c.toggleZone ? zone : unit;
    Collider& collider = *target.GetComponent<Collider>();
    const std::string other = c.toggleZone ? "unit" : "zone";
    // Both ways of leaving go through this one switch, so the four cases share the same checks.
    auto setOn = [&](bool on) { c.wholeObject ? target.SetActive(on) : collider.SetEnabled(on); };
    f.Frames(3);
    // The enter and the first stays are dropped, so the log below holds only what switching off
    // sends.
    log.lines.clear();
    setOn(false);
    // Read before another frame runs: the exit comes from within the switching call. The side that
    // was switched off hears nothing.
    EXPECT_EQ(log.lines, (Lines{other + ":Exit:" + target.name()})) << "at once, to the other side only";
    // exitBody is filled by the zone's spy, which hears an exit only when the unit is the side
    // that leaves.
    if (!c.toggleZone) {
      EXPECT_EQ(exitBody, unit.GetComponent<Rigidbody>()) << "the leaving collider still tells whose it was";
    }
    f.Frames(5);
    EXPECT_EQ(log.lines.size(), 1u) << "nothing while it is away";
    setOn(true);
    // Cleared after switching on, so the enter has to come from the frames that follow.
    log.lines.clear();
    f.Frames(2);
    EXPECT_EQ(Squeezed(log, "zone"), (Lines{"Enter:unit", "Stay:unit"}));
  }
}

TEST(Triggers, AKillZoneSwitchedOnAndOffAndResizedAtRunTime) {
  // A demolition man's kill zone: a trigger sphere on its own body, off until it blows.
  CallLog log;
  PhysicsFixture f;
  SceneObject& bomber = f.Unit("bomber", {0, 0, 0}, Layers::Enemies, false);
  auto& zone = bomber.AddComponent<SphereCollider>();
  zone.SetIsTrigger(true);
  zone.SetRadius(0.3f);
  zone.SetEnabled(false);
  // Only the bomber has a spy, so the log shows the bomber's side alone, and full comparisons of
  // it are possible.
  f.Spy(bomber, log);
  SceneObject& near = f.Unit("near", {0.5f, 0, 0}, Layers::Allied, false);
  f.Unit("far", {1.5f, 0, 0}, Layers::Allied, false);
  f.Frames(3);
  EXPECT_TRUE(log.lines.empty()) << "switched off, and its own capsule never counts";
  zone.SetEnabled(true);
  f.Frames(1);
  EXPECT_TRUE(log.lines.empty()) << "0.3 does not reach a unit 0.5 away";
  // 0.6 reaches past the near unit at 0.5 but stays well short of the far one at 1.5. The radius
  // of 2 set later takes in both.
  zone.SetRadius(0.6f);
  f.Frames(1);
  EXPECT_EQ(log.lines, (Lines{"bomber:Enter:near"}));
  zone.SetRadius(2.0f);
  log.lines.clear();
  f.Frames(1);
  // The exact list also fixes the order within one frame: the new overlap comes before the one
  // that continues.
  EXPECT_EQ(log.lines, (Lines{"bomber:Enter:far", "bomber:Stay:near"}));
  log.lines.clear();
  zone.SetEnabled(false);
  f.Frames(2);
  EXPECT_TRUE(log.lines.empty()) << "the bomber's own side gets no exits";
  EXPECT_NE(near.GetComponent<Rigidbody>(), nullptr);
}

TEST(Triggers, PairsReportOnlyWhenOneSideHasARigidBody) {
  CallLog log;
  PhysicsFixture f;
  SceneObject& zone = f.Box("zone", {0, 0, 0}, {2, 2, 2}, Layers::Default, true);
  f.Spy(zone, log);
  // The wall overlaps the zone for the whole test and never gets a body, so it must be missing
  // from the final log as well.
  f.Box("wall", {0, 0, 0}, {1, 1, 1});
  SceneObject& pad = f.Box("pad", {0.5f, 0, 0}, {1, 1, 1});
  f.Frames(3);
  EXPECT_TRUE(log.lines.empty()) << "two static colliders";
  // A kinematic body is enough to make the pair count, even when it is added to a collider already
  // inside.
  pad.AddComponent<Rigidbody>().SetIsKinematic(true);
  f.Frames(2);
  EXPECT_EQ(Squeezed(log, "zone"), (Lines{"Enter:pad", "Stay:pad"}));
}

TEST(Triggers, EventsReachTheRigidBodysObjectForAChildColliderAndGameCodeMayDestroyInside) {
  // A unit whose sensor is a child trigger; the zone destroys whatever enters, as a hit wall does.
  CallLog log;
  PhysicsFixture f;
  SceneObject& zone = f.Box("zone", {0, 0, 1}, {2, 2, 0.2f}, Layers::Default, true);
  TriggerSpy& zoneSpy = f.Spy(zone, log);
  zoneSpy.onEvent = [](TriggerSpy& self, const char* event, Collider& other) {
    // The destroy is asked for while events are being delivered. It goes through the attached
    // body, so it names the unit itself whichever of its colliders came in.
    if (std::string(event) == "Enter") self.scene().Destroy(other.attachedRigidbody()->gameObject());
  };
  for (int i = 0; i < 3; ++i) {
    SceneObject& unit = f.Unit("unit" + std::to_string(i), {float(i) * 0.4f - 0.4f, 0, 0}, Layers::Allied, false);
    // All three units start at z = 0 with the same speed, so they reach the zone in the same step
    // and the handler has to cope with several destroys in it.
    unit.AddComponent<Walker>().velocity = {0, 0, 1};
    f.Spy(unit, log);
    SceneObject& sensor = f.Box("sensor" + std::to_string(i), {0, 0, 0}, {0.1f, 0.1f, 0.1f}, Layers::Allied, true);
    sensor.transform().SetParent(&unit.transform(), false);
  }
  f.Simulate(2.0f);
  for (int i = 0; i < 3; ++i) {
    const std::string unit = "unit" + std::to_string(i);
    EXPECT_EQ(log.Count(unit + ":Enter:zone"), 1) << "the sensor's event went to its body's object";
    EXPECT_EQ(log.Count("zone:Enter:" + unit), 1);
    EXPECT_EQ(log.Count("zone:Exit:" + unit), 1);
  }
  EXPECT_EQ(f.scene.Find("unit0"), nullptr);
}

TEST(Triggers, ABodyAsleepInsideATriggerStaysInside) {
  CallLog log;
  PhysicsFixture f;
  f.Ground();
  // The zone spans y from 0 to 1, so the crate begins inside it and stays inside while it settles
  // on the ground.
  SceneObject& zone = f.Box("zone", {0, 0.5f, 0}, {3, 1, 3}, Layers::Default, true);
  f.Spy(zone, log);
  SceneObject& crate = f.Box("crate", {0, 0.5f, 0}, {0.5f, 0.5f, 0.5f});
  auto& rb = crate.AddComponent<Rigidbody>();
  f.Simulate(5.0f);
  // The checks below depend on this: if the crate were still awake, they would say nothing about
  // sleeping bodies.
  EXPECT_TRUE(rb.IsSleeping());
  EXPECT_EQ(Squeezed(log, "zone"), (Lines{"Enter:crate", "Stay:crate"}));
  EXPECT_EQ(log.lines.back(), "zone:Stay:crate") << "still reported every step while asleep";
}
