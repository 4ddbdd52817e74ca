/*
 * Lays a square grid of randomly drawn background tiles and keeps it around a moving target by
 * carrying the tiles left behind to the front instead of creating new ones. GenerateGrid has to
 * run first, since it builds the cells and their spacing; without cells the update in each fixed
 * step does nothing. That update makes the tile nearest the target the new centre and renumbers
 * rows and columns so that the centre is 0, 0 again.
 */
#include "game/camera/BGManager.h"

#include <algorithm>
#include <cstdlib>
#include <string>

#include "engine/core/Log.h"
#include "game/camera/BGElement.h"
#include "game/core/GameManager.h"

HW_REGISTER_COMPONENT(BGManager);

namespace {
bool IsCandidate(float chance, float v) { return chance / 100.0f >= v; }

/// Draws one entry: v is uniform in [0, 1], the candidates are the entries whose chance reaches
/// it, and one of them wins uniformly. -1 when none qualifies.
template <class Entry>
int DrawByChance(const std::vector<Entry>& entries, engine::Random& random) {
  // One v serves the whole draw: with chances 100, 50 and 20 and v = 0.4, the first two entries
  // qualify and each wins half the time.
  const float v = random.value();
  int candidates = 0;
  for (const Entry& e : entries) candidates += IsCandidate(e.chance, v);
  if (candidates == 0) return -1;
  int pick = random.Range(0, candidates);
  // The && keeps pick from counting down on entries that do not qualify.
  for (size_t i = 0; i < entries.size(); ++i)
    if (IsCandidate(entries[i].chance, v) && pick-- == 0) return static_cast<int>(i);
  return -1;
}

/// A cell is never left without ground: when no tile qualifies, the likeliest one is laid.
int DrawTile(const std::vector<BGTile>& tiles, engine::Random& random) {
  const int drawn = DrawByChance(tiles, random);
  if (drawn >= 0) return drawn;
  // Ties keep the earliest entry. The list must not be empty, which GenerateGrid checks before
  // drawing.
  int likeliest = 0;
  for (size_t i = 1; i < tiles.size(); ++i)
    if (tiles[i].chance > tiles[static_cast<size_t>(likeliest)].chance) likeliest = static_cast<int>(i);
  return likeliest;
}
}  // namespace

void BGManager::DeclareFields(engine::Fields<BGManager>& f) {
  f.Add("gridSize", &BGManager::gridSize);
  f.Add("backgroundOffset", &BGManager::backgroundOffset);
  f.Add("maps", &BGManager::maps);
  f.Add("mapIndex", &BGManager::mapIndex);
}

const BGMaps* BGManager::CurrentMap() {
  if (mapIndex >= 0 && static_cast<size_t>(mapIndex) < maps.size()) return &maps[static_cast<size_t>(mapIndex)];
  engine::Log::Error("BGManager: no background map " + std::to_string(mapIndex) + " among " +
                     std::to_string(maps.size()));
  return nullptr;
}

void BGManager::GenerateGrid() {
  if (gridSize < 1) {
    engine::Log::Error("BGManager: gridSize must be at least 1, got " + std::to_string(gridSize));
    gridSize = 1;
  }
  // An odd size gives the grid a single middle cell with equal sides: 4 becomes 5, numbered -2 to
  // 2.
  if (gridSize % 2 == 0) ++gridSize;

  for (const GridCell& old : _cells)
    if (old.transform) scene().Destroy(old.transform->gameObject());
  // Cleared before the map is checked, so a missing map or one without tiles leaves an empty grid,
  // which UpdateGrid ignores.
  _cells.clear();

  const BGMaps* map = CurrentMap();
  if (!map) return;
  if (map->tiles.empty()) {
    engine::Log::Warning("BGManager: background map " + std::to_string(mapIndex) + " has no tiles");
    return;
  }

  const size_t count = static_cast<size_t>(gridSize) * static_cast<size_t>(gridSize);
  _cells.resize(count);
  trailing_.reserve(count);
  leading_.reserve(count);
  placesBefore_.resize(count);
  moved_.resize(count);

  engine::Transform& self = transform();
  for (GridCell& slot : _cells) {
    const BGTile& tile = map->tiles[static_cast<size_t>(DrawTile(map->tiles, random()))];
    cell = tile.bgElement;
    // The cell still gets a row and column, so the numbering stays complete without a tile there.
    if (!cell) continue;
    // Every tile overwrites the spacing, so the last one drawn spaces the whole grid.
    cellWidth = cell->transform().lossyScale().x + tile.cellWidth;
    engine::SceneObject& copy = scene().Instantiate(*cell, self.position(), self.rotation(), &self);
    if (BGElement* element = copy.GetComponent<BGElement>()) GenerateItems(*element);
    slot.transform = &copy.transform();
  }
  // Places can be set only now, because cellWidth is not final until the last tile is drawn.
  ResetCellsPositions(self.position());
}

void BGManager::GenerateItems(BGElement& element) {
  const BGMaps* map = CurrentMap();
  if (!map || map->items.empty()) return;
  for (const engine::Ref<engine::Transform>& spawnPoint : element.spawnPoints) {
    if (!spawnPoint) continue;
    // A draw that no item qualifies for leaves the slot bare, as does an entry without an item.
    const int drawn = DrawByChance(map->items, random());
    if (drawn < 0) continue;
    const engine::Ref<engine::Transform>& item = map->items[static_cast<size_t>(drawn)].item;
    if (!item) continue;
    engine::SceneObject& copy = scene().Instantiate(item->gameObject(), spawnPoint->position(),
                                                    spawnPoint->rotation(), &element.transform());
    // As a child of the slot, the item disappears with it when the tile hides slots on the road.
    copy.transform().SetParent(spawnPoint.get());
  }
}

