// The obstacle and turret templates under data/, and where the road nodes put them: each holds
// what its kind needs, and their colliders do to units what the designers meant.

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "engine/assets/AssetStore.h"
#include "engine/assets/TemplateStore.h"
#include "engine/physics/BoxCollider.h"
#include "engine/physics/SphereCollider.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/ParticleSystem.h"
#include "game/level/RoadNode.h"
#include "game/road/MazeTools.h"
#include "game/road/Tower.h"
#include "game/road/TowerFlame.h"
#include "game/road/TowerProjectile.h"
#include "tests/game/road/RoadFeatureFixture.h"

using engine::SceneObject;
using engine::Vec3;

namespace {
// Brings the fixture's site into file scope so the helpers and plain tests can name it; it lies
// far to the side of and behind the laid road, so placed obstacles meet only what a test puts
// there.
constexpr Vec3 kSite = RoadFeatureFixture::kSite;

// Hands back the template's own root, not a copy: tests that only inspect read it directly, and
// those that run frames pass it to Instantiate. A failed load is first recorded with its error
// text and then thrown, because a reference has no null to return.
SceneObject& Load(const std::string& path) {
  engine::TemplateResult result = engine::Templates::Load(path);
  EXPECT_TRUE(result) << result.ErrorText();
  if (!result) throw std::runtime_error(path + " does not load");
  return *result.root;
}

// Paths come back relative to the data root, the form Load takes. Subfolders are not entered, the
// order is whatever the file system gives, and a missing folder throws from directory_iterator.
std::vector<std::string> TemplatesIn(const std::string& folder) {
  std::vector<std::string> paths;
  for (const auto& entry : std::filesystem::directory_iterator(engine::AssetStore::DataRoot() + "/" + folder))
    if (entry.path().extension() == ".json") paths.push_back(folder + "/" + entry.path().filename().string());
  return paths;
}

/// The root's colliders: solid ones and trigger ones.
std::pair<std::vector<engine::Collider*>, std::vector<engine::Collider*>> CollidersOf(SceneObject& root) {
  std::vector<engine::Collider*> solid, trigger;
  // Walks the root's own components only, so colliders on child objects appear in neither list.
  // The turret test depends on this to tell the sensing volume from the body.
  for (const auto& c : root.components())
    if (auto* collider = dynamic_cast<engine::Collider*>(c.get())) (collider->isTrigger() ? trigger : solid).push_back(collider);
  return {solid, trigger};
}
}  // namespace

TEST(RoadContent, EveryObstacleTemplateHoldsWhatItsKindNeeds) {
  const std::vector<std::string> paths = TemplatesIn("obstacles");
  // Collects each kind met, for the coverage check after the loop; without that check an empty
  // folder would pass with nothing tested.
  std::set<MazeToolType> kinds;
  for (const std::string& path : paths) {
    SCOPED_TRACE(path);
    SceneObject& root = Load(path);
    MazeTools* tool = root.GetComponent<MazeTools>();
    ASSERT_NE(tool, nullptr) << "the tool sits on the root, which is what it moves";
    kinds.insert(tool->toolType);
    EXPECT_EQ(root.layer(), engine::Layers::Obstacles) << "the layer that pushes units";
    auto [solid, trigger] = CollidersOf(root);
    EXPECT_FALSE(solid.empty()) << "units bump into it";
    std::vector<engine::MeshRenderer*> looks;
    root.GetComponentsInChildren(looks, true);
    EXPECT_FALSE(looks.empty());
    switch (tool->toolType) {
      case MazeToolType::PingPong:
        // Here x is the low end of the slide and y the high one; equal ends leave no range to move
        // in and fail as well.
        EXPECT_LT(tool->pingPongMover.slideMoverArea.x, tool->pingPongMover.slideMoverArea.y);
        break;
      case MazeToolType::PingPongRotator:
        EXPECT_NE(tool->pingPongRotator.rotationFrom, tool->pingPongRotator.rotationTo);
        break;
      case MazeToolType::HitWall:
        EXPECT_EQ(trigger.size(), 1u) << "one volume, or units would count twice";
        EXPECT_TRUE(tool->hitWall.text);
        EXPECT_GT(tool->hitWall.health, 0);
        break;
      case MazeToolType::PushWall: {
        const PushWall& w = tool->pushWall;
        EXPECT_EQ(trigger.size(), 1u) << "one volume, or units would count twice";
        EXPECT_TRUE(w.text && w.redSurface && w.blueSurface && w.graySurface);
        ASSERT_TRUE(w.pusherMesh);
        EXPECT_NE(w.pusherMesh->GetComponent<engine::MeshRenderer>(), nullptr);
        // The ends run the other way round from slideMoverArea: x is the positive end and y the
        // negative one, with the wall's starting place at zero between them.
        EXPECT_GT(w.moveArea.x, 0) << "a top end ahead";
        EXPECT_LT(w.moveArea.y, 0) << "a bottom end behind";
        EXPECT_EQ(root.transform().localPosition(), Vec3(0, 0, 0)) << "placed by its node; its own offset would skew the push";
        break;
      }
      default:
        break;
    }
    // A zero speed passes for these three kinds only. Kinds without a case in the switch, such as
    // PivotRotator, still have their speed checked here.
    if (tool->toolType != MazeToolType::Disable && tool->toolType != MazeToolType::HitWall && tool->toolType != MazeToolType::PushWall) {
      EXPECT_GT(tool->speed, 0);
    }
  }
  // Each kind listed needs at least one template, so deleting the last one of a kind fails here
  // even though the loop above would no longer notice it.
  for (MazeToolType kind : {MazeToolType::Disable, MazeToolType::PingPong, MazeToolType::PivotRotator, MazeToolType::PingPongRotator,
                            MazeToolType::HitWall, MazeToolType::PushWall})
    EXPECT_TRUE(kinds.count(kind)) << "no template of kind " << engine::EnumName(kind);
}

