/*
 * Tests the physics world's ray queries: the closest hit, all hits, the quick looks that rule rays
 * out, and the tag test. Small hand-placed scenes pin distances, masks and step timing, while
 * seeded random crowds compare each fast query with a plainer one that serves as the reference.
 * Queries answer for the world of the last step, so a scene is built, stepped with Frames and only
 * then cast into, though removed or disabled colliders vanish at once. The helpers between the
 * tests build the larger scenes and run the comparisons.
 */
#include <gtest/gtest.h>

#include <map>

#include "PhysicsFixture.h"

using namespace engine;

namespace {

/// Places a collider of the given kind whose near surface, seen from the origin along +z, is at `distance`.
SceneObject& Target(PhysicsFixture& f, const std::string& kind, float distance, float scale = 1.0f) {
  SceneObject& o = f.scene.CreateObject(kind);
  o.transform().SetLocalScale(Vec3(scale));
  if (kind == "box") {
    o.AddComponent<BoxCollider>().SetSize({1, 1, 1});
    // The centre lies half the scaled depth behind the surface: a box at 2.5 scaled by 3 is
    // centred at 2.5 + 1.5 = 4.
    o.transform().SetPosition({0, 0, distance + 0.5f * scale});
  } else if (kind == "sphere") {
    o.AddComponent<SphereCollider>().SetRadius(0.5f);
    o.transform().SetPosition({0, 0, distance + 0.5f * scale});
  } else {
    auto& c = o.AddComponent<CapsuleCollider>();
    c.SetRadius(0.15f);
    c.SetHeight(0.7f);
    // The capsule stands upright, so a ray along z meets its side and only the radius counts: at
    // 2.5 scaled by 2 the centre is at 2.5 + 0.3 = 2.8.
    o.transform().SetPosition({0, 0, distance + 0.15f * scale});
  }
  return o;
}

}  // namespace

TEST(Raycast, SeesWhatLiesWithinItsLengthAndNothingBeyond) {
  // A unit's fortress ray: 2.5 long. A surface at 2.5 is seen, one at 2.6 is not.
  struct Case {
    const char* kind;
    float distance, scale;
    bool hit;
  };
  // The rows at exactly 2.5 pin the ray's end as inclusive, and the scaled rows show that the
  // transform's scale reaches the shape.
  const Case cases[] = {
      {"box", 2.4f, 1, true},     {"box", 2.5f, 1, true},     {"box", 2.6f, 1, false},
      {"sphere", 2.4f, 1, true},  {"sphere", 2.5f, 1, true},  {"sphere", 2.6f, 1, false},
      {"capsule", 2.4f, 1, true}, {"capsule", 2.5f, 1, true}, {"capsule", 2.6f, 1, false},
      {"box", 2.5f, 3, true},     {"capsule", 2.5f, 2, true}, {"sphere", 2.6f, 2, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.kind) + " at " + std::to_string(c.distance) + " scaled " + std::to_string(c.scale));
    PhysicsFixture f;
    SceneObject& target = Target(f, c.kind, c.distance, c.scale);
    // The target joins the physics world at a step; without this frame even the near rows would
    // miss.
    f.Frames(1);
    auto hit = f.physics().Raycast({0, 0, 0}, {0, 0, 1}, 2.5f);
    ASSERT_EQ(hit.has_value(), c.hit);
    // Expected misses end here, since the checks below read the hit.
    if (!hit) continue;
    EXPECT_EQ(hit->gameObject, &target);
    EXPECT_NEAR(hit->distance, c.distance, 1e-3f);
    EXPECT_NEAR(hit->point.z, c.distance, 1e-3f);
    // The normal points out of the surface, back towards the origin, so it runs against the ray.
    EXPECT_NEAR(hit->normal.z, -1.0f, 1e-3f);
  }
}

TEST(Raycast, ALayerMaskSeesOnlyItsLayers) {
  PhysicsFixture f;
  f.Box("default", {0, 0, 1}, {1, 1, 0.2f}, Layers::Default);
  f.Box("enemy", {0, 0, 2}, {1, 1, 0.2f}, Layers::Enemies);
  f.Box("giant", {0, 0, 3}, {1, 1, 0.2f}, Layers::EnemyGiant);
  f.Box("road", {0, 0, 4}, {1, 1, 0.2f}, Layers::Water);
  // Created last but nearest to the origin, so it hides the others from any mask that includes its
  // layer.
  f.Box("ignored", {0, 0, 0.5f}, {1, 1, 0.2f}, Layers::IgnoreRaycast);
  f.Frames(1);
  struct Case {
    LayerMask mask;
    const char* nearest;  // nullptr: nothing
  };
  // The first two rows differ only by the ignored layer: the default mask looks through that box
  // to the one behind it, while All() stops at it. An empty mask sees nothing.
  const Case cases[] = {
      {PhysicsWorld::DefaultRaycastLayers(), "default"},
      {LayerMask::All(), "ignored"},
      {LayerMask::Of({Layers::Enemies}), "enemy"},
      {LayerMask::Of({Layers::Enemies, Layers::EnemyGiant}), "enemy"},
      {LayerMask::Of({Layers::EnemyGiant}), "giant"},
      {LayerMask::Of({Layers::Water}), "road"},
      {LayerMask::Of({Layers::Allied, Layers::AlliedGiant}), nullptr},
      {LayerMask{}, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.nearest ? c.nearest : "nothing");
    auto hit = f.physics().Raycast({0, 0, 0}, {0, 0, 1}, 10, c.mask);
    ASSERT_EQ(hit.has_value(), c.nearest != nullptr);
    if (hit) {
      EXPECT_EQ(hit->gameObject->name(), c.nearest);
    }
  }
  std::vector<RaycastHit> all;
  // The returned count and the filled list must agree, and the list runs from near to far: the
  // enemy's face at 1.9, then the road's at 3.9.
  EXPECT_EQ(f.physics().RaycastAll({0, 0, 0}, {0, 0, 1}, 10, LayerMask::Of({Layers::Enemies, Layers::Water}), all), 2);
  ASSERT_EQ(all.size(), 2u);
  EXPECT_EQ(all[0].gameObject->name(), "enemy");
  EXPECT_EQ(all[1].gameObject->name(), "road");
}

