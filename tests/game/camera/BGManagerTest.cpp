// The background grid: its layout, how it follows the cannon, and what it draws from a theme.

#include <cmath>
#include <map>
#include <set>
#include <string>
#include <utility>

#include <gtest/gtest.h>

#include "engine/core/Log.h"
#include "game/camera/BGElement.h"
#include "game/camera/BGManager.h"
#include "tests/game/support/GameFixture.h"
#include "tests/support/SceneFixture.h"

namespace {
using engine::Vec3;

/// A background in an empty scene with one theme: a tile of x scale 1 with two item slots, and
/// a tree to put in them. The grid's target is a bare object standing in for the cannon.
struct GridFixture : SceneFixture {
  // One tile and one item, each with a chance of 100, make the draws certain. Tests that add no
  // entries of their own therefore get the same grid each time.
  GridFixture() {
    tile = &Tile("Meadow", 2);
    tree = &protos.Root("Tree");
    engine::SceneObject& holder = scene.CreateObject("Background");
    holder.transform().SetPosition(origin);
    bg = &holder.AddComponent<BGManager>();
    bg->maps.resize(1);
    bg->maps[0].tiles.push_back(TileEntry(*tile, 100.0f));
    bg->maps[0].items.push_back(ItemEntry(*tree, 100.0f));
    cannon = &scene.CreateObject("Cannon").transform();
    cannon->SetPosition(origin);
  }

  // Adds a tile template whose slots are direct children named Slot 0, Slot 1 and so on, one unit
  // apart along x. Tests look slots up by these names, and ItemsNamed relies on this depth.
  engine::SceneObject& Tile(const std::string& name, int slots) {
    engine::SceneObject& root = protos.Root(name);
    BGElement& element = root.AddComponent<BGElement>();
    for (int i = 0; i < slots; ++i)
      element.spawnPoints.emplace_back(&protos.Child(root, "Slot " + std::to_string(i), {1.0f + i, 0, 2.0f}).transform());
    return root;
  }
  // The default width of 8 plus the template's x scale of 1 gives the spacing of 9 that most
  // distances in these tests are built on.
  static BGTile TileEntry(engine::SceneObject& tile, float chance, float cellWidth = 8.0f) {
    BGTile t;
    t.bgElement = &tile;
    t.chance = chance;
    t.cellWidth = cellWidth;
    return t;
  }
  static BGItems ItemEntry(engine::SceneObject& item, float chance) {
    BGItems i;
    i.item = &item.transform();
    i.chance = chance;
    return i;
  }

  // The target is set here and not in the constructor, so a test can also look at the background
  // before it has a target or a grid.
  void Generate() {
    bg->target = cannon;
    bg->GenerateGrid();
  }
  /// One physics step with the cannon at `position`.
  void StepTo(const Vec3& position) {
    cannon->SetPosition(position);
    bg->UpdateGrid();
  }
  // The index belongs to the tile, not to its place: when the grid follows the cannon a tile keeps
  // its index while its row and column change.
  Vec3 TileAt(size_t i) const { return bg->cells()[i].transform->position(); }

  /// Every cell sits where its row and column say, measured from the centre cell, and the rows
  /// and columns cover the grid once each.
  void ExpectWholeGrid(const std::string& when) const {
    const auto& cells = bg->cells();
    const GridCell& centre = cells[static_cast<size_t>(bg->centerIndex())];
    EXPECT_EQ(centre.row, 0) << when;
    EXPECT_EQ(centre.column, 0) << when;
    const Vec3 c = centre.transform->position();
    // A grid of 5 gives 2, so rows and columns run from -2 to 2.
    const int h = bg->gridSize / 2;
    const float w = bg->cellSpacing();
    // Counting distinct places is enough for full coverage: 25 cells within -2 to 2 on both axes
    // can only differ from one another if each place is taken once.
    std::set<std::pair<int, int>> places;
    for (const GridCell& cell : cells) {
      EXPECT_LE(std::abs(cell.row), h) << when;
      EXPECT_LE(std::abs(cell.column), h) << when;
      places.insert({cell.row, cell.column});
      const Vec3 p = cell.transform->position();
      // Distances are taken from the centre tile and not from the cannon, so the check also holds
      // while the cannon stands off the centre or an offset is set.
      EXPECT_NEAR(p.x, c.x + w * cell.row, 1e-3f) << when << " row " << cell.row;
      EXPECT_NEAR(p.y, c.y, 1e-4f) << when;
      EXPECT_NEAR(p.z, c.z + w * cell.column, 1e-3f) << when << " column " << cell.column;
    }
    EXPECT_EQ(places.size(), cells.size()) << when << ": two cells share a place";
  }

