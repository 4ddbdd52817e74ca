/*
 * Folds one frame's keyboard and pad state into a steering value and two fire flags, keeping
 * nothing between calls.
 */
#include "game/player/CannonControls.h"

#include <algorithm>

using engine::Key;
using engine::PadButton;

CannonControls CannonControls::Read(const engine::Input& in) {
  CannonControls c;
  float keys = 0.0f;
  if (in.GetKey(Key::Left) || in.GetKey(Key::A) || in.GetPadButton(PadButton::DpadLeft)) keys -= 1.0f;
  if (in.GetKey(Key::Right) || in.GetKey(Key::D) || in.GetPadButton(PadButton::DpadRight)) keys += 1.0f;
  // Opposite keys cancel out and the stick adds on top: Right with half a tilt gives 1.5, cut to
  // 1.
  c.steer = std::clamp(keys + in.GetPadAxis(engine::PadAxis::LeftX), -1.0f, 1.0f);

  const PadButton fireButtons[] = {PadButton::A, PadButton::LeftTrigger, PadButton::RightTrigger};
  c.fireHeld = in.GetKey(Key::Space);
  bool letGo = in.GetKeyUp(Key::Space);
  for (PadButton b : fireButtons) {
    c.fireHeld = c.fireHeld || in.GetPadButton(b);
    letGo = letGo || in.GetPadButtonUp(b);
  }
  // Letting go of Space while pad A is still held is no release.
  c.fireReleased = letGo && !c.fireHeld;
  return c;
}