TEST(Raycast, TriggersAndShapesTheRayStartsInAreNotHit) {
  PhysicsFixture f;
  // This box spans z from -0.5 to 0.5, so the rays below, which begin at z = 0.1, start inside it.
  f.Box("start", {0, 0, 0}, {1, 1, 1});
  f.Box("zone", {0, 0, 1}, {1, 1, 0.2f}, Layers::Default, true);
  SceneObject& wall = f.Box("wall", {0, 0, 2}, {1, 1, 0.2f});
  // At distance 0 the capsule's centre is at z = 0.15 and it covers 0 to 0.3 along the ray, so it
  // holds the start at 0.1 as well.
  Target(f, "capsule", 0.0f);  // holds the origin too
  f.Frames(1);
  // The direction has length 3 on purpose: distances are in world units, not multiples of the
  // direction. The wall's face at 1.9 less the start at 0.1 gives 1.8, where an unscaled answer
  // would be 0.6.
  auto hit = f.physics().Raycast({0, 0, 0.1f}, {0, 0, 3}, 5);
  ASSERT_TRUE(hit);
  EXPECT_EQ(hit->gameObject, &wall);
  EXPECT_NEAR(hit->distance, 1.8f, 1e-3f);
  std::vector<RaycastHit> all;
  // With all layers allowed, the wall is still the one hit, so the zone is passed over for being a
  // trigger and not because of its layer.
  EXPECT_EQ(f.physics().RaycastAll({0, 0, 0.1f}, {0, 0, 1}, 5, LayerMask::All(), all), 1);
}

TEST(Raycast, SeesTheWorldAsOfTheLastStep) {
  PhysicsFixture f;
  SceneObject& target = Target(f, "box", 1.0f);
  EXPECT_FALSE(f.physics().Raycast({0, 0, 0}, {0, 0, 1}, 5)) << "made this frame: in the world from the next step";
  f.Frames(1);
  EXPECT_TRUE(f.physics().Raycast({0, 0, 0}, {0, 0, 1}, 5));
  target.transform().SetPosition({5, 0, 1.5f});
  EXPECT_TRUE(f.physics().Raycast({0, 0, 0}, {0, 0, 1}, 5)) << "moved, but not yet stepped";
  f.Frames(1);
  // The box now spans x from 4.5 to 5.5, so a ray along x = 0 goes by it.
  EXPECT_FALSE(f.physics().Raycast({0, 0, 0}, {0, 0, 1}, 5));
  target.GetComponent<BoxCollider>()->SetEnabled(false);
  // This ray runs through the box's new place, so the miss comes from disabling the collider, with
  // no step in between.
  EXPECT_FALSE(f.physics().Raycast({5, 0, 0}, {0, 0, 1}, 5)) << "a disabled collider leaves at once";
  EXPECT_FALSE(f.physics().Raycast({0, 0, 0}, {0, 0, 0}, 5)) << "no direction, no hit";
}

TEST(Raycast, KeepsUpWithBodiesThatMoveJoinLeaveAndChangeLayer) {
  PhysicsFixture f;
  const LayerMask enemies = LayerMask::Of({Layers::Enemies});
  // Gravity is off because there is no ground: two seconds of falling would take the unit about 20
  // down, past the end of the rays at y = -5.
  SceneObject& walker = f.Unit("walker", {0, 0, 2}, Layers::Enemies, false);
  walker.AddComponent<Walker>().velocity = {0, 0, 2};
  f.Frames(1);
  // Casts from y = 5 straight down to y = -5 at the given z, so it strikes only if an enemy stands
  // at that spot.
  auto down = [&](float z) { return f.physics().Raycast({0, 5, z}, {0, -1, 0}, 10, enemies); };
  ASSERT_TRUE(down(2.0f)) << "the layer's index is made on this first ray";
  f.Simulate(2.0f);  // four units further on, well out of where the index first had it
  EXPECT_FALSE(down(2.0f));
  // Asks where the transform says the walker is now, which shows that the index followed it and
  // did not merely lose it.
  ASSERT_TRUE(down(walker.transform().position().z));
  SceneObject& late = f.Unit("late", {3, 0, 0}, Layers::Enemies, false);
  f.Frames(1);
  auto across = [&](const LayerMask& mask) { return f.physics().Raycast({3, 5, 0}, {0, -1, 0}, 10, mask); };
  ASSERT_TRUE(across(enemies));
  EXPECT_EQ(across(enemies)->gameObject, &late);
  // The new layer counts from the next step, after which the old mask must miss and the new one
  // must hit.
  late.SetLayer(Layers::EnemyGiant);
  f.Frames(1);
  EXPECT_FALSE(across(enemies));
  EXPECT_TRUE(across(LayerMask::Of({Layers::EnemyGiant})));
  f.scene.Destroy(late);
  f.Frames(1);
  // Uses every layer, so that a miss means the unit is gone and not just hidden by the mask.
  EXPECT_FALSE(across(LayerMask::All()));
}