  Prototypes protos;
  engine::SceneObject* tile = nullptr;
  engine::SceneObject* tree = nullptr;
  BGManager* bg = nullptr;
  engine::Transform* cannon = nullptr;
  // Away from zero on each axis, so a layout that ignored the background's own position would
  // fail.
  Vec3 origin{3.0f, 0.5f, -2.0f};
};

// Copies carry their template's name, which is how the tests tell what was drawn for a cell.
int CountNamed(const BGManager& bg, const std::string& name) {
  int n = 0;
  for (const GridCell& c : bg.cells()) n += c.transform->gameObject().name() == name;
  return n;
}

// Walks from cell to slot to item, so only items placed directly under a slot are counted.
int ItemsNamed(const BGManager& bg, const std::string& name) {
  int n = 0;
  for (const GridCell& c : bg.cells())
    for (engine::Transform* slot : c.transform->children())
      for (engine::Transform* item : slot->children()) n += item->gameObject().name() == name;
  return n;
}
}  // namespace

TEST(BGManager, GeneratingMakesTheGridOddAndLaysItOutAroundItself) {
  struct Case {
    int size, cells, centre;
  };
  // Even sizes go up to the next odd one, 4 to 5 and 0 to 1, because only an odd grid has a middle
  // cell. With 25 cells that is index 12.
  for (const Case& c : {Case{4, 25, 12}, Case{5, 25, 12}, Case{1, 1, 0}, Case{0, 1, 0}}) {
    GridFixture f;
    f.bg->gridSize = c.size;
    f.bg->backgroundOffset = {0.5f, -0.25f, 1.0f};
    f.Generate();
    const std::string when = "gridSize " + std::to_string(c.size);
    ASSERT_EQ(f.bg->cells().size(), static_cast<size_t>(c.cells)) << when;
    EXPECT_EQ(f.bg->gridSize * f.bg->gridSize, c.cells) << when << ": the odd size is kept";
    EXPECT_EQ(f.bg->centerIndex(), c.centre) << when;
    EXPECT_FLOAT_EQ(f.bg->cellSpacing(), 9.0f) << "x scale 1 plus a cell width of 8";
    const GridCell& centre = f.bg->cells()[static_cast<size_t>(c.centre)];
    EXPECT_EQ(centre.row, 0);
    EXPECT_EQ(centre.column, 0);
    const Vec3 p = centre.transform->position();
    // The origin plus the offset: 3 + 0.5, then 0.5 - 0.25, then -2 + 1.
    EXPECT_NEAR(p.x, 3.5f, 1e-4f) << when;
    EXPECT_NEAR(p.y, 0.25f, 1e-4f) << when;
    EXPECT_NEAR(p.z, -1.0f, 1e-4f) << when;
    f.ExpectWholeGrid(when);
    for (const GridCell& cell : f.bg->cells())
      EXPECT_EQ(cell.transform->parent(), &f.bg->transform()) << "tiles belong to the background";
  }
}

TEST(BGManager, RowsRunAlongXColumnsAlongZAndTheNearestTileIsFoundByIndex) {
  GridFixture f;
  f.Generate();
  const auto& cells = f.bg->cells();
  // In a fresh grid of 5 the row is the index divided by 5, minus 2, and the column is the
  // remainder minus 2. Index 17 is therefore row 1, column 0, the neighbour of the centre along x.
  EXPECT_EQ(cells[0].row, -2);
  EXPECT_EQ(cells[0].column, -2);
  EXPECT_EQ(cells[1].column, -1) << "the next index is the next column";
  EXPECT_EQ(cells[5].row, -1) << "every five, the next row";
  EXPECT_NEAR(f.TileAt(5).x - f.TileAt(0).x, 9.0f, 1e-4f);
  EXPECT_NEAR(f.TileAt(1).z - f.TileAt(0).z, 9.0f, 1e-4f);

  f.cannon->SetPosition(f.origin + Vec3{4.5f, 0, 0});  // halfway between cells 12 and 17
  EXPECT_EQ(f.bg->FindClosestPointIndex(), 12) << "among equals the lowest index";
  // Now 4.6 from cell 12 and 4.4 from cell 17.
  f.cannon->SetPosition(f.origin + Vec3{4.6f, 0, 0});
  EXPECT_EQ(f.bg->FindClosestPointIndex(), 17);
}

