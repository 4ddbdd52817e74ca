#pragma once
// ControllerHaptics: the desktop's Haptics. A pulse rumbles every connected game controller
// that can rumble, through SDL; with none connected it does nothing. Controllers plugged in
// later are picked up at the next pulse, as long as the window loop pumps SDL's events.

#include <vector>

#include "engine/platform/Haptics.h"

struct _SDL_GameController;

namespace engine {

class ControllerHaptics final : public Haptics {
 public:
  /// Starts SDL's game-controller subsystem (SDL counts the starts, so the window's own
  /// start is unaffected); without it every pulse is simply skipped.
  ControllerHaptics();
  ~ControllerHaptics() override;
  ControllerHaptics(const ControllerHaptics&) = delete;
  ControllerHaptics& operator=(const ControllerHaptics&) = delete;

  std::string operatingSystem() const override;
  bool Rumble(int64_t milliseconds) override;
  void StopRumble() override;

  /// Controllers open now.
  int controllerCount() const { return static_cast<int>(controllers_.size()); }

 private:
  /// Opens newly connected controllers and forgets unplugged ones.
  void Refresh();

  bool sdlStarted_ = false;
  std::vector<_SDL_GameController*> controllers_;
};

}  // namespace engine