TEST(RoadContent, EveryTurretTemplateCanAimShootOrBurn) {
  // Counted so that a folder holding only shots, or only one sort of turret, can't pass.
  int guns = 0, flames = 0;
  for (const std::string& path : TemplatesIn("turrets")) {
    SCOPED_TRACE(path);
    SceneObject& root = Load(path);
    // Shot templates share the folder with the turrets and have no Tower, so they must be sorted
    // out before the assertion below.
    if (root.GetComponent<TowerProjectile>()) {
      auto [solid, trigger] = CollidersOf(root);
      EXPECT_TRUE(solid.empty()) << "a shot pushes nothing";
      EXPECT_EQ(trigger.size(), 1u);
      continue;
    }
    Tower* tower = root.GetComponent<Tower>();
    ASSERT_NE(tower, nullptr);
    EXPECT_FALSE(tower->isFriendlyTower) << "the road's turrets are the enemy's";
    auto [solid, trigger] = CollidersOf(root);
    EXPECT_TRUE(solid.empty()) << "the root's volume senses; the body's colliders sit below it";
    // An assertion rather than an expectation, since the gun branch reads trigger[0].
    ASSERT_EQ(trigger.size(), 1u);
    std::vector<engine::Collider*> body;
    root.GetComponentsInChildren(body, true);
    // The root holds exactly one collider by now, so a count above one proves that at least one
    // sits below it.
    EXPECT_GT(body.size(), 1u) << "units bump into its base";
    // TowerFlame derives from Tower, so the lookup above finds both sorts and this cast splits
    // them. The flame branch checks its particle system, the gun branch its barrel, shot and
    // range.
    if (auto* flame = dynamic_cast<TowerFlame*>(tower)) {
      ++flames;
      ASSERT_TRUE(flame->flameParticle);
      EXPECT_FALSE(flame->flameParticle->playOnAwake) << "the flame starts in its off phase";
      EXPECT_TRUE(flame->flameParticle->looping);
      EXPECT_GT(flame->flameSeconds, 0);
    } else {
      ++guns;
      EXPECT_TRUE(tower->cannon && tower->projectileSpawnpoint);
      ASSERT_TRUE(tower->projectile);
      EXPECT_TRUE(tower->projectileSpawnpoint->IsChildOf(*tower->cannon)) << "shots leave from the barrel as it turns";
      auto* sphere = dynamic_cast<engine::SphereCollider*>(trigger[0]);
      ASSERT_NE(sphere, nullptr) << "the detection sphere";
      // The range is stored twice, as the collider's radius and as targetRadius. Changing one
      // without the other in a template fails here.
      EXPECT_FLOAT_EQ(sphere->radius(), tower->targetRadius);
    }
  }
  EXPECT_GE(guns, 1);
  EXPECT_GE(flames, 1);
}

