#pragma once
// The endless ground around the road: a square grid of tiles drawn from one of several themes
// ("maps"), kept centred on the cannon. Each physics step the row or column of tiles the cannon
// left behind moves to the side it is heading for; a jump of more than half the grid lays the
// whole grid out again around it.

#include <cstdint>
#include <utility>
#include <vector>

#include "engine/core/Scene.h"
#include "game/camera/BGMaps.h"
#include "game/camera/GridCell.h"

class BGElement;
class GameManager;

class BGManager : public engine::Component {
  HW_COMPONENT(BGManager, engine::Component)
 public:
  static void DeclareFields(engine::Fields<BGManager>& f);

  int32_t gridSize = 5;                    ///< cells per side; made odd when the grid is generated
  engine::Vec3 backgroundOffset{0, 0, 0};  ///< added to the grid's base point
  std::vector<BGMaps> maps;                ///< the themes
  engine::Ref<GameManager> gm;             ///< set by the game manager
  int32_t mapIndex = 0;                    ///< theme in use, chosen by the game manager
  engine::Ref<engine::SceneObject> cell;   ///< the tile template drawn last
  engine::Ref<engine::Transform> target;   ///< what the grid follows (the cannon)

  /// Builds gridSize x gridSize tiles of the current theme around this object and fills their
  /// item slots. Called once the cannon has set target and backgroundOffset; calling it again
  /// replaces the tiles.
  void GenerateGrid();
  /// Fills every item slot of a tile with a copy of a drawn item.
  void GenerateItems(BGElement& element);
  /// Lays the whole grid out around `position`; the middle cell becomes the centre.
  void ResetCellsPositions(const engine::Vec3& position);
  /// Re-centres the grid on the tile nearest the target; nothing before the grid or a target exist.
  void UpdateGrid();
  /// The cell whose tile is nearest the target (the lowest index among equals); -1 without one.
  int32_t FindClosestPointIndex() const;
  /// Moves the tiles left behind when the cell at (offsetX, offsetY) from the old centre, now
  /// at `position`, became the centre; renumbers every cell from the new centre.
  void RecalculatePoints(const engine::Vec3& position, int32_t offsetX, int32_t offsetY);
  /// Cells on the side away from (row, column): the rows and columns beyond the grid's far
  /// edge once the centre has moved by that much. In index order, each cell once.
  std::vector<int32_t> GetEdgeCells(int32_t row, int32_t column) const;
  /// Shows the items of every tile again and hides those standing on the road.
  void UpdateElements();

  void FixedUpdate() override;

  const std::vector<GridCell>& cells() const { return _cells; }
  int32_t centerIndex() const { return _centerIndex; }
  float cellSpacing() const { return cellWidth; }

 private:
  std::vector<GridCell> _cells;  ///< gridSize^2 cells once generated
  int32_t _centerIndex = 0;      ///< the cell taken as the centre
  float cellWidth = 0.0f;        ///< distance between neighbouring cell centres

  /// The theme in use, or nullptr (logged) when mapIndex names none.
  const BGMaps* CurrentMap();
  void GetEdgeCells(int32_t row, int32_t column, std::vector<int32_t>& out) const;

  // Work lists of the per-step re-centring, kept so that a step allocates nothing.
  std::vector<int32_t> trailing_, leading_;
  std::vector<std::pair<int32_t, int32_t>> placesBefore_;  ///< (row, column) of every cell
  std::vector<uint8_t> moved_;
};
