/*
 * Rumbles game controllers through SDL, holding a handle to each one it has opened. A pulse first
 * refreshes that list, so no connect or disconnect events need handling here; stopping uses the
 * list as the last pulse left it. If the subsystem did not start, the list stays empty.
 */
#include "engine/platform/ControllerHaptics.h"

#include <SDL.h>
#include <sys/utsname.h>

#include <algorithm>
#include <limits>

#include "engine/core/Log.h"

namespace engine {

ControllerHaptics::ControllerHaptics() {
  sdlStarted_ = SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER) == 0;
  if (!sdlStarted_) Log::Info(std::string("haptics: no game controllers (") + SDL_GetError() + ")");
}

ControllerHaptics::~ControllerHaptics() {
  // Handles are closed before the subsystem they belong to is shut down.
  for (SDL_GameController* c : controllers_) SDL_GameControllerClose(c);
  if (sdlStarted_) SDL_QuitSubSystem(SDL_INIT_GAMECONTROLLER);
}

std::string ControllerHaptics::operatingSystem() const {
  std::string os = SDL_GetPlatform();
  utsname u{};
  if (uname(&u) == 0) os += std::string(" ") + u.release + " (" + u.machine + ")";
  return os;
}

void ControllerHaptics::Refresh() {
  std::erase_if(controllers_, [](SDL_GameController* c) {
    if (SDL_GameControllerGetAttached(c)) return false;
    SDL_GameControllerClose(c);
    return true;
  });
  for (int i = 0, n = SDL_NumJoysticks(); i < n; ++i) {
    if (!SDL_IsGameController(i)) continue;
    // Device indices shift as controllers come and go; the instance id stays with one connection,
    // so it tells whether the controller is already open.
    const SDL_JoystickID id = SDL_JoystickGetDeviceInstanceID(i);
    const bool known = std::any_of(controllers_.begin(), controllers_.end(), [&](SDL_GameController* c) {
      return SDL_JoystickInstanceID(SDL_GameControllerGetJoystick(c)) == id;
    });
    if (known) continue;
    if (SDL_GameController* c = SDL_GameControllerOpen(i)) controllers_.push_back(c);
  }
}

bool ControllerHaptics::Rumble(int64_t milliseconds) {
  if (!sdlStarted_ || milliseconds <= 0) return false;
  Refresh();
  // Clamped because a plain cast would wrap: 4294967296 ms would become 0.
  const Uint32 ms = static_cast<Uint32>(std::min<int64_t>(milliseconds, std::numeric_limits<Uint32>::max()));
  bool any = false;
  // Both motors at full strength: the nearest a controller comes to a phone's single motor.
  for (SDL_GameController* c : controllers_) any |= SDL_GameControllerRumble(c, 0xFFFF, 0xFFFF, ms) == 0;
  // True when at least one controller accepted the pulse.
  return any;
}

void ControllerHaptics::StopRumble() {
  for (SDL_GameController* c : controllers_) SDL_GameControllerRumble(c, 0, 0, 0);
}

}  // namespace engine