TEST(RoadContent, RoadNodesKeepTheirToolsAndTurretsInTheMazeSoTheySinkWithIt) {
  GameManager& gm = *Load("core/game_manager.json").GetComponent<GameManager>();
  // Obstacles are counted under their enum name and turrets under their class name. Only being
  // above zero matters, so a node that appears in two lists does no harm, and a name never counted
  // reads as 0 and fails.
  std::map<std::string, int> placed;
  for (const auto* list : {&gm.tutorials, &gm.mazes, &gm.bosses})
    for (const engine::Ref<RoadNode>& node : *list) {
      SCOPED_TRACE(node->gameObject().name());
      std::vector<MazeTools*> tools;
      node->gameObject().GetComponentsInChildren(tools, true);
      std::vector<Tower*> turrets;
      node->gameObject().GetComponentsInChildren(turrets, true);
      for (MazeTools* tool : tools) {
        EXPECT_TRUE(tool->transform().IsChildOf(*node->maze)) << tool->gameObject().name();
        ++placed[engine::EnumName(tool->toolType)];
        // Runs for each tool whatever its kind; an empty list simply passes.
        for (const auto& linked : tool->pushWall.objectsToDestroy) {
          ASSERT_TRUE(linked) << "a linked object that names nothing";
          EXPECT_TRUE(linked->transform().IsChildOf(*node->maze)) << linked->name();
          EXPECT_FALSE(linked->transform().IsChildOf(tool->transform())) << "its own parts go with it anyway";
        }
      }
      for (Tower* turret : turrets) {
        EXPECT_TRUE(turret->transform().IsChildOf(*node->maze)) << turret->gameObject().name();
        ++placed[turret->Type().name];
      }
    }
  for (const char* kind : {"PingPong", "PivotRotator", "PingPongRotator", "HitWall", "PushWall", "Tower", "TowerFlame"})
    EXPECT_GT(placed[kind], 0) << "no road node uses " << kind;
}

namespace {
/// How deep a unit of radius r at `p` is inside `box` (on `owner`'s axes), or 0 when clear.
float Depth(const engine::BoxCollider& box, const Vec3& p, float r) {
  // Working in the box's own frame lets a turned box be measured as an upright one. Growing its
  // half size by r in x and z then turns the unit into a point. For a box 2 by 1 by 0.2 and r
  // 0.15, the half size becomes 1.15, 0.5, 0.25; a unit at local z 0.2 is 0.05 deep.
  const Vec3 local = box.transform().InverseTransformPoint(p) - box.center();
  const Vec3 half = box.size() * 0.5f + Vec3{r, 0, r};
  // `p` is the unit's origin at its feet, often well below the box's centre, so height gets a
  // loose limit. A box 0.8 tall centred 0.4 up sees feet at -0.4, inside the 0.9 allowed.
  if (std::abs(local.y) > half.y + 0.5f) return 0;  // the capsule spans the box's height
  const float dx = half.x - std::abs(local.x), dz = half.z - std::abs(local.z);
  // The smaller overlap is the shortest sideways way out; if either is zero or less, the unit is
  // clear.
  return dx > 0 && dz > 0 ? std::min(dx, dz) : 0;
}
}  // namespace

TEST(RoadContent, MovingObstaclesPushUnitsOutOfTheirWayAndNeverLetThemThrough) {
  struct Case {
    const char* path;
    Vec3 unit;  ///< where a unit waits, from the obstacle
    float seconds;
  };
  const Case cases[] = {
      {"obstacles/slider.json", {0.9f, 0, 0}, 6},      // in the path of its right-hand sweep
      {"obstacles/spinner.json", {1.2f, 0, 0.35f}, 3}, // just behind the bar
      {"obstacles/swing_arm.json", {1.8f, 0, 0.6f}, 3},  // where the boom swings up the road
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    RoadFeatureFixture g;
    SceneObject& obstacle = g.scene.Instantiate(Load(c.path), kSite, engine::kIdentityRotation);
    // Pushable frees everything but rotation, so the physics can shift the unit. A plain NPC takes
    // no steps of its own, which leaves the obstacle as what moved it.
    NPC& unit = g.Unit("Allied", kSite + c.unit, MobType::NormalGuy, /*pushable=*/true);
    std::vector<engine::BoxCollider*> boxes;
    for (const auto& comp : obstacle.components())
      if (auto* box = dynamic_cast<engine::BoxCollider*>(comp.get()); box && !box->isTrigger()) boxes.push_back(box);
    // With no solid box to measure, `deepest` would stay 0 and the depth check would pass without
    // testing anything.
    ASSERT_FALSE(boxes.empty());
    const Vec3 start = unit.transform().position();
    float deepest = 0;
    for (int frame = 0; frame < static_cast<int>(c.seconds / g.dt); ++frame) {
      g.Frames(1);
      // Measured after each frame, because a unit the obstacle swept through could be clear again
      // by the end. The 0.15 is the capsule radius the fixture gives its units.
      for (engine::BoxCollider* box : boxes) deepest = std::max(deepest, Depth(*box, unit.transform().position(), 0.15f));
    }
    // A little overlap is allowed while the physics pushes. A unit whose centre got inside the box
    // would read at least its radius, 0.15, and fail.
    EXPECT_LT(deepest, 0.08f) << "the unit was inside the obstacle";
    // Needed beside the depth check: an obstacle that never reached the unit would also show no
    // overlap.
    EXPECT_GT(engine::Distance(unit.transform().position(), start), 0.3f) << "the obstacle moved it";
  }
}

