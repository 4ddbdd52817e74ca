/*
 * Answers how the enabled groups from an element upwards affect it, walking the parents on every
 * call so that a changed group counts at once.
 */
#include "engine/ui/CanvasGroup.h"

namespace engine {

HW_REGISTER_COMPONENT(CanvasGroup);

void CanvasGroup::DeclareFields(Fields<CanvasGroup>& f) {
  f.Add("alpha", &CanvasGroup::alpha);
  f.Add("interactable", &CanvasGroup::interactable);
  f.Add("blocksRaycasts", &CanvasGroup::blocksRaycasts);
}

float CanvasGroup::AlphaAbove(const Transform& t) {
  float a = 1.0f;
  for (const Transform* p = &t; p; p = p->parent())
    if (const CanvasGroup* g = p->GetComponent<CanvasGroup>(); g && g->enabled()) a *= Mathf::Clamp01(g->alpha);
  // Alphas of 0.5 and 0.5 give 0.25; each is clamped before it multiplies.
  return a;
}

bool CanvasGroup::InteractableAt(const Transform& t) {
  for (const Transform* p = &t; p; p = p->parent())
    if (const CanvasGroup* g = p->GetComponent<CanvasGroup>(); g && g->enabled() && !g->interactable) return false;
  return true;
}

}  // namespace engine