TEST(BGManager, TheSpacingComesFromTheTemplatesScaleAndTheLastTileDrawn) {
  GridFixture f;
  // Only x differs from 1, and 3 plus the cell width of 12 gives the expected 15.
  f.tile->transform().SetLocalScale({3.0f, 1.0f, 1.0f});
  f.bg->maps[0].tiles[0].cellWidth = 12.0f;
  f.Generate();
  EXPECT_FLOAT_EQ(f.bg->cellSpacing(), 15.0f);
  EXPECT_EQ(f.bg->cell.get(), f.tile) << "the tile template drawn last";
}

TEST(BGManager, AdvancingOneCellMovesTheTrailingTilesToTheFront) {
  struct Case {
    const char* name;
    int rows, columns;  // how far the cannon goes, in cells along x and z
    size_t moved;
  };
  // One step along an axis moves a line of 5 and two steps move 10. A diagonal step moves a row
  // and a column that share a corner, 5 + 5 - 1 = 9.
  for (const Case& c : {Case{"forward along x", 1, 0, 5}, Case{"back along z", 0, -1, 5},
                        Case{"diagonally", 1, 1, 9}, Case{"two rows at once", 2, 0, 10}}) {
    GridFixture f;
    f.Generate();
    std::vector<Vec3> before;
    for (size_t i = 0; i < f.bg->cells().size(); ++i) before.push_back(f.TileAt(i));
    // Saved before the step, because moved tiles are given new rows and columns and the check
    // below needs the old ones.
    std::vector<std::pair<int, int>> placesBefore;
    for (const GridCell& cell : f.bg->cells()) placesBefore.push_back({cell.row, cell.column});

    f.StepTo(f.origin + Vec3{9.0f * c.rows, 0, 9.0f * c.columns});

    size_t moved = 0;
    for (size_t i = 0; i < before.size(); ++i) {
      if (glm::distance(before[i], f.TileAt(i)) < 1e-4f) continue;
      ++moved;
      const auto [row, column] = placesBefore[i];
      // A tile was behind if its old row or column lay opposite to the direction of travel and far
      // enough out. One row forward allows only row -2; two rows forward allow -2 and -1.
      const bool trailing = (c.rows != 0 && row * c.rows < 0 && std::abs(row) > 2 - std::abs(c.rows)) ||
                            (c.columns != 0 && column * c.columns < 0 && std::abs(column) > 2 - std::abs(c.columns));
      EXPECT_TRUE(trailing) << c.name << ": cell " << i << " at " << row << "," << column << " was not behind";
      if (c.columns == 0) {
        EXPECT_EQ(f.bg->cells()[i].column, column) << c.name << ": a moved row keeps its columns";
      }
    }
    EXPECT_EQ(moved, c.moved) << c.name;
    f.ExpectWholeGrid(c.name);
    // A move of whole cells from a grid without an offset puts a tile exactly at the cannon, so
    // the distance is close to zero and not merely under half a cell.
    const Vec3 centre = f.TileAt(static_cast<size_t>(f.bg->centerIndex()));
    EXPECT_NEAR(glm::distance(centre, f.cannon->position()), 0.0f, 1e-3f) << c.name << ": centred on the cannon";
  }
}

TEST(BGManager, TheGridStaysWholeAndCentredAlongAWindingDrive) {
  GridFixture f;
  f.bg->gridSize = 7;
  f.bg->backgroundOffset = {2.0f, -0.3f, -1.5f};  // moved tiles must line up with the others
  f.Generate();
  Vec3 p = f.origin;
  // Forward, a diagonal, sideways and back: every step the centre is the tile nearest the cannon.
  const Vec3 legs[] = {{0, 0, 0.7f}, {0.5f, 0, 0.5f}, {-0.8f, 0, 0.1f}, {0, 0, -0.9f}};
  for (const Vec3& leg : legs)
    for (int step = 0; step < 120; ++step) {
      p += leg;
      f.StepTo(p);
      const Vec3 centre = f.TileAt(static_cast<size_t>(f.bg->centerIndex()));
      // Half the spacing: were the centre tile further away on an axis, a neighbour would be
      // nearer. The offset of 2 shifts the tiles but does not loosen this limit.
      ASSERT_LE(std::abs(centre.x - p.x), 4.5f + 1e-3f) << "step " << step;
      ASSERT_LE(std::abs(centre.z - p.z), 4.5f + 1e-3f) << "step " << step;
    }
  f.ExpectWholeGrid("after the drive");
}

