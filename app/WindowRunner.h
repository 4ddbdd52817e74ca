#pragma once
// Runs a scene in a window: SDL events into Input (game controllers too, plugged in at any time),
// one Tick per frame, the frame drawn and shown in the window's portrait play area (between bars
// in a wide window), F11 for fullscreen, F3 for frame statistics, F1 for the developer
// inspector, and an orderly stop when the window closes or the run's frame or time limit is
// reached.

#include <functional>
#include <string>

#include "engine/core/Scene.h"

namespace app {

struct WindowRun {
  float fixedDt = 0.0f;       ///< > 0: every frame lasts exactly this; else the real frame time
  std::string screenshot;     ///< PNG written from the last frame before it is shown
  int width = 0, height = 0;  ///< 0: fit the desktop
  bool fullscreen = false;
  bool vsync = true;
  bool inspector = false;     ///< the developer inspector open from the start
  std::string placementFile;  ///< where the window's size and place are remembered; "" for none
};

/// What the application does in the loop.
struct WindowLoop {
  std::function<void(float dt)> frame;        ///< one frame: scripted input, the tick, the trace
  std::function<bool()> wantsMoreFrames;      ///< false once the run's frame or time limit is reached
  std::function<void(bool paused)> paused;    ///< after the scene heard of a pause or a resume
};

/// Returns the process exit status: 0 after a normal run, 1 when no window could be opened or
/// the screenshot could not be written. The caller sends the scene its quit afterwards.
int RunWindowed(engine::Scene& scene, const WindowRun& run, const WindowLoop& loop);

}  // namespace app
