/*
 * Turns SDL controller events into one merged pad for Input. HandleEvent updates the record of the
 * controller concerned, then Publish combines all records and sends only the differences from what
 * Input was last told. Records are keyed by SDL's instance id and may exist without an open
 * handle, so events alone are enough to drive them. Unplugging erases a record before publishing,
 * which is how its held buttons and stick get released.
 */
#include "engine/platform/Gamepad.h"

#include <SDL.h>

#include <algorithm>
#include <cmath>

#include "engine/core/Log.h"

namespace engine {
namespace {

// Returns false and leaves out untouched for buttons the game has no use for. Triggers are missing
// here because SDL reports them as axes.
bool MapButton(Uint8 b, PadButton& out) {
  switch (b) {
    case SDL_CONTROLLER_BUTTON_A: out = PadButton::A; return true;
    case SDL_CONTROLLER_BUTTON_B: out = PadButton::B; return true;
    case SDL_CONTROLLER_BUTTON_X: out = PadButton::X; return true;
    case SDL_CONTROLLER_BUTTON_Y: out = PadButton::Y; return true;
    case SDL_CONTROLLER_BUTTON_BACK: out = PadButton::Back; return true;
    case SDL_CONTROLLER_BUTTON_START: out = PadButton::Start; return true;
    case SDL_CONTROLLER_BUTTON_LEFTSHOULDER: out = PadButton::LeftShoulder; return true;
    case SDL_CONTROLLER_BUTTON_RIGHTSHOULDER: out = PadButton::RightShoulder; return true;
    case SDL_CONTROLLER_BUTTON_DPAD_UP: out = PadButton::DpadUp; return true;
    case SDL_CONTROLLER_BUTTON_DPAD_DOWN: out = PadButton::DpadDown; return true;
    case SDL_CONTROLLER_BUTTON_DPAD_LEFT: out = PadButton::DpadLeft; return true;
    case SDL_CONTROLLER_BUTTON_DPAD_RIGHT: out = PadButton::DpadRight; return true;
    default: return false;
  }
}

constexpr int kButtons = static_cast<int>(PadButton::Count);
constexpr int kAxes = static_cast<int>(PadAxis::Count);

}  // namespace

Gamepads::Gamepads() {
  started_ = SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER) == 0;
  if (!started_) Log::Info(std::string("gamepads: no game controllers (") + SDL_GetError() + ")");
}

Gamepads::~Gamepads() {
  // Handles are closed before the subsystem they belong to is shut down.
  for (Pad& p : pads_)
    if (p.handle) SDL_GameControllerClose(p.handle);
  if (started_) SDL_QuitSubSystem(SDL_INIT_GAMECONTROLLER);
}

int Gamepads::connectedCount() const {
  return static_cast<int>(std::count_if(pads_.begin(), pads_.end(), [](const Pad& p) { return p.handle != nullptr; }));
}

float Gamepads::StickValue(int16_t raw) {
  // The negative range is one step longer: -32768 / 32767 falls just below -1, hence the clamp.
  const float v = std::max(-1.0f, static_cast<float>(raw) / 32767.0f);
  const float a = std::fabs(v);
  if (a <= kDeadZone) return 0.0f;
  // Rescaling starts from zero at the dead zone's edge, so there is no jump. A raw 20316 is about
  // 0.62, giving (0.62 - 0.24) / 0.76 = 0.5, and copysign restores the direction.
  return std::copysign(std::min(1.0f, (a - kDeadZone) / (1.0f - kDeadZone)), v);
}

// Finds the record or adds an empty one. The reference holds only until pads_ next grows or loses
// an entry.
Gamepads::Pad& Gamepads::PadOf(int32_t id) {
  auto it = std::find_if(pads_.begin(), pads_.end(), [&](const Pad& p) { return p.id == id; });
  if (it != pads_.end()) return *it;
  pads_.push_back(Pad{});
  pads_.back().id = id;
  return pads_.back();
}

void Gamepads::Open(int deviceIndex) {
  if (!started_ || !SDL_IsGameController(deviceIndex)) return;
  SDL_GameController* c = SDL_GameControllerOpen(deviceIndex);
  if (!c) {
    Log::Warning(std::string("gamepads: cannot open a controller (") + SDL_GetError() + ")");
    return;
  }
  const int32_t id = SDL_JoystickInstanceID(SDL_GameControllerGetJoystick(c));
  // Events may already have created this record without a handle; it is then reused with its
  // button and stick state.
  Pad& p = PadOf(id);
  if (p.handle) {
    SDL_GameControllerClose(c);  // already open: SDL counts opens, keep one
    return;
  }
  p.handle = c;
  const char* name = SDL_GameControllerName(c);
  Log::Info(std::string("gamepads: connected ") + (name ? name : "a controller"));
}

