// A background tile hides the items that would stand on the road, which it finds with a short
// ray against the road's physics layer.

#include <string>

#include <gtest/gtest.h>

#include "engine/core/Layers.h"
#include "engine/physics/BoxCollider.h"
#include "game/camera/BGElement.h"
#include "tests/support/SceneFixture.h"

namespace {
using engine::Vec3;

/// A tile at the origin with one item slot at (0, 0, 0) holding a tree.
struct TileFixture : SceneFixture {
  TileFixture() {
    engine::SceneObject& root = scene.CreateObject("Tile");
    tile = &root.AddComponent<BGElement>();
    slot = &scene.CreateObject("Slot", &root.transform());
    scene.CreateObject("Tree", &slot->transform());
    tile->spawnPoints.emplace_back(&slot->transform());
  }
  /// A 4 x 0.2 x 4 slab, the road's shape, centred at `centre`.
  engine::SceneObject& Road(const Vec3& centre, int layer = engine::Layers::Water) {
    engine::SceneObject& road = scene.CreateObject("Road");
    road.SetLayer(layer);
    road.transform().SetPosition(centre);
    road.AddComponent<engine::BoxCollider>().SetSize({4.0f, 0.2f, 4.0f});
    return road;
  }
  /// Lets the physics world take in what was just made, then asks the tile.
  bool SlotShownAfterUpdate() {
    Frames(1);
    tile->UpdateItemsByRoad();
    return slot->activeSelf();
  }

  BGElement* tile = nullptr;
  engine::SceneObject* slot = nullptr;
};
}  // namespace

TEST(BGElement, ASlotIsHiddenWhereItsRayMeetsTheRoad) {
  struct Case {
    const char* name;
    Vec3 road;
    int layer;
    bool shown;
  };
  const int water = engine::Layers::Water;
  for (const Case& c : {
           Case{"the road's top at the slot", {0, -0.1f, 0}, water, false},
           Case{"the road a little above the slot", {0, 0.5f, 0}, water, false},
           Case{"the road beyond the ray's top", {0, 0.85f, 0}, water, true},
           Case{"the road below the ray's start", {0, -2.5f, 0}, water, true},
           Case{"the road beside the slot", {2.2f, -0.1f, 0}, water, true},
           Case{"a slab that is not road", {0, -0.1f, 0}, engine::Layers::Default, true},
       }) {
    TileFixture f;
    f.Road(c.road, c.layer);
    EXPECT_EQ(f.SlotShownAfterUpdate(), c.shown) << c.name;
    EXPECT_TRUE(f.slot->transform().GetChild(0)->gameObject().activeInHierarchy() == c.shown) << c.name;
  }
}

TEST(BGElement, TheRayFollowsTheTilesOwnUpAxis) {
  TileFixture f;
  f.tile->transform().SetEulerAngles({0, 0, 90});
  f.Road({0, -0.1f, 0});
  EXPECT_TRUE(f.SlotShownAfterUpdate()) << "a tile on its side looks sideways, past the road";

  TileFixture sideways;
  sideways.tile->transform().SetEulerAngles({0, 0, 90});
  const Vec3 up = sideways.tile->transform().up();
  engine::SceneObject& road = sideways.Road(Vec3{0, -2.3f, 0} + up * 1.5f);
  road.transform().SetEulerAngles({0, 0, 90});
  EXPECT_FALSE(sideways.SlotShownAfterUpdate());
}

TEST(BGElement, TheNextUpdateShowsASlotAgainOnceTheRoadHasGone) {
  TileFixture f;
  engine::SceneObject& road = f.Road({0, -0.1f, 0});
  engine::SceneObject& spare = f.scene.CreateObject("Spare", &f.tile->transform());
  spare.SetActive(false);
  EXPECT_FALSE(f.SlotShownAfterUpdate());
  EXPECT_TRUE(spare.activeSelf()) << "every direct child of the tile is shown first";

  f.scene.Destroy(road);
  EXPECT_TRUE(f.SlotShownAfterUpdate());
}

TEST(BGElement, AClearanceKeepsBroadItemsOffTheRoadsEdge) {
  for (const float clearance : {0.0f, 1.0f}) {
    TileFixture f;
    f.tile->roadClearance = clearance;
    f.Road({2.5f, -0.1f, 0});  // the road's edge half a unit from the slot
    EXPECT_EQ(f.SlotShownAfterUpdate(), clearance == 0.0f) << "clearance " << clearance;
  }
}
