#pragma once
// What the game asks the interface about input, and how scripts press its buttons.
//
// The interface takes nothing away from Input: a touch that presses a button is still in
// Input's touches, so code that reads touches as the cannon's steering does keeps working. Code
// that wants a press on the interface not to steer too asks TouchBeganOnUi for the touch (or
// PrimaryPressBeganOnUi for the primary pointer) and skips it.

#include <string_view>

#include "engine/core/Scene.h"

namespace engine {

class UiInput {
 public:
  /// The primary pointer (mouse or first finger) is over a graphic that takes presses now.
  static bool IsPointerOverUi(Scene& scene);
  /// That touch is over a graphic that takes presses now; false for no such touch.
  static bool IsPointerOverUi(Scene& scene, int fingerId);
  /// That touch began over a graphic that takes presses (a button, a panel); true for the whole
  /// press, its release frame included.
  static bool TouchBeganOnUi(Scene& scene, int fingerId);
  /// The same, for the press the primary pointer is making (or just ended).
  static bool PrimaryPressBeganOnUi(Scene& scene);
};

/// Clicks an active, interactable button found by its object's name (or a path from a root
/// object, "Canvas/Victory/Next"): the first such button in creation order gets the click at the
/// start of the next frame. False, and nothing queued, when there is none. Used by the --input
/// scripts' "press" events and by the autoplay bot.
bool PressButton(Scene& scene, std::string_view name);

}  // namespace engine
