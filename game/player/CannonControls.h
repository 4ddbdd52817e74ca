#pragma once
// The cannon's keys and game-controller buttons, read from one frame's Input. The keyboard and
// the pad stand in for the finger: a held fire button is a held finger, and letting go of the
// last one is the finger lifting (a full bar then fires the giant). They steer by rate, not by
// place: there is no screen position to anchor a drag to, so holding a direction slides the
// steering value along until it is let go.

#include "engine/platform/Input.h"

struct CannonControls {
  float steer = 0.0f;         ///< -1..1: Left/A or D-pad left is -1, Right/D or right is 1, the stick its tilt
  bool fireHeld = false;      ///< Space, pad A or either trigger is held
  bool fireReleased = false;  ///< the last of them was let go in this frame

  static CannonControls Read(const engine::Input& input);
};
