// The physics world looks only at bodies whose fields were written since the last step: these
// check that every kind of writer still reaches Bullet at the next step.
#include <functional>
#include <optional>

#include <gtest/gtest.h>

#include "PhysicsFixture.h"
#include "engine/devtools/FieldEdit.h"

using namespace engine;

namespace {

struct NoLoadContext : FieldLoadContext {
  SceneObject* FindInside(std::string_view) override { return nullptr; }
  SceneObject* FindTemplate(std::string_view, std::string&) override { return nullptr; }
  std::shared_ptr<const void> LoadAsset(std::string_view, std::string_view, std::string&) override { return nullptr; }
};

/// Sets `field` of `c` to `value` the way one kind of writer does; `setter` is what game code calls.
using Writer = std::function<void(Component& c, const char* field, const Json& value, const std::function<void()>& setter)>;

const std::pair<const char*, Writer> kWriters[] = {
    {"game code, through the setter", [](Component&, const char*, const Json&, const std::function<void()>& setter) { setter(); }},
    {"the inspector",
     [](Component& c, const char* field, const Json& value, const std::function<void()>&) {
       std::string error;
       ASSERT_TRUE(SetFieldJson(c, *c.Type().FindField(field), value, error)) << error;
     }},
    {"data, then OnValidate",
     [](Component& c, const char* field, const Json& value, const std::function<void()>&) {
       NoLoadContext ctx;
       std::string error;
       ASSERT_TRUE(c.Type().FindField(field)->load(static_cast<Object*>(&c), value, ctx, error)) << error;
       c.OnValidate();
     }},
};

/// How far along +z from the origin a ray strikes something, as of the last step.
std::optional<float> HitDistance(PhysicsFixture& f) {
  auto hit = f.physics().Raycast({0, 0, 0}, {0, 0, 1}, 20.0f);
  if (!hit) return std::nullopt;
  return hit->distance;
}

/// A unit cube whose near face is 2.5 ahead of the origin; with `body`, a floating rigid body.
SceneObject& Cube(PhysicsFixture& f, bool body) {
  SceneObject& o = f.Box("cube", {0, 0, 3}, {1, 1, 1});
  if (body) o.AddComponent<Rigidbody>().SetUseGravity(false);
  return o;
}

}  // namespace

