/*
 * Puts a sample screen over the demo road and binds its buttons' actions. The road is built first
 * and stays in the scene even when the screen fails to load. The reward handlers find their
 * objects by path on each click and skip what is missing; they hold a reference to the scene,
 * which must outlive them.
 */
#include "app/UiDemo.h"

#include <string>

#include "app/RenderDemo.h"
#include "engine/anim/Animator.h"
#include "engine/assets/TemplateStore.h"
#include "engine/core/Log.h"
#include "engine/ui/Button.h"
#include "engine/ui/Text.h"
#include "engine/ui/UISystem.h"

namespace app {
namespace {
using namespace engine;

Text* TextAt(Scene& scene, const char* path) {
  SceneObject* o = scene.Find(path);
  return o ? o->GetComponent<Text>() : nullptr;
}

}  // namespace

bool BuildUiDemo(Scene& scene) {
  BuildRenderDemoWorld(scene);
  TemplateResult screen = Templates::Load("ui/sample_screen.json");
  if (!screen) {
    Log::Error(screen.ErrorText());
    return false;
  }
  scene.Instantiate(*screen.root);

  // The screen names its buttons' actions; the demo gives them something to do.
  UISystem& ui = UISystem::Of(scene);
  // Shared by two handlers that outlive this function: DoubleReward makes it 600, Continue puts
  // back 300.
  auto reward = std::make_shared<int>(300);
  auto refill = [&scene] {
    if (SceneObject* fill = scene.Find("SampleScreen/Panel/Progress/Track/Fill"))
      if (auto* anim = fill->GetComponent<Animator>()) anim->SetTrigger("refill");
  };
  ui.BindAction("DoubleReward", [&scene, reward, refill](Button& button) {
    *reward *= 2;
    if (Text* t = TextAt(scene, "SampleScreen/Panel/Reward/Amount")) t->text = "+" + std::to_string(*reward);
    button.interactable = false;  // one doubling per victory
    refill();
  });
  ui.BindAction("Continue", [&scene, reward, refill](Button&) {
    *reward = 300;
    if (Text* t = TextAt(scene, "SampleScreen/Panel/Reward/Amount")) t->text = "+300";
    // Continue receives its own button, so the one DoubleReward switched off is found by path.
    if (SceneObject* d = scene.Find("SampleScreen/Panel/Double"))
      if (auto* b = d->GetComponent<Button>()) b->interactable = true;
    refill();
  });
  ui.BindAction("NoThanks", [](Button&) { Log::Info("no thanks"); });
  ui.BindAction("Settings", [](Button&) { Log::Info("settings"); });
  return true;
}

}  // namespace app