TEST(BGManager, AJumpOfMoreThanHalfTheGridLaysItOutAroundTheTarget) {
  GridFixture f;
  f.bg->backgroundOffset = {0, -0.5f, 0};
  f.Generate();
  // The height changes as well, so the new layout has to take the target's y and not just its x
  // and z.
  const Vec3 far = f.origin + Vec3{0, 1.0f, 23.0f};  // half the grid is 22.5
  f.StepTo(far);
  EXPECT_EQ(f.bg->centerIndex(), 12);
  for (size_t i = 0; i < f.bg->cells().size(); ++i) {
    // The new layout numbers the tiles as a fresh grid does, so the index alone gives the row and
    // column.
    const int row = static_cast<int>(i) / 5 - 2, column = static_cast<int>(i) % 5 - 2;
    EXPECT_EQ(f.bg->cells()[i].row, row);
    EXPECT_EQ(f.bg->cells()[i].column, column);
    // The offset of -0.5 is applied again on top of the target's position.
    EXPECT_NEAR(glm::distance(f.TileAt(i), far + Vec3{9.0f * row, -0.5f, 9.0f * column}), 0.0f, 1e-4f) << i;
  }

  GridFixture near;
  near.Generate();
  // Here the nearest tile is two columns on, 18 units from the old centre and 4 from the cannon,
  // so another index becomes the centre.
  near.StepTo(near.origin + Vec3{0, 0, 22.0f});
  EXPECT_NE(near.bg->centerIndex(), 12) << "within half the grid it re-centres instead";
  near.ExpectWholeGrid("a long step within half the grid");
}

TEST(BGManager, NothingHappensBeforeTheGridOrWithoutATarget) {
  GridFixture f;
  f.bg->target = f.cannon;
  f.Frames(2);  // the physics steps call the update
  EXPECT_TRUE(f.bg->cells().empty());
  // Must do no harm while there are no cells.
  f.bg->UpdateElements();

  f.Generate();
  // The cannon moves 40 units, well past half the grid, so a step that still followed it would
  // shift the tiles. Exact equality is fair because nothing may touch them.
  f.bg->target = nullptr;
  const Vec3 before = f.TileAt(0);
  f.cannon->SetPosition(f.origin + Vec3{40, 0, 0});
  f.Frames(2);
  EXPECT_EQ(f.TileAt(0), before);

  f.bg->target = f.cannon;
  f.Frames(1);
  EXPECT_NE(f.TileAt(0), before) << "each physics step follows the target";
}

TEST(BGManager, GeneratingAgainReplacesTheTiles) {
  GridFixture f;
  f.Generate();
  // This reference turns false once the tile is destroyed, which shows that the old tile is gone
  // and not just dropped from the list.
  engine::Ref<engine::Transform> first = f.bg->cells()[0].transform;
  f.Generate();
  // Lets a frame pass before counting, so that the old tiles no longer hang under the background.
  // Leftovers would raise the count above 25.
  f.Frames(1);
  EXPECT_FALSE(first);
  EXPECT_EQ(f.bg->transform().childCount(), 25);
}

TEST(BGManager, TilesAndItemsAreDrawnByTheirChances) {
  GridFixture f;
  engine::SceneObject& rare = f.Tile("Rare", 2);
  engine::SceneObject& rock = f.protos.Root("Rock");
  engine::SceneObject& never = f.protos.Root("Never");
  BGMaps& map = f.bg->maps[0];
  map.tiles.push_back(GridFixture::TileEntry(rare, 50.0f));
  map.items.push_back(GridFixture::ItemEntry(rock, 50.0f));
  map.items.push_back(GridFixture::ItemEntry(never, 0.0f));
  // A grid this large gives 1681 tiles and 3362 slots, enough to measure shares. The standard
  // deviations are then about 0.011 and 0.007, so the tolerances below leave nearly four of them.
  f.bg->gridSize = 41;
  f.Generate();

  // A chance of 50 is a candidate in half the draws and then wins half of them.
  const double cells = 41.0 * 41.0;
  EXPECT_NEAR(CountNamed(*f.bg, "Rare") / cells, 0.25, 0.04);
  EXPECT_NEAR(ItemsNamed(*f.bg, "Rock") / (2 * cells), 0.25, 0.03);
  EXPECT_EQ(ItemsNamed(*f.bg, "Never"), 0);
  // The tree qualifies in each draw, so a slot holds either a tree or a rock and the two add up to
  // the number of slots.
  EXPECT_EQ(ItemsNamed(*f.bg, "Tree") + ItemsNamed(*f.bg, "Rock"), 2 * 41 * 41) << "a chance of 100 fills every slot";
}