void Gamepads::Close(int32_t id) {
  auto it = std::find_if(pads_.begin(), pads_.end(), [&](const Pad& p) { return p.id == id; });
  if (it == pads_.end()) return;
  if (it->handle) SDL_GameControllerClose(it->handle);
  pads_.erase(it);
  // Without this, lastMoved_ would go on naming a controller that has no record.
  if (lastMoved_ == id) lastMoved_ = -1;
  Log::Info("gamepads: a controller was unplugged");
}

bool Gamepads::HandleEvent(const SDL_Event& e, Input& input) {
  switch (e.type) {
    case SDL_CONTROLLERDEVICEADDED:
      Open(e.cdevice.which);  // a device index here
      return true;
    case SDL_CONTROLLERDEVICEREMOVED:
      Close(e.cdevice.which);  // an instance id here
      // Close only drops the record; this call sends the resulting button releases and stick
      // change to Input.
      Publish(input);
      return true;
    case SDL_CONTROLLERBUTTONDOWN:
    case SDL_CONTROLLERBUTTONUP: {
      PadButton b;
      if (MapButton(e.cbutton.button, b))
        PadOf(e.cbutton.which).buttons[static_cast<int>(b)] = e.type == SDL_CONTROLLERBUTTONDOWN;
      Publish(input);
      return true;
    }
    case SDL_CONTROLLERAXISMOTION: {
      Pad& p = PadOf(e.caxis.which);
      const int16_t raw = e.caxis.value;
      switch (e.caxis.axis) {
        case SDL_CONTROLLER_AXIS_LEFTX:
        case SDL_CONTROLLER_AXIS_LEFTY: {
          // SDL's y grows downward; ours grows up, as the screen's does.
          const bool x = e.caxis.axis == SDL_CONTROLLER_AXIS_LEFTX;
          const float v = StickValue(raw);
          p.axes[static_cast<int>(x ? PadAxis::LeftX : PadAxis::LeftY)] = x ? v : -v;
          // Only a reading outside the dead zone takes the lead, so jitter from a resting stick
          // cannot steal it from another controller.
          if (v != 0.0f) lastMoved_ = p.id;
          break;
        }
        case SDL_CONTROLLER_AXIS_TRIGGERLEFT:
        case SDL_CONTROLLER_AXIS_TRIGGERRIGHT: {
          const int b = static_cast<int>(e.caxis.axis == SDL_CONTROLLER_AXIS_TRIGGERLEFT ? PadButton::LeftTrigger
                                                                                         : PadButton::RightTrigger);
          const float v = std::max(0.0f, static_cast<float>(raw) / 32767.0f);
          // Between the two thresholds the state stays as it was. A raw 16384 (just over 0.5)
          // presses, easing to 13000 (about 0.40) still holds, and 10000 (about 0.31) releases.
          if (!p.buttons[b] && v >= kTriggerPress) p.buttons[b] = true;
          else if (p.buttons[b] && v < kTriggerRelease) p.buttons[b] = false;
          break;
        }
        default: break;
      }
      Publish(input);
      return true;
    }
    default:
      return false;
  }
}

void Gamepads::Publish(Input& input) {
  for (int b = 0; b < kButtons; ++b) {
    const bool held = std::any_of(pads_.begin(), pads_.end(), [&](const Pad& p) { return p.buttons[b]; });
    // Compared with the last state sent, so a second controller pressing a held button sends
    // nothing, and the release goes out only once both have let go.
    if (held == told_[b]) continue;
    told_[b] = held;
    if (held) input.PadButtonDown(static_cast<PadButton>(b));
    else input.PadButtonUp(static_cast<PadButton>(b));
  }
  // The stick that moved last leads; when it rests, any other one still pushed takes over.
  const Pad* lead = nullptr;
  for (const Pad& p : pads_)
    if (p.id == lastMoved_) lead = &p;
  // Both axes come from one controller, never a mix of two. If several others are pushed, the last
  // in pads_ wins; if none is, the lead stays at rest or null and both axes read 0.
  if (!lead || (lead->axes[0] == 0.0f && lead->axes[1] == 0.0f))
    for (const Pad& p : pads_)
      if (p.axes[0] != 0.0f || p.axes[1] != 0.0f) lead = &p;
  for (int a = 0; a < kAxes; ++a) {
    const float v = lead ? lead->axes[a] : 0.0f;
    if (v == toldAxes_[a]) continue;
    toldAxes_[a] = v;
    input.PadAxisMove(static_cast<PadAxis>(a), v);
  }
}

}  // namespace engine