TEST(Raycast, CollidersOfOneSizeShareAShapeYetResizeAlone) {
  PhysicsFixture f;
  SceneObject& a = f.scene.CreateObject("a");
  SceneObject& b = f.scene.CreateObject("b");
  a.transform().SetPosition({0, 0, 2});
  b.transform().SetPosition({5, 0, 2});
  // Neither sphere is given a radius, so both begin at the same default size.
  auto& sa = a.AddComponent<SphereCollider>();
  b.AddComponent<SphereCollider>();
  f.Frames(1);
  sa.SetRadius(1.0f);
  f.Frames(1);
  // Sphere a now has radius 1, which puts its surface at 2 - 1 = 1. Sphere b must keep its 0.5 and
  // answer 2 - 0.5 = 1.5; a change made to a shared shape would move both.
  EXPECT_NEAR(f.physics().Raycast({0, 0, 0}, {0, 0, 1}, 5)->distance, 1.0f, 1e-3f);
  EXPECT_NEAR(f.physics().Raycast({5, 0, 0}, {0, 0, 1}, 5)->distance, 1.5f, 1e-3f);
}

TEST(Raycast, IntoADenseCrowdItFindsTheNearestOfAllItCrosses) {
  // Walking units and boxes packed on one layer, some at the very same place; every ray's hit is
  // the nearest of all the hits along it.
  PhysicsFixture f;
  f.Ground();
  // The fixed seed gives the same crowd and the same rays on every run, so a failing ray number
  // can be found again.
  Random random(7);
  for (int i = 0; i < 300; ++i) {
    const Vec3 at{random.Range(-2.0f, 2.0f), 0.35f, random.Range(0.0f, 8.0f)};
    SceneObject& o = i % 3 == 0 ? f.Box("box", at, {0.42f, 0.9f, 0.34f}, Layers::Enemies)
                                : f.Unit("unit", at, Layers::Enemies, false);
    o.AddComponent<Walker>().velocity = {0, 0, -random.Range(0.5f, 1.5f)};
    if (i % 10 == 0) f.Unit("clone", at, Layers::Enemies, false);  // standing in its source
  }
  // Twenty steps are 0.4 s, in which the walkers head 0.2 to 0.6 towards -z, so the rays meet
  // bodies that have moved since they joined.
  f.Frames(20);
  std::vector<RaycastHit> all;
  int hits = 0;
  for (int i = 0; i < 400; ++i) {
    const Vec3 origin{random.Range(-2.5f, 2.5f), random.Range(0.1f, 0.8f), random.Range(-1.0f, 4.0f)};
    const Vec3 direction = glm::normalize(Vec3{random.Range(-0.3f, 0.3f), 0.0f, 1.0f});
    const LayerMask enemies{1u << Layers::Enemies};
    const auto hit = f.physics().Raycast(origin, direction, 3.0f, enemies);
    // The list is reused for each ray, so the emptiness check below relies on the call replacing
    // the old contents.
    f.physics().RaycastAll(origin, direction, 3.0f, enemies, all);
    ASSERT_EQ(hit.has_value(), !all.empty()) << "ray " << i;
    if (!hit) continue;
    ++hits;
    // Compares distances and not colliders, because overlapping bodies can tie for nearest.
    EXPECT_FLOAT_EQ(hit->distance, all.front().distance) << "ray " << i;
  }
  EXPECT_GT(hits, 300) << "the crowd is dense: most rays hit";
}