TEST(FieldChange, ColliderFieldsSetByEveryWriterReachTheWorldAtTheNextStep) {
  struct Case {
    const char* name;
    std::function<Component&(PhysicsFixture&)> build;  ///< returns the collider to change
    const char* field;
    Json value;
    std::function<void(Component&)> setter;
    std::optional<float> hit;  ///< the ray's distance afterwards
  };
  const auto cube = [](PhysicsFixture& f) -> Component& { return *Cube(f, false).GetComponent<BoxCollider>(); };
  const auto bodyCube = [](PhysicsFixture& f) -> Component& { return *Cube(f, true).GetComponent<BoxCollider>(); };
  // A rigid body made of its own small box and a cube on a child object: one compound shape.
  const auto part = [](PhysicsFixture& f) -> Component& {
    SceneObject& root = f.Box("root", {0, 0, 6}, {0.2f, 0.2f, 0.2f});
    root.AddComponent<Rigidbody>().SetUseGravity(false);
    SceneObject& child = f.Box("part", {0, 0, 3}, {1, 1, 1});
    child.transform().SetParent(&root.transform());
    return *child.GetComponent<BoxCollider>();
  };
  const auto sphere = [](PhysicsFixture& f) -> Component& {
    SceneObject& o = f.scene.CreateObject("ball");
    o.transform().SetPosition({0, 0, 3});
    return o.AddComponent<SphereCollider>();
  };
  const auto capsule = [](PhysicsFixture& f) -> Component& {
    SceneObject& o = f.scene.CreateObject("capsule");
    o.transform().SetPosition({0, 0, 3});
    auto& c = o.AddComponent<CapsuleCollider>();
    c.SetDirection(2);  // lying along the ray: its tip is 2 ahead
    return c;
  };
  const Case cases[] = {
      {"static box resized", cube, "size", {3, 3, 3}, [](Component& c) { static_cast<BoxCollider&>(c).SetSize({3, 3, 3}); }, 1.5f},
      {"box of a rigid body resized", bodyCube, "size", {3, 3, 3},
       [](Component& c) { static_cast<BoxCollider&>(c).SetSize({3, 3, 3}); }, 1.5f},
      {"part of a compound resized", part, "size", {3, 3, 3},
       [](Component& c) { static_cast<BoxCollider&>(c).SetSize({3, 3, 3}); }, 1.5f},
      {"centre moved", cube, "center", {0, 0, -1}, [](Component& c) { static_cast<Collider&>(c).SetCenter({0, 0, -1}); }, 1.5f},
      {"made a trigger", cube, "isTrigger", true, [](Component& c) { static_cast<Collider&>(c).SetIsTrigger(true); }, std::nullopt},
      {"rigid body's box made a trigger", bodyCube, "isTrigger", true,
       [](Component& c) { static_cast<Collider&>(c).SetIsTrigger(true); }, std::nullopt},
      {"sphere grown", sphere, "radius", 1.5, [](Component& c) { static_cast<SphereCollider&>(c).SetRadius(1.5f); }, 1.5f},
      {"capsule lengthened", capsule, "height", 4, [](Component& c) { static_cast<CapsuleCollider&>(c).SetHeight(4); }, 1.0f},
      {"capsule turned", capsule, "direction", 1, [](Component& c) { static_cast<CapsuleCollider&>(c).SetDirection(1); }, 2.5f},
  };
  for (const auto& [writerName, write] : kWriters)
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(c.name) + " by " + writerName);
      PhysicsFixture f;
      Component& collider = c.build(f);
      f.Frames(2);
      ASSERT_TRUE(HitDistance(f).has_value());
      write(collider, c.field, c.value, [&] { c.setter(collider); });
      f.Frames(1);
      const auto hit = HitDistance(f);
      ASSERT_EQ(hit.has_value(), c.hit.has_value());
      if (hit) {
        EXPECT_NEAR(*hit, *c.hit, 5e-3f);  // a capsule's surface is found within Bullet's margin
      }
    }
}

TEST(FieldChange, RigidbodySettingsSetByEveryWriterHoldForAPushAtOnceAndForTheNextSteps) {
  struct Case {
    const char* name;
    const char* field;
    Json value;
    std::function<void(Rigidbody&)> setter;
    float pushedSpeed;  ///< after an impulse of 5 along z given right after the change
    bool accelerates;   ///< gravity still speeds its fall
  };
  const Case cases[] = {
      {"made kinematic", "isKinematic", true, [](Rigidbody& rb) { rb.SetIsKinematic(true); }, 0, false},
      {"gravity off", "useGravity", false, [](Rigidbody& rb) { rb.SetUseGravity(false); }, 5, false},
      {"position frozen", "constraints", "FreezeAll", [](Rigidbody& rb) { rb.SetConstraints(RigidbodyConstraints::FreezeAll); }, 0, false},
      {"heavier", "mass", 5, [](Rigidbody& rb) { rb.SetMass(5); }, 1, true},
  };
  for (const auto& [writerName, write] : kWriters)
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(c.name) + " by " + writerName);
      PhysicsFixture f;
      SceneObject& o = f.Box("crate", {0, 10, 0}, {1, 1, 1});
      auto& rb = o.AddComponent<Rigidbody>();
      f.Frames(5);
      write(rb, c.field, c.value, [&] { c.setter(rb); });
      rb.AddForce({0, 0, 5}, ForceMode::Impulse);
      f.Frames(1);
      EXPECT_NEAR(rb.velocity().z, c.pushedSpeed, 1e-4f);
      const float fall = rb.velocity().y;
      f.Frames(5);
      if (c.accelerates) EXPECT_LT(rb.velocity().y, fall - 0.5f);
      else EXPECT_NEAR(rb.velocity().y, fall, 1e-4f);
    }
}

