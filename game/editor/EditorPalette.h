#pragma once
// The templates a designer can put on a road node, found under the data folder and sorted by
// what they are from the components they carry: gates (NPCMultipliers), obstacles (maze tools,
// walls), turrets (Tower), pick-ups (power-ups, belts, the game-over strip) and fortresses
// (NPCFortress). Road nodes, the level builder and the game's own objects are left out.

#include <string>
#include <vector>

#include "engine/assets/TemplateStore.h"

enum class PaletteKind { Gate, Obstacle, Turret, PickUp, Fortress };

struct PaletteEntry {
  PaletteKind kind;
  std::string path;  ///< data path ("gates/gate_x2.json")
  std::string name;  ///< the template root's name
};

/// What a template is on a road, or false when it is none of the palette's kinds.
bool ClassifyTemplate(const engine::SceneObject& root, PaletteKind& kind);

/// Every template under the store's data folder that is one of the kinds, by kind, then path.
/// Templates that fail to load are skipped (validate-templates reports them).
std::vector<PaletteEntry> ScanPalette(engine::TemplateStore& store);

const char* PaletteKindName(PaletteKind kind);