namespace {

/// A body on "Enemies" made of two small boxes side by side (its children 0 and 1), at `at`.
SceneObject& TwoPartBody(PhysicsFixture& f, const Vec3& at) {
  SceneObject& pair = f.scene.CreateObject("pair");
  pair.SetLayer(Layers::Enemies);
  pair.transform().SetPosition(at);
  // The parts cover x from -0.55 to -0.25 and from 0.25 to 0.55, which leaves a gap of 0.5 that a
  // ray can pass through.
  for (float x : {-0.4f, 0.4f}) {
    SceneObject& part = f.scene.CreateObject("part");
    part.SetLayer(Layers::Enemies);
    part.transform().SetParent(&pair.transform(), false);
    // Set after parenting, so the offset is measured from the pair and not from the scene's
    // origin.
    part.transform().SetLocalPosition({x, 0, 0});
    part.AddComponent<BoxCollider>().SetSize({0.3f, 0.3f, 0.3f});
  }
  // The pair has no Rigidbody yet. The mixed scene adds one to the parent, and the tag test leaves
  // it without.
  return pair;
}

/// A mixed scene: a ground slab, static and turned walls, triggers, a crowd of walking capsules,
/// turned boxes and spheres on several layers, a wide moving slab, a body of two parts and
/// bodies on "Ignore Raycast".
void BuildMixedScene(PhysicsFixture& f, Random& random) {
  f.Ground();
  // The order matters, because the loops pick by remainder: the walls use the first four entries,
  // the zones the first two and the crowd all five. No wall is therefore on IgnoreRaycast.
  const int layers[] = {Layers::Enemies, Layers::EnemyGiant, Layers::Allied, Layers::Default, Layers::IgnoreRaycast};
  for (int i = 0; i < 12; ++i) {
    SceneObject& wall = f.Box("wall", {random.Range(-8.0f, 8.0f), 0.5f, random.Range(-8.0f, 8.0f)},
                              {random.Range(0.2f, 3.0f), 1, random.Range(0.2f, 3.0f)}, layers[i % 4]);
    wall.transform().SetLocalEulerAngles({0, random.Range(0.0f, 90.0f), 0});
    // The zones share the enemy layers, so a query must leave them out for being triggers; the
    // mask alone would let them in.
    f.Box("zone", {random.Range(-8.0f, 8.0f), 0.5f, random.Range(-8.0f, 8.0f)}, {1.5f, 1, 1.5f}, layers[i % 2], true);
  }
  for (int i = 0; i < 360; ++i) {
    const Vec3 at{random.Range(-8.0f, 8.0f), 0.5f, random.Range(-8.0f, 8.0f)};
    const int layer = layers[i % 5];
    SceneObject* o;
    // Of the 360 bodies, 90 become turned boxes, 30 balls and 240 capsule units. An index that
    // fits both tests, such as 28, becomes a box because this test comes first.
    if (i % 4 == 0) {
      o = &f.Box("zombie", at, {0.42f, 0.95f, 0.34f}, layer);
      o->AddComponent<Rigidbody>().SetConstraints(RigidbodyConstraints::FreezeRotation);
      o->transform().SetLocalEulerAngles({0, random.Range(0.0f, 360.0f), 0});
    } else if (i % 9 == 1) {
      o = &f.scene.CreateObject("ball");
      o->SetLayer(layer);
      o->transform().SetPosition(at);
      o->AddComponent<SphereCollider>().SetRadius(random.Range(0.1f, 0.4f));
      o->AddComponent<Rigidbody>();
    } else {
      o = &f.Unit("unit", at, layer, true);
    }
    o->AddComponent<Walker>().velocity = {random.Range(-1.0f, 1.0f), 0, random.Range(-1.5f, 1.5f)};
  }
  SceneObject& slab = f.Box("slab", {0, 0.6f, 0}, {6, 0.3f, 1}, Layers::Enemies);
  // Kinematic, so the Walker carries the slab through the crowd and contacts do not push it off
  // course.
  slab.AddComponent<Rigidbody>().SetIsKinematic(true);
  slab.AddComponent<Walker>().velocity = {0, 0, 1};
  SceneObject& pair = TwoPartBody(f, {2, 0.5f, 2});
  pair.AddComponent<Rigidbody>().SetConstraints(RigidbodyConstraints::FreezeRotation);
}

/// Every collider ForEachRayTarget offers is one RayBounds gives a box for, with that box, and
/// none is left out.
template <size_t N>
void ExpectRayTargetsAsRayBoundsSays(PhysicsFixture& f, const LayerMask (&masks)[N]) {
  struct Bounds {
    Vec3 min, max;
  };
  for (const LayerMask& mask : masks) {
    // Keyed by the collider's address, so a second offer of the same collider fails to insert and
    // is reported.
    std::map<const Collider*, Bounds> offered;
    f.physics().ForEachRayTarget(mask, [&](const Collider& c, const Vec3& min, const Vec3& max) {
      EXPECT_TRUE(offered.emplace(&c, Bounds{min, max}).second) << "offered twice";
    });
    size_t expected = 0;
    // The reverse pass walks the scene's own colliders, which catches any that the offer left out.
    f.scene.ForEachObjectOfType<Collider>([&](Collider& c) {
      Bounds b;
      if (!f.physics().RayBounds(c, mask, b.min, b.max)) {
        EXPECT_EQ(offered.count(&c), 0u) << c.gameObject().name();
        // A refused collider must be absent from the offer. The return leaves only this callback,
        // and the walk goes on.
        return;
      }
      ++expected;
      auto it = offered.find(&c);
      // A failed ASSERT returns from the callback, so the end iterator is never read below.
      ASSERT_NE(it, offered.end()) << c.gameObject().name() << " left out";
      EXPECT_EQ(it->second.min, b.min);
      EXPECT_EQ(it->second.max, b.max);
    });
    // Equal counts show that nothing was offered beyond the colliders this walk found in the
    // scene.
    EXPECT_EQ(offered.size(), expected);
  }
}

/// Casts `count` random rays, from feelers a fifth of a metre long to rays across the whole
/// scene, on several masks, and expects the index's answer to be exactly the one testing every
/// body gives. Returns how many hit.
int ExpectSameAnswersAsEveryBody(PhysicsFixture& f, Random& random, int count) {
  const LayerMask masks[] = {LayerMask::Of({Layers::Enemies, Layers::EnemyGiant}), LayerMask::Of({Layers::Enemies}),
                             PhysicsWorld::DefaultRaycastLayers(), LayerMask::All(),
                             LayerMask::Of({Layers::Allied, Layers::IgnoreRaycast})};
  const float lengths[] = {0.2f, 0.3f, 1.0f, 2.5f, 30.0f};
  int hits = 0;
  std::vector<RaycastHit> all;
  for (int i = 0; i < count; ++i) {
    const Vec3 origin{random.Range(-9.0f, 9.0f), random.Range(0.05f, 1.2f), random.Range(-9.0f, 9.0f)};
    // The direction is left unnormalised, so both queries must take the reach from the length
    // alone.
    Vec3 direction{random.Range(-1.0f, 1.0f), random.Range(-0.3f, 0.3f), random.Range(-1.0f, 1.0f)};
    // Every seventeenth ray points straight down, to cover a direction with two components at
    // exactly zero.
    if (i % 17 == 0) direction = {0, -1, 0};
    const float length = lengths[i % 5];
    // The mask holds still while the five lengths go by, so each run of 25 rays covers every pair
    // once. Ray 7 takes length 1.0 (7 % 5 = 2) and the second mask (7 / 5 = 1).
    const LayerMask mask = masks[(i / 5) % 5];
    const auto got = f.physics().Raycast(origin, direction, length, mask);
    const auto want = f.physics().RaycastEveryBody(origin, direction, length, mask);
    SCOPED_TRACE("ray " + std::to_string(i) + " of length " + std::to_string(length));
    EXPECT_EQ(got.has_value(), want.has_value());
    // The looks are held to one side only: they may let through a ray that misses, but must not
    // refuse one that strikes.
    if (want) {
      EXPECT_TRUE(f.physics().RayMayStrikeNear(origin, length, mask)) << "ruled out a ray that strikes";
      // A fan of one ray answers in bit 0, so a ray that may strike gives exactly 1.
      EXPECT_EQ(f.physics().RaysMayStrike(origin, &direction, &length, 1, mask), 1u) << "ruled out a ray that strikes";
    }
    if (!got || !want) continue;
    ++hits;
    // Exact equality is meant here and below: the index may skip bodies, but it must pick the same
    // collider, ties included, and give the same numbers to the last bit.
    EXPECT_EQ(got->collider, want->collider);
    EXPECT_EQ(got->distance, want->distance);
    EXPECT_EQ(got->point, want->point);
    EXPECT_EQ(got->normal, want->normal);
    f.physics().RaycastAll(origin, direction, length, mask, all);
    EXPECT_FALSE(all.empty());
    if (!all.empty()) {
      EXPECT_EQ(all.front().distance, want->distance);
    }
  }
  // The same five masks then check the list of ray targets against the world as it stands now.
  ExpectRayTargetsAsRayBoundsSays(f, masks);
  return hits;
}

}  // namespace

