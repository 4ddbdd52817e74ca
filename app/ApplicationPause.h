#pragma once
// The one path by which the program pauses and resumes the game. The window's focus and
// background events, scripted "focus" events and the chaos player all come here, so a script
// sees exactly what a player leaving the window causes.

#include <functional>

#include "engine/core/Scene.h"

namespace app {

/// Pauses (`now` true: focus lost, sent to the background) or resumes the game once per change:
/// every held finger and button is let go, the scene's components hear of it, then `afterwards`
/// runs with the new state. Returns false, doing nothing, when `paused` already equals `now`.
bool SetApplicationPaused(engine::Scene& scene, bool& paused, bool now,
                          const std::function<void(bool paused)>& afterwards = {});

}  // namespace app
