#pragma once
// CanvasGroup: fades and locks a whole branch of the interface at once. Its alpha multiplies
// everything drawn below it; a branch faded to nothing is neither drawn nor pressable.
// Groups below groups multiply.

#include "engine/core/Scene.h"

namespace engine {

class CanvasGroup final : public Component {
  HW_COMPONENT(CanvasGroup, Component)
 public:
  static void DeclareFields(Fields<CanvasGroup>& f);

  float alpha = 1.0f;           ///< 0..1, multiplies the branch's colours
  bool interactable = true;     ///< false: buttons below ignore presses and show as disabled
  bool blocksRaycasts = true;   ///< false: presses go through the branch to what lies below

  /// The alpha of every enabled group from `t` up to its canvas, multiplied.
  static float AlphaAbove(const Transform& t);
  /// False when an enabled group at or above `t` is not interactable.
  static bool InteractableAt(const Transform& t);
};

}  // namespace engine