TEST(Raycast, GivesTheAnswerOfTestingEveryBodyThroughCrowdsWallsTriggersAndLayers) {
  PhysicsFixture f;
  Random random(11);
  BuildMixedScene(f, random);
  for (int round = 0; round < 3; ++round) {
    f.Frames(15);  // the crowd walks and jostles between the rounds
    // Asks for more than 200 hits out of 1500, because two queries that both miss would agree
    // without proving anything.
    EXPECT_GT(ExpectSameAnswersAsEveryBody(f, random, 1500), 200) << "round " << round;
  }
}

TEST(Raycast, GivesTheSameAnswersWhileBodiesJoinLeaveAndChangeBetweenSteps) {
  PhysicsFixture f;
  Random random(23);
  BuildMixedScene(f, random);
  f.Frames(5);
  ExpectSameAnswersAsEveryBody(f, random, 200);
  // Between two steps: units leave (at once), others are switched to kinematic (they leave
  // Bullet's world and join it again), and new ones wait for the next step.
  std::vector<SceneObject*> units;
  // Gathered first and changed afterwards, so that the scene is not altered while it is being
  // walked.
  f.scene.ForEachObjectOfType<CapsuleCollider>([&](CapsuleCollider& c) { units.push_back(&c.gameObject()); });
  for (size_t i = 0; i < units.size(); ++i) {
    if (i % 3 == 0) f.scene.Destroy(*units[i]);
    else if (i % 3 == 1) units[i]->GetComponent<CapsuleCollider>()->SetEnabled(false);
  }
  // No frame has run since the units left, so the index has to drop them without the help of a
  // step.
  ExpectSameAnswersAsEveryBody(f, random, 200);
  int switched = 0;
  f.scene.ForEachObjectOfType<Rigidbody>([&](Rigidbody& rb) {
    // The counter moves only for bodies with a box, and the postfix test lets the values 0 to 60
    // through, so up to 61 bodies are switched.
    if (!rb.GetComponent<BoxCollider>() || switched++ > 60) return;
    rb.SetIsKinematic(true);
    rb.SetVelocity({0, 0, 0});  // the change applies now
  });
  ExpectSameAnswersAsEveryBody(f, random, 200);
  for (int i = 0; i < 40; ++i) f.Unit("late", {random.Range(-8.0f, 8.0f), 0.5f, random.Range(-8.0f, 8.0f)}, Layers::Enemies);
  // Starts at 1 and steps by 3 to reach just the units disabled above. Those at 0, 3, 6 and so on
  // were destroyed, and their pointers must not be used.
  for (size_t i = 1; i < units.size(); i += 3) units[i]->GetComponent<CapsuleCollider>()->SetEnabled(true);
  ExpectSameAnswersAsEveryBody(f, random, 200);
  f.Frames(1);
  EXPECT_GT(ExpectSameAnswersAsEveryBody(f, random, 400), 40);
  // Every body leaves and joins again when the contact table changes.
  f.physics().SetLayerMatrix(LayerMatrix::Game());
  // Compared before any step, so the index must already be right for bodies that have only just
  // joined again.
  ExpectSameAnswersAsEveryBody(f, random, 200);
  f.Frames(3);
  ExpectSameAnswersAsEveryBody(f, random, 400);
}