TEST(BGManager, ADrawNoEntryQualifiesForLaysTheLikeliestTileAndLeavesTheSlotBare) {
  GridFixture f;
  engine::SceneObject& other = f.Tile("Other", 2);
  BGMaps& map = f.bg->maps[0];
  map.tiles[0].chance = 0.0f;
  // A chance of 1 rarely qualifies, so nearly all of the 81 cells depend on the fallback to the
  // highest chance. The tile at 0 may not appear either way.
  map.tiles.push_back(GridFixture::TileEntry(other, 1.0f));
  map.items[0].chance = 0.0f;
  f.bg->gridSize = 9;
  f.Generate();
  ASSERT_EQ(f.bg->cells().size(), 81u);
  EXPECT_EQ(CountNamed(*f.bg, "Meadow"), 0);
  EXPECT_EQ(CountNamed(*f.bg, "Other"), 81) << "no cell is left without ground";
  // Items have no such fallback: when none qualifies, the slot stays empty.
  EXPECT_EQ(ItemsNamed(*f.bg, "Tree"), 0);
  for (const GridCell& c : f.bg->cells())
    for (engine::Transform* slot : c.transform->children()) EXPECT_EQ(slot->childCount(), 0);
}

TEST(BGManager, TheThemeIsTheOneMapIndexNames) {
  GridFixture f;
  engine::SceneObject& dune = f.Tile("Dune", 2);
  engine::SceneObject& cactus = f.protos.Root("Cactus");
  f.bg->maps.resize(2);
  // A width of 10 differs from the first theme's 8, so the spacing of 11 checked below shows which
  // theme was used.
  f.bg->maps[1].tiles.push_back(GridFixture::TileEntry(dune, 100.0f, 10.0f));
  f.bg->maps[1].items.push_back(GridFixture::ItemEntry(cactus, 100.0f));
  f.bg->mapIndex = 1;
  f.Generate();
  EXPECT_EQ(CountNamed(*f.bg, "Dune"), 25);
  EXPECT_EQ(ItemsNamed(*f.bg, "Cactus"), 50);
  EXPECT_EQ(ItemsNamed(*f.bg, "Tree"), 0);
  EXPECT_FLOAT_EQ(f.bg->cellSpacing(), 11.0f);

  GridFixture missing;
  // Only one theme exists, so index 3 is out of range. Generating then logs one error and leaves
  // no cells.
  missing.bg->mapIndex = 3;
  engine::LogCapture log;
  missing.Generate();
  EXPECT_TRUE(missing.bg->cells().empty());
  EXPECT_EQ(log.Count("no background map 3", engine::LogLevel::Error), 1);
  // The target is set but there is no grid, so the physics steps that follow must cope with that.
  missing.Frames(2);
}

TEST(BGManager, ItemsStandInTheirSlotsFacingAsTheSlotDoes) {
  GridFixture f;
  engine::Transform& slot = f.tile->transform().Find("Slot 1")->transform();
  // The slot is turned on the template before generating, so its copies inherit the turn. Without
  // it, an item that ignored its slot's rotation would still pass.
  slot.SetLocalEulerAngles({0, 90, 0});
  f.tree->transform().SetLocalScale({2, 2, 2});
  f.Generate();
  // Looks at a copy in the grid, not at the template, since the items are placed under the copied
  // slots.
  engine::Transform& tile = *f.bg->cells()[7].transform;
  engine::Transform& copySlot = *tile.Find("Slot 1");
  ASSERT_EQ(copySlot.childCount(), 1);
  engine::Transform& item = *copySlot.GetChild(0);
  EXPECT_NEAR(glm::distance(item.position(), copySlot.position()), 0.0f, 1e-4f);
  EXPECT_NEAR(item.eulerAngles().y, 90.0f, 1e-3f);
  // The tile and the slot both have scale 1, so the world scale of 2 can only come from the item's
  // template.
  EXPECT_NEAR(item.lossyScale().x, 2.0f, 1e-4f) << "the item keeps its own size";
}