// Rows run along x, columns along z. With gridSize 5, index 7 gets row 7 / 5 - 2 = -1 and column 7
// % 5 - 2 = 0; the centre, 25 / 2 = 12, gets 0, 0.
void BGManager::ResetCellsPositions(const engine::Vec3& position) {
  const int32_t n = gridSize, h = n / 2;
  const float w = cellWidth;
  for (size_t i = 0; i < _cells.size(); ++i) {
    GridCell& c = _cells[i];
    c.row = static_cast<int32_t>(i) / n - h;
    c.column = static_cast<int32_t>(i) % n - h;
    if (c.transform)
      c.transform->SetPosition({position.x + backgroundOffset.x + w * static_cast<float>(c.row),
                                position.y + backgroundOffset.y,
                                position.z + backgroundOffset.z + w * static_cast<float>(c.column)});
  }
  _centerIndex = n * n / 2;
}

void BGManager::FixedUpdate() { UpdateGrid(); }

void BGManager::UpdateGrid() {
  if (_cells.empty() || !target) return;
  const engine::Vec3 followed = target->position();
  if (const engine::Transform* centre = _cells[static_cast<size_t>(_centerIndex)].transform.get()) {
    // Beyond half the grid's width, 25 units for five tiles of 10, the target may have left the
    // grid, so the whole of it is laid out afresh.
    if (glm::distance(centre->position(), followed) > cellWidth * static_cast<float>(gridSize) * 0.5f) {
      ResetCellsPositions(followed);
      return;
    }
  }
  const int32_t closest = FindClosestPointIndex();
  if (closest < 0) return;
  _centerIndex = closest;
  const GridCell& c = _cells[static_cast<size_t>(closest)];
  RecalculatePoints(c.transform->position(), c.row, c.column);
}

int32_t BGManager::FindClosestPointIndex() const {
  if (!target) return -1;
  const engine::Vec3 followed = target->position();
  int32_t best = -1;
  float bestDistance = 0.0f;
  for (size_t i = 0; i < _cells.size(); ++i) {
    const engine::Transform* tile = _cells[i].transform.get();
    if (!tile) continue;
    const engine::Vec3 d = tile->position() - followed;
    const float distance = glm::dot(d, d);
    if (best < 0 || distance < bestDistance) {
      best = static_cast<int32_t>(i);
      bestDistance = distance;
    }
  }
  return best;
}

std::vector<int32_t> BGManager::GetEdgeCells(int32_t row, int32_t column) const {
  std::vector<int32_t> out;
  GetEdgeCells(row, column, out);
  return out;
}

// Collects the cells on the side opposite to the offset, as many rows or columns deep as the
// offset is large. With gridSize 5 and row 1 that is row -2; the negated offset gives row 2.
void BGManager::GetEdgeCells(int32_t row, int32_t column, std::vector<int32_t>& out) const {
  out.clear();
  const int32_t h = gridSize / 2;
  const auto inRows = [&](const GridCell& c) {
    return row != 0 && row * c.row < 0 && std::abs(c.row) > h - std::abs(row);
  };
  if (row != 0)
    for (size_t i = 0; i < _cells.size(); ++i)
      if (inRows(_cells[i])) out.push_back(static_cast<int32_t>(i));
  if (column != 0)
    for (size_t i = 0; i < _cells.size(); ++i) {
      const GridCell& c = _cells[i];
      // Corner cells the row pass has taken are skipped, so none is listed twice.
      if (!inRows(c) && column * c.column < 0 && std::abs(c.column) > h - std::abs(column))
        out.push_back(static_cast<int32_t>(i));
    }
}

void BGManager::RecalculatePoints(const engine::Vec3& position, int32_t offsetX, int32_t offsetY) {
  if (offsetX == 0 && offsetY == 0) return;  // the centre stayed: nothing moves or renumbers
  GetEdgeCells(offsetX, offsetY, trailing_);
  GetEdgeCells(-offsetX, -offsetY, leading_);
  placesBefore_.resize(_cells.size());
  moved_.assign(_cells.size(), 0);
  // Copied first because a cell can be both trailing and leading. For offset 1, 1 in a grid of 5,
  // the cell at -2, 2 trails by row and leads by column; its old place must still be readable
  // after it moves.
  for (size_t i = 0; i < _cells.size(); ++i) placesBefore_[i] = {_cells[i].row, _cells[i].column};

  // Each trailing cell takes the place one grid-width beyond a leading cell. `position` already
  // holds the background offset, so moved tiles line up with a fresh layout.
  const float w = cellWidth;
  const size_t moves = std::min(trailing_.size(), leading_.size());
  for (size_t k = 0; k < moves; ++k) {
    GridCell& c = _cells[static_cast<size_t>(trailing_[k])];
    // The old place is reused relative to the new centre: after a step of one row, a cell from row
    // -2 lands in row 2, which was row 3 before.
    const auto [row, column] = placesBefore_[static_cast<size_t>(leading_[k])];
    if (c.transform)
      c.transform->SetPosition({position.x + w * static_cast<float>(row), position.y,
                                position.z + w * static_cast<float>(column)});
    c.row = row;
    c.column = column;
  }
  for (int32_t index : trailing_) moved_[static_cast<size_t>(index)] = 1;
  for (size_t i = 0; i < _cells.size(); ++i) {
    if (moved_[i]) continue;
    _cells[i].row -= offsetX;
    _cells[i].column -= offsetY;
  }
}

// Slots are judged where the tiles stand at the time of the call; RecalculatePoints moves tiles
// without rechecking them.
void BGManager::UpdateElements() {
  for (const GridCell& c : _cells) {
    if (!c.transform) continue;
    if (BGElement* element = c.transform->GetComponent<BGElement>()) element->UpdateItemsByRoad();
  }
}