namespace {
/// A sparse crowd on the feelers' layers, others on a layer they do not see, a trigger, a wall
/// too long for the grid, and one body flung far away.
void BuildSparseCrowd(PhysicsFixture& f, Random& random) {
  // 300 boxes over 8 by 60 units is about one to every 1.6 square units, sparse enough to leave
  // open spots between them.
  for (int i = 0; i < 300; ++i) {
    const Vec3 at{random.Range(-4.0f, 4.0f), random.Range(0.0f, 0.5f), random.Range(0.0f, 60.0f)};
    // Every fifth box is an EnemyGiant, and of the rest every seventh is on Default, which the
    // feelers do not see. Box 35 fits both and becomes an EnemyGiant, as that test comes first.
    f.Box("zombie", at, {0.42f, 0.95f, 0.34f},
          i % 5 == 0 ? Layers::EnemyGiant : i % 7 == 0 ? Layers::Default : Layers::Enemies);
  }
  f.Box("fortress", {0, 0, 30}, {3, 2, 3}, Layers::Enemies);
  f.Box("wall", {6, 0, 30}, {0.3f, 1, 20}, Layers::Enemies);
  f.Box("zone", {-6, 0, 30}, {2, 2, 2}, Layers::Enemies, true);
  f.Box("flung", {20000, 0, -15000}, {0.42f, 0.95f, 0.34f}, Layers::Enemies);
  // Steps once here, so that callers can cast as soon as the scene is built.
  f.Frames(1);
}
}  // namespace

TEST(Raycast, ANearbyLookRulesOutOnlySpotsFromWhichNoShortRayStrikes) {
  // Short rays from everywhere around a sparse crowd.
  PhysicsFixture f;
  Random random(7);
  const LayerMask feelers = LayerMask::Of({Layers::Enemies, Layers::EnemyGiant});
  BuildSparseCrowd(f, random);
  int strikes = 0, allowed = 0;
  const int cases = 20000;
  for (int i = 0; i < cases; ++i) {
    const Vec3 from{random.Range(-7.0f, 7.0f), random.Range(-0.2f, 1.0f), random.Range(-1.0f, 61.0f)};
    const Vec3 direction{random.Range(-1.0f, 1.0f), random.Range(-0.2f, 0.2f), random.Range(-1.0f, 1.0f)};
    const float reach = random.Range(0.05f, 0.6f);
    const bool strikes1 = f.physics().Raycast(from, direction, reach, feelers).has_value();
    // This look is given no direction, so it has to answer for a ray of this reach pointing any
    // way from the spot.
    const bool allows = f.physics().RayMayStrikeNear(from, reach, feelers);
    strikes += strikes1;
    allowed += allows;
    if (strikes1) {
      // Only a strike demands a yes. A yes without a strike is fine, since another direction from
      // the same spot might hit.
      ASSERT_TRUE(allows) << "ruled out a ray that strikes, from " << from.x << ", " << from.y << ", " << from.z;
    }
  }
  EXPECT_GT(strikes, 200) << "the crowd is dense enough to be struck often";
  // A look that let everything through would pass the loop above; this bound is what makes it
  // useful.
  EXPECT_LT(allowed, cases / 2) << "most spots in the open are ruled out";
  struct Case {
    Vec3 from;
    float reach;
    bool allowed;
  };
  // Spots with known answers. The wall spans z = 20 to 40, so 39.7 is in its last stretch. The far
  // body's near face is at about z = -15000.17, which is 0.23 from the spot and so within the
  // reach of 0.3.
  for (const Case& c : {Case{{0, 0.5f, 30}, 0.3f, true},             // inside a body
                        Case{{0, 0.5f, 30}, 0.0f, false},            // no reach
                        Case{{6, 0.3f, 39.7f}, 0.3f, true},          // by the long wall's far end
                        Case{{-6, 0.3f, 30}, 0.3f, false},           // in the trigger alone
                        Case{{20000, 0.3f, -15000.4f}, 0.3f, true},  // by the far body
                        Case{{10000, 0.3f, -7500}, 0.3f, false}}) {
    EXPECT_EQ(f.physics().RayMayStrikeNear(c.from, c.reach, feelers), c.allowed) << c.from.x << ", " << c.from.z;
  }
}

