/*
 * Answers whether a pointer is over the interface now or began its press there, and clicks buttons
 * by name. The first kind casts a fresh ray; the second reads what UISystem recorded at its frame
 * start, so it holds even after the finger slides off.
 */
#include "engine/ui/UiInput.h"

#include <vector>

#include "engine/platform/Input.h"
#include "engine/ui/Button.h"
#include "engine/ui/UISystem.h"

namespace engine {

bool UiInput::IsPointerOverUi(Scene& scene) {
  UISystem* ui = scene.FindSystem<UISystem>();
  return ui && ui->Raycast(Input::Of(scene).mousePosition()) != nullptr;
}

bool UiInput::IsPointerOverUi(Scene& scene, int fingerId) {
  UISystem* ui = scene.FindSystem<UISystem>();
  if (!ui) return false;
  for (const Touch& t : Input::Of(scene).touches())
    if (t.fingerId == fingerId) return ui->Raycast(t.position) != nullptr;
  return false;
}

bool UiInput::TouchBeganOnUi(Scene& scene, int fingerId) {
  const UISystem* ui = scene.FindSystem<UISystem>();
  return ui && ui->PressBeganOnUi(fingerId);
}

bool UiInput::PrimaryPressBeganOnUi(Scene& scene) {
  const Input& in = Input::Of(scene);
  // The release frame counts too, as UISystem still keeps the pointer then.
  if (!in.GetMouseButton(0) && !in.GetMouseButtonUp(0)) return false;
  return TouchBeganOnUi(scene, in.primaryPointerId());
}

bool PressButton(Scene& scene, std::string_view name) {
  std::vector<SceneObject*> candidates;
  // A slash means a path, giving at most one candidate.
  if (name.find('/') != std::string_view::npos) {
    if (SceneObject* o = scene.Find(name)) candidates.push_back(o);
  } else {
    scene.FindAllByName(name, candidates);
  }
  for (SceneObject* o : candidates) {
    std::vector<Button*> buttons;
    o->GetComponents(buttons);
    for (Button* b : buttons) {
      if (b->IsInteractable()) {
        // The first interactable button wins. True means queued: the click runs at the next frame
        // start, if the button is still interactable.
        UISystem::Of(scene).QueueClick(*b);
        return true;
      }
    }
  }
  return false;
}

}  // namespace engine
