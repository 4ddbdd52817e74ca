/*
 * Runs a button's clicks and shows its state through a graphic. state() is worked out afresh from
 * the interactable checks and the count of pointers held over the button; UpdateVisual then writes
 * it to the target graphic as a tint or a replacement sprite, which the graphic applies when
 * drawn. Only the tint has memory between updates, and OnDisable clears it.
 */
#include "engine/ui/Button.h"

#include "engine/ui/CanvasGroup.h"
#include "engine/ui/UISystem.h"

namespace engine {

HW_REGISTER_COMPONENT(Button);

void Button::DeclareFields(Fields<Button>& f) {
  f.Add("interactable", &Button::interactable);
  f.Add("transition", &Button::transition);
  f.Add("targetGraphic", &Button::targetGraphic);
  f.Add("normalColor", &Button::normalColor);
  f.Add("pressedColor", &Button::pressedColor);
  f.Add("disabledColor", &Button::disabledColor);
  f.Add("fadeDuration", &Button::fadeDuration);
  f.Add("pressedSprite", &Button::pressedSprite);
  f.Add("disabledSprite", &Button::disabledSprite);
  f.Add("pressedScale", &Button::pressedScale);
  f.Add("onClickActions", &Button::onClickActions);
}

bool Button::IsInteractable() const {
  return interactable && isActiveAndEnabled() && CanvasGroup::InteractableAt(transform());
}

// Without a scene the named actions are skipped, but the code listeners still run.
void Button::Press() {
  if (Scene* s = sceneOrNull()) {
    // A copy: an action may change the list it is run from.
    const std::vector<std::string> actions = onClickActions;
    UISystem& ui = UISystem::Of(*s);
    for (const std::string& name : actions) ui.RunAction(name, *this);
  }
  onClick.Invoke();
}

ButtonState Button::state() const {
  // Disabled wins over pressed, so a button locked while held shows as disabled at once.
  if (!IsInteractable()) return ButtonState::Disabled;
  return pressedOver_ > 0 ? ButtonState::Pressed : ButtonState::Normal;
}

Graphic* Button::resolvedTarget() const {
  if (Graphic* g = targetGraphic.get()) return g;
  return GetComponent<Graphic>();
}

void Button::UpdateVisual(float unscaledDt) {
  Graphic* target = resolvedTarget();
  if (!target) return;
  const ButtonState s = state();
  if (transition == ButtonTransition::SpriteSwap) {
    // Clears any tint left from a time when the transition was ColorTint.
    target->stateTint = {1, 1, 1, 1};
    // In the normal state this picks disabledSprite, but the next line then ignores it. An unset
    // sprite also gives null, which leaves the graphic's own sprite showing.
    const AssetRef<Sprite>& swap = s == ButtonState::Pressed ? pressedSprite : disabledSprite;
    target->stateSprite = s != ButtonState::Normal && swap ? swap.shared() : nullptr;
    return;
  }
  target->stateSprite = nullptr;
  if (transition == ButtonTransition::None) {
    target->stateTint = {1, 1, 1, 1};
    return;
  }
  const Color want = s == ButtonState::Pressed ? pressedColor : s == ButtonState::Disabled ? disabledColor : normalColor;
  // The first update after being enabled jumps to the wanted colour instead of fading; a zero
  // duration does the same and is kept out of the division.
  if (!tintStarted_ || fadeDuration <= 0) {
    shownTint_ = want;
    tintStarted_ = true;
  } else {
    // Every channel crosses its whole range in fadeDuration.
    const float step = unscaledDt / fadeDuration;
    // With fadeDuration 0.1 and 0.02 s per update the step is 0.2, so red going from 1 to 0.78
    // arrives in two updates.
    shownTint_ = {Mathf::MoveTowards(shownTint_.r, want.r, step), Mathf::MoveTowards(shownTint_.g, want.g, step),
                  Mathf::MoveTowards(shownTint_.b, want.b, step), Mathf::MoveTowards(shownTint_.a, want.a, step)};
  }
  target->stateTint = shownTint_;
}

void Button::OnDisable() {
  pressedOver_ = 0;
  tintStarted_ = false;
  // A switched-off button leaves its graphic as designed.
  if (Graphic* target = resolvedTarget()) {
    target->stateTint = {1, 1, 1, 1};
    target->stateSprite = nullptr;
  }
}

}  // namespace engine