TEST(Raycast, AFanLookRulesOutOnlyRaysThatStrikeNothing) {
  // A unit's three feelers (0.2 ahead, 0.3 on each diagonal) from everywhere around a sparse
  // crowd: a ray the look rules out strikes nothing, and of the fans from spots the nearby look
  // lets through, the look still rules out many rays that point past what is near.
  PhysicsFixture f;
  Random random(19);
  const LayerMask feelers = LayerMask::Of({Layers::Enemies, Layers::EnemyGiant});
  BuildSparseCrowd(f, random);
  const float lengths[3] = {0.2f, 0.3f, 0.3f};
  int strikes = 0, nearby = 0, ruledOutNearby = 0;
  for (int i = 0; i < 8000; ++i) {
    const Vec3 from{random.Range(-7.0f, 7.0f), random.Range(-0.2f, 1.0f), random.Range(-1.0f, 61.0f)};
    const Vec3 forward = SafeNormalize(Vec3{random.Range(-1.0f, 1.0f), random.Range(-0.2f, 0.2f), random.Range(-1.0f, 1.0f)});
    // Perpendicular to forward and level, so adding or subtracting it turns a feeler 45 degrees to
    // either side. With forward along +z, right is +x.
    const Vec3 right = SafeNormalize(glm::cross(Vec3{0, 1, 0}, forward));
    const Vec3 fan[3] = {forward, SafeNormalize(forward + right), SafeNormalize(forward - right)};
    // Bit k of the result answers for fan[k] at lengths[k].
    const uint32_t may = f.physics().RaysMayStrike(from, fan, lengths, 3, feelers);
    // Takes the longest feeler's length, so this look covers all three. Where it says no, no bit
    // of the fan may be set.
    const bool near = f.physics().RayMayStrikeNear(from, 0.3f, feelers);
    ASSERT_TRUE(near || may == 0) << "the fan look let through a spot the nearby look rules out";
    for (int k = 0; k < 3; ++k) {
      const bool struck = f.physics().Raycast(from, fan[k], lengths[k], feelers).has_value();
      strikes += struck;
      // Both counts sit under the one if, joined by the comma, so the share of refused rays is
      // measured only at spots the nearby look lets through.
      if (near) ++nearby, ruledOutNearby += !((may >> k) & 1u);
      if (struck) {
        ASSERT_TRUE((may >> k) & 1u) << "ruled out a ray that strikes, from " << from.x << ", " << from.y << ", " << from.z;
      }
    }
  }
  EXPECT_GT(strikes, 100);
  // More than a quarter must be refused here, which shows what knowing the directions adds to the
  // nearby look.
  EXPECT_GT(ruledOutNearby, nearby / 4) << "rays pointing away from what is near are ruled out";
  // A body right behind a unit, and one right ahead; a ray of no length or direction casts nothing.
  PhysicsFixture g;
  // Spans z from -0.4 to -0.2, within 0.3 of the unit, so the nearby look says yes. All three
  // feelers lead away from it, so the fan look gives 0.
  g.Box("behind", {0, 0.3f, -0.3f}, {0.3f, 0.3f, 0.2f}, Layers::Enemies);
  // Its face is at z = 0.15, within the straight feeler's 0.2. By that depth the diagonals are
  // 0.15 off to the side, beyond the box's half width of 0.05, so only bit 0 is set.
  g.Box("ahead", {5, 0.3f, 0.25f}, {0.1f, 0.3f, 0.2f}, Layers::Enemies);
  g.Frames(1);
  const Vec3 fan[3] = {{0, 0, 1}, SafeNormalize(Vec3{1, 0, 1}), SafeNormalize(Vec3{-1, 0, 1})};
  EXPECT_TRUE(g.physics().RayMayStrikeNear({0, 0.3f, 0}, 0.3f, feelers));
  EXPECT_EQ(g.physics().RaysMayStrike({0, 0.3f, 0}, fan, lengths, 3, feelers), 0u);
  EXPECT_EQ(g.physics().RaysMayStrike({5, 0.3f, 0}, fan, lengths, 3, feelers), 1u);
  EXPECT_TRUE(g.physics().Raycast({5, 0.3f, 0}, fan[0], lengths[0], feelers).has_value());
  // Cast from the spot in front of "ahead" that has just given a strike, so the zeros come from
  // the missing direction and the missing length, not from open space.
  const Vec3 none[2] = {{0, 0, 0}, {0, 0, 1}};
  const float noLength[2] = {0.3f, 0.0f};
  EXPECT_EQ(g.physics().RaysMayStrike({5, 0.3f, 0}, none, noLength, 2, feelers), 0u);
}

