#pragma once
// Gamepads: the desktop's game controllers as Input's pad. Controllers are opened when SDL
// reports them (at start for those already plugged in, later when one is plugged in) and
// forgotten when unplugged, letting go of whatever it held. All of them read as one pad: a
// button is held while any controller holds it, and the stick is the one moved last.
//
// The stick loses a dead zone and is rescaled so it still reaches 1; a trigger is a button,
// pressed beyond half its travel and released below a third, so a resting finger does not
// chatter. Rumble is not done here: ControllerHaptics opens the same controllers for that.

#include <cstdint>
#include <vector>

#include "engine/platform/Input.h"

union SDL_Event;
struct _SDL_GameController;

namespace engine {

class Gamepads {
 public:
  /// Starts SDL's game-controller subsystem (counted, so other users are unaffected).
  Gamepads();
  ~Gamepads();
  Gamepads(const Gamepads&) = delete;
  Gamepads& operator=(const Gamepads&) = delete;

  /// Feeds one SDL event; false when it is not a controller's. Button and axis events of a
  /// controller never opened here (as tests send them) are taken as that controller's too.
  bool HandleEvent(const SDL_Event& event, Input& input);
  int connectedCount() const;

  /// A raw stick reading (-32768..32767) with the dead zone removed, -1..1.
  static float StickValue(int16_t raw);
  static constexpr float kDeadZone = 0.24f;
  static constexpr float kTriggerPress = 0.5f, kTriggerRelease = 0.33f;

 private:
  struct Pad {
    int32_t id = -1;                       ///< SDL's instance id
    _SDL_GameController* handle = nullptr; ///< nullptr for a controller known only by its events
    bool buttons[static_cast<int>(PadButton::Count)] = {};
    float axes[static_cast<int>(PadAxis::Count)] = {};
  };
  Pad& PadOf(int32_t id);
  void Open(int deviceIndex);
  void Close(int32_t id);
  /// Tells Input what changed in the merged state.
  void Publish(Input& input);

  bool started_ = false;
  std::vector<Pad> pads_;
  int32_t lastMoved_ = -1;  ///< whose stick Input follows
  bool told_[static_cast<int>(PadButton::Count)] = {};
  float toldAxes_[static_cast<int>(PadAxis::Count)] = {};
};

}  // namespace engine
