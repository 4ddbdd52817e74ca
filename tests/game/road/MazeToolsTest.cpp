/*
 * Checks the moving and breakable obstacles of a maze: sliding walls, swinging and spinning bars,
 * walls that units wear down and walls that two crowds push. Each test builds its tool by hand,
 * sets the fields for its type before the first frame, then runs the clock or places units inside
 * a trigger and reads position, health or label. Sliding and swinging follow from the game clock
 * alone, while spinning and pushing add to the current pose. Tools that break are watched through
 * a Ref, since plain references to them end with the object.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <set>

#include "engine/render/Material.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/TextMesh.h"
#include "game/road/MazeTools.h"
#include "tests/game/road/RoadFeatureFixture.h"

using engine::SceneObject;
using engine::Vec3;

namespace {
constexpr Vec3 kSite = RoadFeatureFixture::kSite;

// The position is local, so it is a world position only when no parent is given. The type and its
// settings are filled in after the component is added, which works as long as no frame has run
// yet.
MazeTools& Tool(RoadFeatureFixture& g, MazeToolType type, Vec3 position, engine::Transform* parent = nullptr) {
  SceneObject& o = g.scene.CreateObject(std::string(engine::EnumName(type)), parent);
  o.SetLayer(engine::Layers::Obstacles);
  o.transform().SetLocalPosition(position);
  MazeTools& tool = o.AddComponent<MazeTools>();
  tool.toolType = type;
  return tool;
}

engine::TextMesh& Label(RoadFeatureFixture& g, MazeTools& tool) {
  return g.scene.CreateObject("Text", &tool.transform()).AddComponent<engine::TextMesh>();
}

/// The heading of a swinging bar in degrees, -180 to 180.
float Heading(const engine::Transform& t) {
  // With x before z, a bar pointing along +z reads 0 and one along +x reads 90, the same sense as
  // a turn about y.
  const Vec3 f = t.forward();
  return std::atan2(f.x, f.z) * engine::Mathf::Rad2Deg;
}
}  // namespace

// The ends are the start plus the area: 0.5 - 1 = -0.5 and 0.5 + 1.5 = 2 from the site. At 11.25 s
// the wall is a quarter into its third sweep, at -0.5 + 0.25 x 2.5 = 0.125.
TEST(MazeTools, SlidingWallSweepsBetweenItsEndsOnceEveryFiveSecondsAtTheDefaultSpeed) {
  RoadFeatureFixture g;
  MazeTools& slider = Tool(g, MazeToolType::PingPong, kSite + Vec3{0.5f, 0.4f, 2});
  slider.pingPongMover.slideMoverArea = {-1, 1.5f};
  const float left = kSite.x - 0.5f, right = kSite.x + 2.0f;
  // The clock, not the start, decides where it is: at 0, 10, 20 s the left end, at 5, 15 s the right.
  struct Case {
    float time, fraction;
  };
  for (const Case c : {Case{2.5f, 0.5f}, Case{5, 1}, Case{7.5f, 0.5f}, Case{10, 0}, Case{11.25f, 0.25f}, Case{15, 1}}) {
    g.RunTo(c.time);
    const Vec3 p = slider.transform().position();
    EXPECT_NEAR(p.x, left + (right - left) * c.fraction, 0.02f) << "at " << c.time << " s";
    EXPECT_FLOAT_EQ(p.y, kSite.y + 0.4f);
    EXPECT_FLOAT_EQ(p.z, kSite.z + 2);
  }
}

// A sweep covers 100 degrees in 0.5 s, so whole seconds find the bar at -40 and the half seconds
// between at 60. At 1.25 s it is halfway, at 10, which is a heading of 40 with the node's 30
// added.
TEST(MazeTools, SwingingBarSweepsBetweenItsAnglesInHalfASecondAtTheDefaultSpeed) {
  RoadFeatureFixture g;
  engine::Transform& node = g.scene.CreateObject("Node").transform();
  node.SetPosition(kSite);
  node.SetEulerAngles({0, 30, 0});
  MazeTools& bar = Tool(g, MazeToolType::PingPongRotator, {1, 0, 3}, &node);
  bar.pingPongRotator.rotationFrom = {0, -40, 0};
  bar.pingPongRotator.rotationTo = {0, 60, 0};
  const Vec3 hinge = bar.transform().position();
  struct Case {
    float time, localHeading;
  };
  for (const Case c : {Case{1.0f, -40}, Case{1.25f, 10}, Case{1.5f, 60}, Case{1.75f, 10}, Case{2.0f, -40}, Case{3.5f, 60}}) {
    g.RunTo(c.time);
    EXPECT_NEAR(Heading(bar.transform()), 30 + c.localHeading, 2.0f) << "at " << c.time << " s; local rotation, under the node's";
    EXPECT_NEAR(engine::Distance(bar.transform().position(), hinge), 0, 1e-5f) << "it swings about its own position";
  }
}

// The parent is tilted by 20 degrees so that its up and world up differ. Turning about world up
// leaves the height of the forward vector alone; turning about the tilted axis would change it.
TEST(MazeTools, SpinningBarTurnsAboutItsOwnPositionAroundWorldUp) {
  RoadFeatureFixture g;
  // Under a tilted parent the bar still turns around world up, not its own up.
  engine::Transform& tilted = g.scene.CreateObject("Tilted").transform();
  tilted.SetPosition(kSite);
  tilted.SetEulerAngles({20, 0, 0});
  MazeTools& bar = Tool(g, MazeToolType::PivotRotator, {0, 0, 3}, &tilted);
  bar.speed = 90;
  g.Frames(1);
  const Vec3 centre = bar.transform().position();
  const Vec3 forward = bar.transform().forward();
  g.Simulate(1.0f);
  const Vec3 turned = bar.transform().forward();
  EXPECT_NEAR(engine::Distance(bar.transform().position(), centre), 0, 1e-3f);
  EXPECT_NEAR(turned.y, forward.y, 1e-4f) << "world up is the axis";
  // The height is dropped and the rest normalised, so only the turn within the ground plane is
  // measured. acos gives the size of the turn, not its direction.
  const float degrees = std::acos(glm::dot(glm::normalize(Vec3{forward.x, 0, forward.z}), glm::normalize(Vec3{turned.x, 0, turned.z}))) *
                        engine::Mathf::Rad2Deg;
  EXPECT_NEAR(degrees, 90, 0.5f) << "speed degrees per second";
}

// The clock runs on through the freeze. At 1 s the slider is 0.2 into its sweep and the swing is
// at 18 degrees; at 2.5 s both are halfway. The spinning bar has no tie to the clock and adds just
// one frame's turn.
TEST(MazeTools, MovingToolsHoldStillOutsideGameplayAndTheClockDrivenOnesThenJump) {
  RoadFeatureFixture g;
  MazeTools& slider = Tool(g, MazeToolType::PingPong, kSite);
  slider.pingPongMover.slideMoverArea = {-1, 1};
  MazeTools& swing = Tool(g, MazeToolType::PingPongRotator, kSite + Vec3{0, 0, 3});
  swing.pingPongRotator.rotationTo = {0, 90, 0};
  swing.speed = 0.2f;  // a sweep in 5 s
  MazeTools& spin = Tool(g, MazeToolType::PivotRotator, kSite + Vec3{0, 0, 6});
  spin.speed = 30;
  g.RunTo(1.0f);
  const float x = slider.transform().position().x, swung = Heading(swing.transform()), spun = Heading(spin.transform());

  g.gm().SetGameState(GameStates::freeze);
  g.Simulate(1.5f);
  EXPECT_FLOAT_EQ(slider.transform().position().x, x);
  EXPECT_FLOAT_EQ(Heading(swing.transform()), swung);
  EXPECT_FLOAT_EQ(Heading(spin.transform()), spun);

  g.gm().SetGameState(GameStates::gameplay);
  g.Frames(1);
  // 2.5 s on the clock: 0.5 of the slider's sweep, 0.5 of the swing's.
  EXPECT_NEAR(slider.transform().position().x, kSite.x, 0.02f) << "jumped from " << x;
  EXPECT_NEAR(Heading(swing.transform()), 45, 1.0f) << "jumped from " << swung;
  EXPECT_NEAR(Heading(spin.transform()), spun + 30 * g.dt, 1e-3f) << "the spinning bar goes on from where it stood";
}

// The range {5, 10} allows the five values 5 to 9. With 200 walls and an even draw, the chance
// that a given value never turns up is 0.8^200, about 4e-20, so the exact set can be demanded. The
// drawn value must replace health as well as currentHealth, and show on the label.
TEST(MazeTools, HitWallRangeDrawsFromItsLowerBoundUpToButNotIncludingItsUpper) {
  RoadFeatureFixture g;
  std::vector<MazeTools*> walls;
  for (int i = 0; i < 200; ++i) {
    MazeTools& wall = Tool(g, MazeToolType::HitWall, kSite + Vec3{0, 0, i * 2.0f});
    wall.hitWall.useRange = true;
    wall.hitWall.range = {5, 10};
    wall.hitWall.text = &Label(g, wall);
    walls.push_back(&wall);
  }
  g.Frames(1);
  std::set<int> seen;
  for (MazeTools* wall : walls) {
    seen.insert(wall->hitWall.currentHealth);
    EXPECT_EQ(wall->hitWall.health, wall->hitWall.currentHealth);
    EXPECT_EQ(wall->hitWall.text->text, std::to_string(wall->hitWall.currentHealth));
  }
  EXPECT_EQ(seen, (std::set<int>{5, 6, 7, 8, 9}));
}

// The wall starts with 20 health. At power 25 the giant takes 3, so 17 soldiers and the giant make
// 20 at unit 18. At power 9 the giant still takes 1, so it needs 20 units. A giantAt of 0 means no
// giant, since units are counted from 1.
TEST(MazeTools, HitWallSwallowsAlliedUnitsAndBreaksWhenTheirDamageReachesItsHealth) {
  // With giant power 25 a giant hits for 3: 17 soldiers and one giant break a wall of 20.
  struct Case {
    int giantPowerLevel, giantAt, breaksAt;
  };
  for (const Case c : {Case{1, 0, 20}, Case{25, 5, 18}, Case{9, 3, 20}}) {
    RoadFeatureFixture g(c.giantPowerLevel);
    MazeTools& tool = Tool(g, MazeToolType::HitWall, kSite);
    RoadFeatureFixture::Trigger(tool.gameObject(), {2, 1, 1});
    tool.hitWall.text = &Label(g, tool);
    // The loop outlives the wall, so everything after the first frame goes through this Ref and
    // not through tool.
    engine::Ref<MazeTools> wall = &tool;
    g.Frames(1);
    // Enemies walk through it untouched and uncounted.
    engine::Ref<NPC> zombie = &g.Unit("Enemy", kSite);
    g.Frames(2);
    ASSERT_TRUE(zombie);
    EXPECT_EQ(wall->hitWall.currentHealth, 20);
    for (int n = 1; n <= c.breaksAt; ++n) {
      ASSERT_TRUE(wall) << "broke before unit " << n;
      engine::Ref<NPC> unit = &g.Unit("Allied", kSite, n == c.giantAt ? MobType::NormalGiant : MobType::NormalGuy);
      g.Frames(1);
      EXPECT_FALSE(unit) << "unit " << n << " pays with its life";
      // The last unit destroys the wall and its label with it, so the text can only be read while
      // the wall is there.
      if (wall) {
        EXPECT_EQ(wall->hitWall.text->text, std::to_string(wall->hitWall.currentHealth));
      }
    }
    EXPECT_FALSE(wall) << "giant power " << c.giantPowerLevel << ": breaks at unit " << c.breaksAt;
  }
}

// All five stand inside the trigger when the step runs, so they arrive together. Health 2 is used
// up by two of them, and the other three must be left alone even though their contacts belong to
// the same step.
TEST(MazeTools, HitWallThatBreaksSwallowsNobodyElseInTheSameStep) {
  RoadFeatureFixture g;
  MazeTools& tool = Tool(g, MazeToolType::HitWall, kSite);
  RoadFeatureFixture::Trigger(tool.gameObject(), {2, 1, 1});
  tool.hitWall.health = 2;
  g.Frames(1);
  std::vector<engine::Ref<NPC>> crowd;
  for (int i = 0; i < 5; ++i) crowd.emplace_back(&g.Unit("Allied", kSite + Vec3{0.2f * static_cast<float>(i) - 0.4f, 0, 0}));
  g.Frames(1);
  int alive = 0;
  for (auto& unit : crowd) alive += unit ? 1 : 0;
  EXPECT_EQ(alive, 3) << "two paid for the wall; the rest walk through the gap";
}

// In this mode units are not destroyed; health falls as they enter and rises as they leave. The
// giant takes 5 down to 2 but gives back only 1, for 3. Two soldiers then take it to 1 and return
// it to 3.
TEST(MazeTools, QueuedHitWallCountsTheCrowdInsideAndAGiantLeavingGivesBackOnlyOne) {
  RoadFeatureFixture g(25);  // a giant hits for 3
  MazeTools& tool = Tool(g, MazeToolType::HitWall, kSite);
  RoadFeatureFixture::Trigger(tool.gameObject(), {2, 1, 1});
  tool.hitWall.health = 5;
  tool.hitWall.isRequireQueueNpc = true;
  engine::Ref<MazeTools> wall = &tool;
  const Vec3 outside = kSite + Vec3{0, 0, -3};
  // Reads through the Ref on each call, so it may only be used while the wall stands.
  auto health = [&] { return wall->hitWall.currentHealth; };

  NPC& giant = g.Unit("Allied", kSite, MobType::NormalGiant);
  g.Frames(2);
  EXPECT_EQ(health(), 2);
  giant.transform().SetPosition(outside);
  g.Frames(2);
  EXPECT_EQ(health(), 3) << "leaving gives back one, whatever came in";

  NPC& a = g.Unit("Allied", kSite);
  NPC& b = g.Unit("Allied", kSite);
  g.Frames(2);
  EXPECT_EQ(health(), 1);
  a.transform().SetPosition(outside);
  b.transform().SetPosition(outside);
  NPC& zombie = g.Unit("Enemy", kSite);
  g.Frames(2);
  zombie.transform().SetPosition(outside);
  g.Frames(2);
  EXPECT_EQ(health(), 3) << "enemies come and go uncounted";

  // Soldiers that came in while the wall was not listening give points back as they leave, up
  // to its health and no further.
  tool.SetEnabled(false);
  for (NPC* unit : {&a, &b, &giant}) unit->transform().SetPosition(kSite);
  g.Frames(2);
  tool.SetEnabled(true);
  // Three units leave that were never counted on the way in. Health goes from 3 to 4 to 5, and the
  // third adds nothing because 5 is the wall's full health.
  for (NPC* unit : {&a, &b, &giant}) unit->transform().SetPosition(outside);
  g.Frames(2);
  EXPECT_EQ(health(), 5);

  // Five soldiers inside at once break it; nobody dies of it.
  std::vector<engine::Ref<NPC>> crowd;
  for (int i = 0; i < 4; ++i) crowd.emplace_back(&g.Unit("Allied", kSite));
  g.Frames(2);
  EXPECT_EQ(health(), 1);
  crowd.emplace_back(&g.Unit("Allied", kSite));
  g.Frames(1);
  EXPECT_FALSE(wall);
  for (auto& unit : crowd) EXPECT_TRUE(unit);
}

namespace {
/// A push wall as the templates make one: a trigger deep enough for both crowds, a pusher that
/// shows the winning side, a label and a linked post.
struct PushRig {
  // The maze parent stands at the site, so the wall's local position differs from its world
  // position and a test can tell which one drives the movement.
  PushRig(RoadFeatureFixture& g, Vec3 localPosition, engine::Vec2 moveArea, float forcePower) {
    engine::Transform& maze = g.scene.CreateObject("Maze").transform();
    maze.SetPosition(kSite);
    tool = &Tool(g, MazeToolType::PushWall, localPosition, &maze);
    RoadFeatureFixture::Trigger(tool->gameObject(), {3, 1, 2});
    pusher = &g.scene.CreateObject("Pusher", &tool->transform()).AddComponent<engine::MeshRenderer>();
    post = &g.scene.CreateObject("Post", &maze);
    PushWall& w = tool->pushWall;
    // The rig shares ownership of the three materials, so surface() can be compared with them by
    // pointer.
    w.graySurface = {gray, "gray"};
    w.blueSurface = {blue, "blue"};
    w.redSurface = {red, "red"};
    w.pusherMesh = &pusher->gameObject();
    // The post hangs under the maze and not under the wall. If it disappears, that is due to this
    // list and not to its parent being destroyed.
    w.objectsToDestroy = {post};
    w.text = &Label(g, *tool);
    w.moveArea = moveArea;
    w.forcePower = forcePower;
    // tool is a plain pointer and is valid only until the wall breaks; wall can still be asked
    // afterwards.
    wall = tool;
    start = tool->transform().localPosition();
  }
  const engine::Material* surface() const { return pusher->sharedMaterial.get(); }
  std::shared_ptr<engine::Material> gray = std::make_shared<engine::Material>(), blue = std::make_shared<engine::Material>(),
                                    red = std::make_shared<engine::Material>();
  MazeTools* tool;
  engine::Ref<MazeTools> wall;
  engine::MeshRenderer* pusher;
  engine::Ref<SceneObject> post;
  Vec3 start;
};
}  // namespace

// The step is local position x forcePower x lead x frame time. With 3 against 1 the lead is 2, so
// from (0.5, 0, 4) the wall moves at about (0.05, 0, 0.4) a second. With 1 against 4 the lead is
// -3 and it moves back, while the label shows the lead without its sign.
TEST(MazeTools, PushWallShowsTheLeadAndMovesAlongItsOwnLocalPositionByIt) {
  struct Case {
    int allied, enemy;
    const char* surface;
    int shown;
  };
  for (const Case c : {Case{0, 0, "gray", 0}, Case{2, 2, "gray", 0}, Case{3, 1, "blue", 2}, Case{1, 4, "red", 3}}) {
    RoadFeatureFixture g;
    // Off the z axis on purpose: the wall moves along its position vector, sideways too.
    PushRig rig(g, {0.5f, 0, 4}, {1, -1}, 0.05f);
    g.Frames(1);
    EXPECT_EQ(rig.surface(), rig.gray.get()) << "gray from the start";
    for (int i = 0; i < c.allied; ++i) g.Unit("Allied", rig.tool->transform().position());
    for (int i = 0; i < c.enemy; ++i) g.Unit("Enemy", rig.tool->transform().position());
    g.Frames(1);  // the crowds enter; the wall moves from this frame on
    ASSERT_EQ(rig.tool->pushWall.totalAlliedPusher, c.allied);
    ASSERT_EQ(rig.tool->pushWall.totalEnemyPusher, c.enemy);
    // Taken after the frame in which the crowds enter, because the wall has already moved in it
    // and the next step scales the position it has now.
    const Vec3 before = rig.tool->transform().localPosition();
    g.Frames(1);
    const Vec3 moved = rig.tool->transform().localPosition() - before;
    const int lead = c.allied - c.enemy;
    const std::string label = std::to_string(c.allied) + " against " + std::to_string(c.enemy);
    EXPECT_EQ(rig.tool->pushWall.text->text, std::to_string(c.shown)) << label;
    const engine::Material* expected = std::string(c.surface) == "gray" ? rig.gray.get() : std::string(c.surface) == "blue" ? rig.blue.get() : rig.red.get();
    EXPECT_EQ(rig.surface(), expected) << label << " shows " << c.surface;
    const Vec3 step = before * (0.05f * static_cast<float>(lead) * g.dt);
    EXPECT_NEAR(moved.x, step.x, 1e-5f) << label;
    EXPECT_NEAR(moved.z, step.z, 1e-5f) << label;
    EXPECT_FLOAT_EQ(moved.y, 0) << label;
  }
}

// The ends are the start plus each part of moveArea along z: 4 + 0.5 and 4 - 0.5. Three units push
// at 0.2 x 3 x 4 = 2.4 units a second at first, so either end is about 0.2 s away.
TEST(MazeTools, PushWallGivesWayAtEitherEndAndTakesItsLinkedObjects) {
  struct Case {
    const char* winner;
    float endZ;
  };
  for (const Case c : {Case{"Allied", 4.5f}, Case{"Enemy", 3.5f}}) {
    RoadFeatureFixture g;
    PushRig rig(g, {0, 0, 4}, {0.5f, -0.5f}, 0.2f);
    g.Frames(1);
    EXPECT_FLOAT_EQ(rig.tool->pushWall.topPosition.z, 4.5f);
    EXPECT_FLOAT_EQ(rig.tool->pushWall.bottomPosition.z, 3.5f);
    for (int i = 0; i < 3; ++i) g.Unit(c.winner, rig.tool->transform().position());
    float lastZ = 4;
    // The frame limit ends the loop if the wall never breaks. lastZ is read before each frame, so
    // it holds the position one step short of the end, which is why the check allows 0.1.
    for (int frame = 0; frame < 200 && rig.wall; ++frame) {
      lastZ = rig.wall->transform().localPosition().z;
      g.Frames(1);
    }
    EXPECT_FALSE(rig.wall) << c.winner << " push it open";
    EXPECT_FALSE(rig.post) << "its linked objects go with it";
    EXPECT_NEAR(lastZ, c.endZ, 0.1f) << "at the end it was pushed to";
  }
}

// When the uncounted ally leaves, it takes the allied count from 1 to 0 although the counted one
// is still inside. The zombie and then the counted ally leave at a count of 0, and both counts
// must stay there instead of going to -1.
TEST(MazeTools, PushWallCountsNeverDropBelowZeroWhenUncountedUnitsLeave) {
  RoadFeatureFixture g;
  PushRig rig(g, {0, 0, 4}, {1, -1}, 0.05f);
  g.Frames(1);
  // Units that came in while the wall was not listening leave uncounted.
  rig.tool->SetEnabled(false);
  NPC& ally = g.Unit("Allied", rig.tool->transform().position());
  NPC& zombie = g.Unit("Enemy", rig.tool->transform().position());
  g.Frames(2);
  rig.tool->SetEnabled(true);
  NPC& counted = g.Unit("Allied", rig.tool->transform().position());
  g.Frames(2);
  ASSERT_EQ(rig.tool->pushWall.totalAlliedPusher, 1);
  ally.transform().SetPosition(kSite + Vec3{0, 0, -5});
  zombie.transform().SetPosition(kSite + Vec3{0, 0, -5});
  g.Frames(2);
  EXPECT_EQ(rig.tool->pushWall.totalAlliedPusher, 0);
  EXPECT_EQ(rig.tool->pushWall.totalEnemyPusher, 0);
  counted.transform().SetPosition(kSite + Vec3{0, 0, -5});
  g.Frames(2);
  EXPECT_EQ(rig.tool->pushWall.totalAlliedPusher, 0);
  EXPECT_EQ(rig.tool->pushWall.text->text, "0");
}
