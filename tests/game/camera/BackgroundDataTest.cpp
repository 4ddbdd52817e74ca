// The game's own background: every theme in data/ is complete, and over the real road its
// scenery stands beside the road, never on it.

#include <algorithm>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/assets/TemplateStore.h"
#include "engine/core/Layers.h"
#include "engine/physics/BoxCollider.h"
#include "engine/render/MeshRenderer.h"
#include "game/camera/BGElement.h"
#include "game/camera/BGManager.h"
#include "game/core/GameManager.h"
#include "game/player/Player.h"
#include "tests/game/support/GameFixture.h"

namespace {
using engine::Vec3;

/// Horizontal distance from `p` to the footprint of a road slab (a box collider on Water).
float DistanceToRoad(const engine::BoxCollider& road, const Vec3& p) {
  const engine::Transform& t = road.transform();
  // Working in the slab's own space, measured from the collider's centre, lets one clamp serve a
  // road that is turned in the world. A slab 4 wide and centred at the origin clamps a point at x
  // = 5 to 2, so the distance is 3. A point already over the slab clamps to itself and gives 0.
  Vec3 local = t.InverseTransformPoint(p) - road.center();
  local.x = std::clamp(local.x, -road.size().x * 0.5f, road.size().x * 0.5f);
  local.z = std::clamp(local.z, -road.size().z * 0.5f, road.size().z * 0.5f);
  const Vec3 nearest = t.TransformPoint(local + road.center());
  return glm::distance(engine::Vec2(nearest.x, nearest.z), engine::Vec2(p.x, p.z));
}
}  // namespace

// The template is examined as loaded, without a scene. any_of is false on an empty list, so a
// theme with no tiles or no items fails here as well as one whose entries all have a chance below
// 100.
TEST(BackgroundData, EveryThemeHasGroundAndSceneryThatAlwaysQualify) {
  engine::TemplateResult result = engine::Templates::Load("camera/background.json");
  ASSERT_TRUE(result) << result.ErrorText();
  const BGManager& bg = *result.root->GetComponent<BGManager>();
  EXPECT_GE(bg.maps.size(), 4u);
  for (size_t m = 0; m < bg.maps.size(); ++m) {
    const BGMaps& map = bg.maps[m];
    const auto always = [](const auto& entry) { return entry.chance >= 100.0f; };
    EXPECT_TRUE(std::any_of(map.tiles.begin(), map.tiles.end(), always)) << "map " << m;
    EXPECT_TRUE(std::any_of(map.items.begin(), map.items.end(), always)) << "map " << m;
    for (const BGTile& tile : map.tiles) {
      // This and the element check are assertions because the lines after them dereference both
      // pointers.
      ASSERT_TRUE(tile.bgElement) << "map " << m;
      const BGElement* element = tile.bgElement->GetComponent<BGElement>();
      ASSERT_NE(element, nullptr) << tile.bgElement->name();
      EXPECT_FALSE(element->spawnPoints.empty()) << tile.bgElement->name();
      // The road test below finds slots by walking a cell's direct children, so a slot nested
      // deeper would escape its distance check.
      for (const auto& slot : element->spawnPoints)
        EXPECT_EQ(slot->parent(), &tile.bgElement->transform()) << tile.bgElement->name() << ": slots are direct children";
      std::vector<engine::Transform*> parts;
      tile.bgElement->GetComponentsInChildren(parts, true);
      for (engine::Transform* part : parts)
        EXPECT_NE(part->gameObject().layer(), engine::Layers::Water) << part->gameObject().name() << " would hide every item";
      EXPECT_NE(tile.bgElement->GetComponentInChildren<engine::MeshRenderer>(), nullptr) << "ground to stand on";
    }
    for (const BGItems& item : map.items) EXPECT_TRUE(item.item) << "map " << m;
  }
}

TEST(BackgroundData, EachThemesSceneryStandsBesideTheRoadAndNeverOnIt) {
  GameFixture g;
  g.BootFromData();
  GameManager& gm = g.gm();
  ASSERT_TRUE(gm.bgManager && gm.player);
  BGManager& bg = *gm.bgManager;
  bg.target = &gm.player->transform();

  // The slabs are gathered once, since changing the theme does not touch the road. The minimum of
  // two matters: with no slab the nearest distance would stay at 1e9 and the clearance check would
  // pass without testing anything.
  std::vector<const engine::BoxCollider*> roads;
  g.scene.ForEachObjectOfType<engine::BoxCollider>([&](const engine::BoxCollider& c) {
    if (c.gameObject().layer() == engine::Layers::Water) roads.push_back(&c);
  });
  ASSERT_GE(roads.size(), 2u);

  for (int32_t m = 0; m < static_cast<int32_t>(bg.maps.size()); ++m) {
    // The index has to be set before the grid is generated, and the items are read after
    // UpdateElements has run. The name check below confirms that the cells really come from the
    // chosen theme.
    bg.mapIndex = m;
    bg.GenerateGrid();
    bg.UpdateElements();
    std::set<std::string> tileNames;
    for (const BGTile& tile : bg.maps[static_cast<size_t>(m)].tiles) tileNames.insert(tile.bgElement->name());

    int beside = 0, shown = 0;
    for (const GridCell& cell : bg.cells()) {
      EXPECT_TRUE(tileNames.count(cell.transform->gameObject().name())) << "map " << m;
      for (engine::Transform* slot : cell.transform->children()) {
        if (!slot->gameObject().activeInHierarchy()) continue;
        for (engine::Transform* item : slot->children()) {
          // An item without a mesh draws nothing, so it neither counts as shown nor has to keep
          // clear of the road.
          if (item->gameObject().GetComponentInChildren<engine::MeshRenderer>() == nullptr) continue;
          ++shown;
          float nearest = 1e9f;
          for (const engine::BoxCollider* road : roads) nearest = std::min(nearest, DistanceToRoad(*road, item->position()));
          // The distance is taken from the item's position, not from the edge of its mesh. An item
          // at 0.5 fails, one at 3 passes and also counts as beside the road, and one at 8 passes
          // without counting.
          EXPECT_GT(nearest, 0.7f) << "map " << m << ": " << item->gameObject().name() << " at " << item->position().x << ","
                                   << item->position().z;
          beside += nearest < 6.0f;
        }
      }
    }
    // These two floors keep the loops above from passing on a grid that shows nothing, or on one
    // whose scenery all stands far away.
    EXPECT_GT(shown, 200) << "map " << m;
    EXPECT_GT(beside, 5) << "map " << m << ": scenery lines the road";
  }
}
