#pragma once
// Runs a scene in a window: SDL events into Input, one Tick per frame, the frame drawn and
// shown, F11 for fullscreen, and an orderly stop when the window closes or the run's frame or
// time limit is reached.

#include <cstdint>
#include <string>

#include "app/AppHooks.h"
#include "engine/core/Scene.h"

namespace app {

struct WindowRun {
  int64_t frames = -1;        ///< stop after this many frames (-1: until closed)
  float seconds = -1.0f;      ///< stop after this much game time (-1: until closed)
  float fixedDt = 0.0f;       ///< > 0: every frame lasts exactly this; else the real frame time
  std::string screenshot;     ///< PNG written from the last frame before it is shown
  int width = 0, height = 0;  ///< 0: fit the desktop
  bool fullscreen = false;
  bool vsync = true;
};

/// Returns the process exit status: 0 after a normal run, 1 when no window could be opened or
/// the screenshot could not be written.
int RunWindowed(engine::Scene& scene, const WindowRun& run, const AppHooks& hooks);

}  // namespace app
