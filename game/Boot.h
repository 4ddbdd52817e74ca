#pragma once
// How the program brings the game up in a scene, and what the game adds to each trace record.

#include <nlohmann/json.hpp>

#include "engine/core/Scene.h"

/// Boots from the boot template of the data folder ("core/executor.json"); false, with the
/// template's errors logged, when it does not load.
bool BootGame(engine::Scene& scene);

/// Places a copy of the boot object; the game manager, the road, the cannon and the interface
/// follow over the next frames, ending in the menu.
void BootGame(engine::Scene& scene, const engine::SceneObject& executorTemplate);

/// The trace's game keys: state, stage, node, levels completed, balance, energy, unit counts and
/// the current node's fortress healths. Nothing is added before the game manager exists.
void WriteGameTraceFields(engine::Scene& scene, nlohmann::json& record);