TEST(FieldChange, AChangeUndoneWithinAFrameChangesNothingAndOneUndoneAfterAStepIsUndone) {
  PhysicsFixture f;
  auto& box = *Cube(f, false).GetComponent<BoxCollider>();
  SceneObject& crate = f.Box("crate", {5, 10, 0}, {1, 1, 1});
  auto& rb = crate.AddComponent<Rigidbody>();
  f.Frames(2);

  box.SetSize({3, 3, 3});
  box.SetSize({1, 1, 1});
  rb.SetIsKinematic(true);
  rb.SetIsKinematic(false);
  const float y = crate.transform().position().y;
  f.Frames(1);
  EXPECT_NEAR(*HitDistance(f), 2.5f, 1e-3f);
  EXPECT_LT(crate.transform().position().y, y) << "still falling";

  box.SetSize({3, 3, 3});
  rb.SetIsKinematic(true);
  f.Frames(1);
  EXPECT_NEAR(*HitDistance(f), 1.5f, 1e-3f);
  box.SetSize({1, 1, 1});
  rb.SetIsKinematic(false);
  const float held = crate.transform().position().y;
  f.Frames(3);
  EXPECT_NEAR(*HitDistance(f), 2.5f, 1e-3f);
  EXPECT_LT(crate.transform().position().y, held) << "released, it falls again";
}

TEST(FieldChange, CollidersDisabledResizedAndEnabledAgainAreSeenAsTheyAre) {
  for (bool body : {false, true}) {
    SCOPED_TRACE(body ? "on a rigid body" : "static");
    PhysicsFixture f;
    auto& box = *Cube(f, body).GetComponent<BoxCollider>();
    f.Frames(2);
    box.SetEnabled(false);
    f.Frames(1);
    EXPECT_FALSE(HitDistance(f).has_value());
    box.SetSize({3, 3, 3});  // while it is out of the world
    f.Frames(1);
    EXPECT_FALSE(HitDistance(f).has_value());
    box.SetEnabled(true);
    f.Frames(1);
    ASSERT_TRUE(HitDistance(f).has_value());
    EXPECT_NEAR(*HitDistance(f), 1.5f, 1e-3f);
    box.SetSize({1, 1, 1});  // and once back in, a change is seen again
    f.Frames(1);
    EXPECT_NEAR(*HitDistance(f), 2.5f, 1e-3f);
  }
}

TEST(FieldChange, ALayerChangedOnAnObjectThatDoesNotMoveIsSeenAtTheNextStep) {
  PhysicsFixture f;
  SceneObject& cube = Cube(f, false);
  SceneObject& crate = Cube(f, true);
  crate.transform().SetPosition({0, 0, 6});
  f.Frames(2);
  const LayerMask enemies{1u << Layers::Enemies};
  EXPECT_FALSE(f.physics().Raycast({0, 0, 0}, {0, 0, 1}, 20.0f, enemies).has_value());
  crate.SetLayer(Layers::Enemies);
  f.Frames(1);
  auto hit = f.physics().Raycast({0, 0, 0}, {0, 0, 1}, 20.0f, enemies);
  ASSERT_TRUE(hit.has_value());
  EXPECT_NEAR(hit->distance, 5.5f, 1e-3f);
  cube.SetLayer(Layers::Enemies);
  f.Frames(1);
  hit = f.physics().Raycast({0, 0, 0}, {0, 0, 1}, 20.0f, enemies);
  ASSERT_TRUE(hit.has_value());
  EXPECT_NEAR(hit->distance, 2.5f, 1e-3f);
}

TEST(FieldChange, ABodyMovedByItsTransformEveryStepStaysAwakeAndSleepsOnceLeftAlone) {
  // Moving a body wakes it and restarts its count toward sleep; a unit walking slowly must never
  // doze off mid-walk.
  PhysicsFixture f;
  f.Ground();
  SceneObject& unit = f.Unit("unit", {0, 0.35f, 0});
  auto& walker = unit.AddComponent<Walker>();
  walker.velocity = {0, 0, 0.02f};
  auto& rb = *unit.GetComponent<Rigidbody>();
  int asleep = 0;
  for (int frame = 0; frame < 250; ++frame) {  // five seconds: more than twice the time a body takes to sleep
    f.Frames(1);
    asleep += rb.IsSleeping();
  }
  EXPECT_EQ(asleep, 0);
  walker.velocity = {0, 0, 0};
  walker.SetEnabled(false);
  f.Simulate(4.0f);
  EXPECT_TRUE(rb.IsSleeping());
}