TEST(Raycast, ANearbyLookSeesTheWorldRaysSeeBetweenStepsAndFollowsItAfterEach) {
  PhysicsFixture f;
  const LayerMask enemies = LayerMask::Of({Layers::Enemies});
  // Each probe stands 0.3 before a body's centre. The boxes are 0.17 deep on that side, so the
  // face is 0.13 away and within reach.
  const auto near = [&](float z) { return f.physics().RayMayStrikeNear({0, 0.3f, z}, 0.3f, enemies); };
  SceneObject& mover = f.Box("mover", {0, 0, 10}, {0.42f, 0.95f, 0.34f}, Layers::Enemies);
  SceneObject& doomed = f.Box("doomed", {0, 0, 20}, {0.42f, 0.95f, 0.34f}, Layers::Enemies);
  SceneObject& late = f.Box("late", {0, 0, 30}, {0.42f, 0.95f, 0.34f}, Layers::Enemies);
  // Left out of the first step, so that waking it later tests a body that has yet to join.
  late.SetActive(false);
  f.Frames(1);
  EXPECT_TRUE(near(9.7f));
  // Moved and woken mid-frame: rays still see the last step's world, and so does the look.
  mover.transform().SetPosition({0, 0, 40});
  late.SetActive(true);
  EXPECT_TRUE(near(9.7f));
  EXPECT_FALSE(near(29.7f));
  EXPECT_FALSE(near(39.7f));
  // Removed mid-frame: gone at once for both.
  doomed.SetActive(false);
  EXPECT_FALSE(near(19.7f));
  // This step applies both pending changes together: the mover goes from z = 10 to 40, and the
  // late box joins at 30.
  f.Frames(1);
  EXPECT_FALSE(near(9.7f));
  EXPECT_TRUE(near(29.7f));
  EXPECT_TRUE(near(39.7f));
}

TEST(Raycast, WhetherARayEndsOnATagIsTheAnswerOfItsClosestHit) {
  // Tagged boxes (some turned, one a body of two parts) among walls and a walking crowd, with
  // clones of tagged and untagged bodies standing in each other: exact ties either way.
  PhysicsFixture f;
  f.Ground();
  Random random(31);
  const std::string tag = "Fortress";
  std::vector<SceneObject*> crowd;
  for (int i = 0; i < 40; ++i) {
    const Vec3 at{random.Range(-5.0f, 5.0f), 0.5f, random.Range(-5.0f, 5.0f)};
    // Odd boxes are the tagged ones, so walls and forts are equally many and share one layer; only
    // the tag tells them apart.
    SceneObject& box = f.Box(i % 2 ? "fort" : "wall", at, {random.Range(0.3f, 2.5f), 1, random.Range(0.3f, 2.5f)},
                             Layers::Enemies);
    box.transform().SetLocalEulerAngles({0, random.Range(0.0f, 90.0f), 0});
    if (i % 2) box.SetTag(tag);
  }
  for (int i = 0; i < 300; ++i) {
    const Vec3 at{random.Range(-5.0f, 5.0f), 0.5f, random.Range(-5.0f, 5.0f)};
    SceneObject& o = i % 3 ? f.Unit("unit", at, Layers::Enemies, false) : f.Box("zombie", at, {0.42f, 0.95f, 0.34f}, Layers::Enemies);
    o.AddComponent<Walker>().velocity = {random.Range(-1.0f, 1.0f), 0, random.Range(-1.0f, 1.0f)};
    if (i % 7 == 0) o.SetTag(tag);
    crowd.push_back(&o);
  }
  for (int i = 0; i < 30; ++i) {
    // Takes crowd members 0, 10, 20 and so on up to 290.
    SceneObject& source = *crowd[static_cast<size_t>(i) * 10];
    SceneObject& clone = f.scene.Instantiate(source);
    // The copy gets the opposite of its source's tagging. Where the two tie for nearest, the tag
    // test must settle on the same body as Raycast or it gives the wrong answer.
    clone.SetTag(source.CompareTag(tag) ? "Enemy" : tag);
  }
  // Only the part at x = 0.4 is tagged, so the two halves of the pair must answer differently.
  TwoPartBody(f, {0, 0.5f, 0}).transform().GetChild(1)->gameObject().SetTag(tag);
  const LayerMask masks[] = {LayerMask::Of({Layers::Enemies}), PhysicsWorld::DefaultRaycastLayers()};
  const float lengths[] = {0.3f, 2.5f, 12.0f};
  int ends = 0, others = 0;
  for (int round = 0; round < 3; ++round) {
    f.Frames(10);
    for (int i = 0; i < 1500; ++i) {
      const Vec3 origin{random.Range(-6.0f, 6.0f), random.Range(0.1f, 0.9f), random.Range(-6.0f, 6.0f)};
      const Vec3 direction{random.Range(-1.0f, 1.0f), random.Range(-0.1f, 0.1f), random.Range(-1.0f, 1.0f)};
      const float length = lengths[i % 3];
      // Each mask serves three rays in turn, so six rays cover all pairs of length and mask.
      const LayerMask mask = masks[(i / 3) % 2];
      const auto hit = f.physics().Raycast(origin, direction, length, mask);
      // The reference answer: the tag is read from the struck collider's own object, and a ray
      // that hits nothing gives false.
      const bool want = hit && hit->collider->gameObject().CompareTag(tag);
      ASSERT_EQ(f.physics().RaycastEndsOnTag(origin, direction, length, mask, tag), want)
          << "round " << round << " ray " << i << (hit ? " ends on " + hit->gameObject->name() : " strikes nothing");
      if (hit) ++(want ? ends : others);
    }
  }
  // Both outcomes must be common among the 4500 rays, because otherwise a query that gave one
  // fixed answer might nearly pass.
  EXPECT_GT(ends, 500);
  EXPECT_GT(others, 500);
  EXPECT_FALSE(f.physics().RaycastEndsOnTag({0, 0.5f, -9}, {0, 0, 0}, 20.0f, masks[0], tag)) << "a zero direction";
}
