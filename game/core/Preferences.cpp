/*
 * Returns the preference store registered on the scene or, failing that, one held by a system of
 * the same scene, choosing afresh on each call.
 */
#include "game/core/Preferences.h"

namespace {
class InMemoryPreferences : public engine::SceneSystem {
 public:
  explicit InMemoryPreferences(engine::Scene& scene) : engine::SceneSystem(scene) {}
  engine::Prefs prefs;  ///< nothing on disk
};
}  // namespace

engine::Prefs& PreferencesOf(engine::Scene& scene) {
  if (engine::Prefs* registered = scene.FindService<engine::Prefs>()) return *registered;
  return scene.System<InMemoryPreferences>().prefs;
}
