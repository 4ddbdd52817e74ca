#include <gtest/gtest.h>

#include "engine/core/Random.h"
#include "engine/physics/BoxCollider.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/physics/SphereCollider.h"
#include "game/units/FeelerSight.h"
#include "support/SceneFixture.h"

using engine::Vec3;

namespace {

struct FeelerFixture : SceneFixture {
  engine::LayerMask feelers = engine::LayerMask::Of({engine::Layers::Enemies, engine::Layers::EnemyGiant});
  engine::PhysicsWorld& physics = scene.System<engine::PhysicsWorld>();

  engine::SceneObject& Box(const Vec3& at, const Vec3& size = {0.42f, 0.95f, 0.34f}, int layer = engine::Layers::Enemies) {
    engine::SceneObject& o = scene.CreateObject("Zombie");
    o.SetLayer(layer);
    o.transform().SetPosition(at);
    o.AddComponent<engine::BoxCollider>().SetSize(size);
    return o;
  }
  FeelerSight& sight() { return FeelerSight::Of(scene); }
  bool Strikes(const Vec3& from, const Vec3& direction, float reach) {
    return physics.Raycast(from, direction, reach, feelers).has_value();
  }
  /// Whether the sight lets the ray be cast: it must whenever the ray would strike.
  bool Allows(const Vec3& from, const Vec3& direction, float reach) {
    return sight().Near(from, reach, feelers) && sight().MayStrike(from, direction, reach);
  }
};

}  // namespace

TEST(FeelerSight, NeverRulesOutARayThatStrikesAndRulesOutMostOfACrowdsEmptyRays) {
  // A crowd of zombie boxes on the enemy layers, others on a layer the feelers do not see, and
  // rays from everywhere around them in every direction.
  FeelerFixture f;
  engine::Random random(7);
  for (int i = 0; i < 300; ++i) {
    const Vec3 at{random.Range(-4.0f, 4.0f), random.Range(0.0f, 0.5f), random.Range(0.0f, 60.0f)};
    f.Box(at, {0.42f, 0.95f, 0.34f}, i % 5 == 0 ? engine::Layers::EnemyGiant : i % 7 == 0 ? engine::Layers::Default : engine::Layers::Enemies);
  }
  f.Box({0, 0, 30}, {3, 2, 3});  // a fortress among them
  f.Frames(1);
  int strikes = 0, allowed = 0, cases = 0;
  for (int i = 0; i < 20000; ++i) {
    const Vec3 from{random.Range(-5.0f, 5.0f), random.Range(-0.2f, 1.0f), random.Range(-1.0f, 61.0f)};
    const Vec3 direction{random.Range(-1.0f, 1.0f), random.Range(-0.2f, 0.2f), random.Range(-1.0f, 1.0f)};
    const float reach = random.Range(0.05f, 0.6f);
    const bool strikes1 = f.Strikes(from, direction, reach), allows = f.Allows(from, direction, reach);
    ++cases;
    strikes += strikes1;
    allowed += allows;
    if (strikes1) {
      ASSERT_TRUE(allows) << "ruled out a ray that strikes, from " << from.x << ", " << from.y << ", " << from.z;
    }
  }
  EXPECT_GT(strikes, 200) << "the crowd is dense enough to be struck often";
  EXPECT_LT(allowed, cases / 2) << "most rays in the open are ruled out";
  // The edge cases: a zero direction or no reach casts nothing; a ray from inside a box may hit.
  EXPECT_FALSE(f.Allows({0, 1, 30}, {0, 0, 0}, 0.3f));
  EXPECT_FALSE(f.Allows({0, 1, 30}, {0, 0, 1}, 0.0f));
  EXPECT_TRUE(f.Allows({0, 0.5f, 30}, {0, 0, 1}, 0.3f));
}

TEST(FeelerSight, SeesTheWorldRaysSeeBetweenStepsAndFollowsItAfterEach) {
  FeelerFixture f;
  engine::SceneObject& mover = f.Box({0, 0, 10});
  engine::SceneObject& doomed = f.Box({0, 0, 20});
  engine::SceneObject& late = f.Box({0, 0, 30});
  late.SetActive(false);
  f.Frames(1);
  const Vec3 forward{0, 0, 1};
  EXPECT_TRUE(f.Allows({0, 0.3f, 9.7f}, forward, 0.3f));
  EXPECT_TRUE(f.Strikes({0, 0.3f, 9.7f}, forward, 0.3f));

  // Moved and woken mid-frame: rays still see the last step's world, and so does the sight.
  mover.transform().SetPosition({0, 0, 40});
  late.SetActive(true);
  EXPECT_TRUE(f.Strikes({0, 0.3f, 9.7f}, forward, 0.3f));
  EXPECT_TRUE(f.Allows({0, 0.3f, 9.7f}, forward, 0.3f));
  EXPECT_FALSE(f.Strikes({0, 0.3f, 29.7f}, forward, 0.3f));
  // Removed mid-frame: gone for rays at once; the sight may still let the ray be cast.
  doomed.SetActive(false);
  EXPECT_FALSE(f.Strikes({0, 0.3f, 19.7f}, forward, 0.3f));

  f.Frames(1);
  EXPECT_FALSE(f.Allows({0, 0.3f, 9.7f}, forward, 0.3f));
  EXPECT_FALSE(f.Allows({0, 0.3f, 19.7f}, forward, 0.3f));
  EXPECT_TRUE(f.Allows({0, 0.3f, 29.7f}, forward, 0.3f));
  EXPECT_TRUE(f.Allows({0, 0.3f, 39.7f}, forward, 0.3f));
  EXPECT_TRUE(f.Strikes({0, 0.3f, 39.7f}, forward, 0.3f));
}

TEST(FeelerSight, BoxesFarApartOrOnlyTriggersStillAnswerRightly) {
  FeelerFixture f;
  f.Box({0, 0, 0});
  f.Box({20000, 0, -15000});  // spreads the grid far: its cells grow coarse
  engine::SceneObject& zone = f.scene.CreateObject("KillZone");
  zone.SetLayer(engine::Layers::Enemies);
  zone.transform().SetPosition({0, 0, 5});
  auto& sphere = zone.AddComponent<engine::SphereCollider>();
  sphere.SetIsTrigger(true);
  f.Frames(1);
  EXPECT_TRUE(f.Allows({0, 0.3f, -0.4f}, {0, 0, 1}, 0.3f));
  EXPECT_TRUE(f.Allows({20000, 0.3f, -15000.4f}, {0, 0, 1}, 0.3f));
  EXPECT_FALSE(f.Allows({10000, 0.3f, -7500}, {0, 0, 1}, 0.3f));
  EXPECT_FALSE(f.Allows({0, 0.3f, 4.5f}, {0, 0, 1}, 0.3f)) << "rays never strike triggers";
}
