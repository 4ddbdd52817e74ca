#pragma once
#include "engine/core/Fields.h"
#include "engine/render/Material.h"
#include "engine/render/RenderAssets.h"

/// The two looks of a gate's pane.
struct GateMaterials {
  HW_RECORD(GateMaterials);

  engine::AssetRef<engine::Material> normalGate;
  engine::AssetRef<engine::Material> killerGate;
};
