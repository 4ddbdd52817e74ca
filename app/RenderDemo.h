#pragma once
// A small scene that shows what the renderer draws: a road over grass, the cannon with its
// scrolling treads and trails, blue soldiers marching through an "X2" gate, red zombies coming
// from a fortress whose health counts down, sparks, coins and a top bar. `hordeway --demo render`.

#include <vector>

#include "engine/core/Scene.h"
#include "engine/render/MaterialPropertyBlock.h"

namespace app {

/// Animates the demo: marching units, the swaying cannon, spinning coins, the fortress's hits.
class RenderDemoDirector : public engine::Component {
  HW_COMPONENT(RenderDemoDirector, engine::Component)
 public:
  std::vector<engine::Ref<engine::Transform>> allies, enemies, coins;
  engine::Ref<engine::Transform> cannon;
  std::vector<engine::Ref<engine::SceneObject>> treads;
  engine::Ref<engine::SceneObject> fortressText, sparks;
  int health = 30;

  void Update() override;

 private:
  float hitClock_ = 0.0f;
  float lastCannonX_ = 0.0f;
  engine::MaterialPropertyBlock treadBlock_;
};

void BuildRenderDemo(engine::Scene& scene);
/// The same scene without its top bar, as a backdrop for the interface demo.
void BuildRenderDemoWorld(engine::Scene& scene);

}  // namespace app
