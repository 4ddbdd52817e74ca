#include "app/ApplicationPause.h"

#include "engine/platform/Input.h"

namespace app {

bool SetApplicationPaused(engine::Scene& scene, bool& paused, bool now, const std::function<void(bool)>& afterwards) {
  if (paused == now) return false;
  paused = now;
  // A press the player was making when the window went away is over; it must not wait for a
  // release that will never come.
  if (now) engine::Input::Of(scene).ReleaseAll();
  scene.SendApplicationPause(now);
  if (afterwards) afterwards(now);
  return true;
}

}  // namespace app