TEST(RoadContent, WallVolumesReachUnitsPressingOnTheirFaces) {
  struct Case {
    const char* path;
    float side;  ///< -1: the cannon's side, +1: the fortresses'
  };
  for (const Case c : {Case{"obstacles/hit_wall.json", -1}, Case{"obstacles/crowd_wall.json", -1},
                       Case{"obstacles/push_wall.json", -1}, Case{"obstacles/push_wall.json", 1}}) {
    SCOPED_TRACE(std::string(c.path) + (c.side < 0 ? " from the near side" : " from the far side"));
    RoadFeatureFixture g;
    engine::Transform& maze = g.scene.CreateObject("Maze").transform();
    // The parent sits ten units behind the wall, so the wall's local and world positions differ,
    // as they do under a real maze.
    maze.SetPosition(kSite + Vec3{0, 0, -10});
    SceneObject& wall = g.scene.Instantiate(Load(c.path), kSite, engine::kIdentityRotation, &maze);
    MazeTools& tool = *wall.GetComponent<MazeTools>();
    const auto* face = dynamic_cast<engine::BoxCollider*>(CollidersOf(wall).first.at(0));
    ASSERT_NE(face, nullptr);
    // Touching the solid face, as close as the physics lets a pressing unit come.
    const float reach = face->size().z / 2 + 0.2f;
    g.Frames(1);
    // Read after the wall's first frame, so whatever it sets up then is already in the starting
    // figure.
    const int health = tool.hitWall.currentHealth;
    const std::string tag = c.side < 0 ? "Allied" : "Enemy";
    g.Unit(tag, kSite + Vec3{0.5f, 0, c.side * reach});
    g.Frames(2);
    if (tool.toolType == MazeToolType::HitWall) {
      // Exactly one less, although two frames have run: a unit that stays in the volume counts
      // once.
      EXPECT_EQ(tool.hitWall.currentHealth, health - 1);
    } else {
      EXPECT_EQ(c.side < 0 ? tool.pushWall.totalAlliedPusher : tool.pushWall.totalEnemyPusher, 1);
    }
  }
}

TEST(RoadContent, TheGunTurretShootsDownASoldierInRangeAndTheFlameBurnsOnlyWhatIsInFrontOfIt) {
  RoadFeatureFixture g;
  g.scene.Instantiate(Load("turrets/tower.json"), kSite, engine::kIdentityRotation);
  // A Ref turns false once its unit is destroyed, so the checks at the end can ask about units
  // that may be gone.
  engine::Ref<NPC> shotAt = &g.Unit("Allied", kSite + Vec3{-2.4f, 0, 1});
  // The flame turret faces +x across the road, as the nodes place them.
  const Vec3 flameAt = kSite + Vec3{20, 0, 0};
  g.scene.Instantiate(Load("turrets/flame_tower.json"), flameAt, engine::EulerToQuat({0, 90, 0}));
  engine::Ref<NPC> inFront = &g.Unit("Allied", flameAt + Vec3{2.4f, 0, 0.2f});
  // This unit is about 1.3 from the turret and the one behind 1.2, both nearer than the 2.4 of the
  // one in front, so they are spared by direction and not by distance.
  engine::Ref<NPC> beside = &g.Unit("Allied", flameAt + Vec3{0.6f, 0, 1.2f});
  engine::Ref<NPC> behind = &g.Unit("Allied", flameAt + Vec3{-1.2f, 0, 0});
  g.Simulate(2.5f);
  EXPECT_FALSE(shotAt) << "within 2.5 s of coming in range";
  EXPECT_FALSE(inFront) << "burnt in the first on phase";
  EXPECT_TRUE(beside);
  EXPECT_TRUE(behind);
}
