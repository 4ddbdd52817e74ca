/*
 * Builds the list of templates that the road editor offers. ScanPalette first gathers the JSON
 * paths under the data folder, then loads each one and lets ClassifyTemplate decide its kind from
 * the component types found anywhere in its object tree. Templates without a kind drop out, and
 * the rest are sorted for display.
 */
#include "game/editor/EditorPalette.h"

#include <algorithm>
#include <filesystem>

#include "engine/assets/PrototypeTree.h"
#include "engine/core/TypeInfo.h"

namespace {

// IsA also accepts types derived from the named one. A name that the registry does not know counts
// as absent, so a misspelt rule fails silently.
bool Has(const std::vector<const engine::SceneObject*>& tree, const char* typeName) {
  const engine::TypeInfo* type = engine::TypeRegistry::Find(typeName);
  if (!type) return false;
  for (const engine::SceneObject* o : tree)
    for (const auto& c : o->components())
      if (c->Type().IsA(*type)) return true;
  return false;
}

// Folders of assets and of the game's own objects: nothing there goes on a road.
bool Skipped(const std::string& first) {
  static const char* kSkip[] = {"anim", "materials", "meshes", "textures", "fonts", "sounds", "ui", "core", "road"};
  return std::any_of(std::begin(kSkip), std::end(kSkip), [&](const char* s) { return first == s; }) ||
         first.starts_with(".");
}

}  // namespace

const char* PaletteKindName(PaletteKind kind) {
  switch (kind) {
    case PaletteKind::Gate: return "Gates";
    case PaletteKind::Obstacle: return "Obstacles";
    case PaletteKind::Turret: return "Turrets";
    case PaletteKind::PickUp: return "Pick-ups";
    case PaletteKind::Fortress: return "Fortresses";
  }
  return "";
}

// `kind` is written only when the result is true. The exclusions are tested first and over the
// whole tree, so one NPC component in a child rules out a template that also carries a gate.
bool ClassifyTemplate(const engine::SceneObject& root, PaletteKind& kind) {
  std::vector<const engine::SceneObject*> tree;
  engine::CollectTree(root, tree);
  for (const char* game : {"RoadNode", "StartNode", "GameManager", "Executor", "NPC"})
    if (Has(tree, game)) return false;
  struct Rule {
    const char* type;
    PaletteKind kind;
  };
  // In this order: a fortress may carry a turret, a turret a gate's look.
  static const Rule kRules[] = {
      {"NPCFortress", PaletteKind::Fortress}, {"Tower", PaletteKind::Turret},         {"NPCMultipliers", PaletteKind::Gate},
      {"PowerUp", PaletteKind::PickUp},       {"ConveyorBelt", PaletteKind::PickUp},  {"GameoverZone", PaletteKind::PickUp},
      {"MazeTools", PaletteKind::Obstacle},   {"HitWall", PaletteKind::Obstacle},     {"PushWall", PaletteKind::Obstacle},
      {"PingPongMover", PaletteKind::Obstacle}, {"PingPongRotator", PaletteKind::Obstacle},
  };
  // The first match wins: a tree with both NPCFortress and Tower is a Fortress, not a Turret.
  for (const Rule& r : kRules)
    if (Has(tree, r.type)) {
      kind = r.kind;
      return true;
    }
  return false;
}

std::vector<PaletteEntry> ScanPalette(engine::TemplateStore& store) {
  namespace fs = std::filesystem;
  std::vector<std::string> paths;
  const fs::path root = store.dataRoot();
  std::error_code ec;
  for (auto it = fs::recursive_directory_iterator(root, fs::directory_options::skip_permission_denied, ec);
       it != fs::recursive_directory_iterator(); it.increment(ec)) {
    // The error_code overloads report failure here instead of throwing; the scan then stops and
    // goes on with the paths gathered so far.
    if (ec) break;
    const fs::path relative = fs::relative(it->path(), root, ec);
    // Only the first part of the path is tested, so "ui/a.json" is skipped but "gates/ui/a.json"
    // is not. Turning off recursion keeps the walk from entering a skipped folder at all.
    if (relative.empty() || Skipped(relative.begin()->string())) {
      if (it->is_directory()) it.disable_recursion_pending();
      continue;
    }
    if (it->is_regular_file() && it->path().extension() == ".json") paths.push_back(relative.generic_string());
  }
  std::vector<PaletteEntry> out;
  for (const std::string& path : paths) {
    engine::TemplateResult r = store.Load(path);
    PaletteKind kind;
    // Classification must succeed before `kind` is read, because it is uninitialised until then.
    if (r && ClassifyTemplate(*r.root, kind)) out.push_back({kind, path, r.root->name()});
  }
  // Directory order is unspecified, so the sort gives a stable list; kinds follow the order of the
  // PaletteKind enum.
  std::sort(out.begin(), out.end(), [](const PaletteEntry& a, const PaletteEntry& b) {
    return a.kind != b.kind ? a.kind < b.kind : a.path < b.path;
  });
  return out;
}
