#pragma once
#include "engine/core/Fields.h"
#include "engine/core/Ref.h"
#include "engine/core/SceneObject.h"

/// One candidate tile of a background theme.
struct BGTile {
  HW_RECORD(BGTile);

  engine::Ref<engine::SceneObject> bgElement;  ///< tile template carrying a BGElement
  float chance = 100.0f;                       ///< percent; 100 is a candidate in every draw
  float cellWidth = 8.0f;                      ///< added to the template's world x scale: the tile spacing
};
