#pragma once
// Button: a click is a press and a release on the same button (the pointer may wander off and
// come back in between). A click runs, in order, the designer's named actions (`onClickActions`,
// bound by the game with UISystem::BindAction) and then the listeners code added to `onClick`.
//
// A button that is not interactable (its flag, its component disabled, or a CanvasGroup above
// that is not interactable) still takes presses away from what lies below, but does nothing
// with them. It shows its state through its target graphic: normal, pressed (while a pointer
// that pressed it is over it) or disabled, by colour tint, by sprite or not at all, and may
// shrink a little while pressed.

#include <memory>
#include <string>
#include <vector>

#include "engine/assets/AssetStore.h"
#include "engine/core/Scene.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/Sprite.h"
#include "engine/ui/UIEvent.h"

namespace engine {

HW_ENUM(ButtonTransition, None, ColorTint, SpriteSwap)
HW_ENUM(ButtonState, Normal, Pressed, Disabled)

class Button final : public Component {
  HW_COMPONENT(Button, Component)
 public:
  static void DeclareFields(Fields<Button>& f);

  bool interactable = true;
  ButtonTransition transition = ButtonTransition::ColorTint;
  Ref<Graphic> targetGraphic;                       ///< none: the first graphic on its own object
  Color normalColor{1, 1, 1, 1};
  Color pressedColor{0.78f, 0.78f, 0.78f, 1};
  Color disabledColor{0.78f, 0.78f, 0.78f, 0.5f};
  float fadeDuration = 0.1f;                        ///< seconds (real time) from one tint to the next
  AssetRef<Sprite> pressedSprite;                   ///< SpriteSwap
  AssetRef<Sprite> disabledSprite;                  ///< SpriteSwap
  float pressedScale = 1.0f;                        ///< size of the button and its contents while pressed
  std::vector<std::string> onClickActions;          ///< named actions, run before the code listeners

  UIEvent onClick;  ///< listeners added by code; not copied with the object

  /// Interactable, enabled, active, and no CanvasGroup above forbids it.
  bool IsInteractable() const;
  /// Runs a click now: the named actions, then the listeners. Does not check IsInteractable.
  void Press();
  ButtonState state() const;
  /// The graphic that shows the state.
  Graphic* resolvedTarget() const;

  /// Moves the shown state toward the current one by `unscaledDt`; the interface system calls it.
  void UpdateVisual(float unscaledDt);
  /// The scale drawn now (pressedScale while pressed, else 1).
  float drawScale() const {
    return pressedScale != 1.0f && pressedOver_ > 0 && state() == ButtonState::Pressed ? pressedScale : 1.0f;
  }

  void OnDisable() override;

 private:
  friend class UISystem;
  int pressedOver_ = 0;        ///< pointers holding a press on it that are over it now
  Color shownTint_{1, 1, 1, 1};
  bool tintStarted_ = false;
};

}  // namespace engine
