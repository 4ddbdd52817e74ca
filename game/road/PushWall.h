#pragma once
#include <cstdint>
#include <vector>

#include "engine/core/Fields.h"
#include "engine/core/Ref.h"
#include "engine/core/SceneObject.h"
#include "engine/render/Material.h"
#include "engine/render/TextMesh.h"

/// Settings and crowd counts of a wall that allied and enemy units push against each other; it
/// gives way when pushed to either end.
struct PushWall {
  HW_RECORD(PushWall);

  engine::Ref<engine::TextMesh> text;           ///< shows by how many units one side leads
  engine::AssetRef<engine::Material> redSurface;   ///< enemies are winning
  engine::AssetRef<engine::Material> blueSurface;  ///< allied units are winning
  engine::AssetRef<engine::Material> graySurface;  ///< a draw
  engine::Ref<engine::SceneObject> pusherMesh;  ///< the object whose renderer shows who is winning
  std::vector<engine::Ref<engine::SceneObject>> objectsToDestroy;  ///< removed with the wall
  /// Offsets along local z of the top (x) and bottom (y) end, from where the wall starts.
  engine::Vec2 moveArea{0, 0};
  float forcePower = 0.05f;     ///< how hard one unit of lead pushes
  int32_t totalAlliedPusher = 0;  ///< allied units inside the trigger volume now
  int32_t totalEnemyPusher = 0;   ///< enemy units inside the trigger volume now
  engine::Vec3 topPosition{0, 0, 0};     ///< local position of the top end
  engine::Vec3 bottomPosition{0, 0, 0};  ///< local position of the bottom end
};
