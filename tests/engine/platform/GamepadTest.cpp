// Game controllers into Input: several read as one pad, the stick loses its dead zone and its
// y points up, triggers are buttons with a gap between press and release, and an unplugged
// controller lets go of what it held. SDL events are made here; no controller is needed.

#include <SDL.h>

#include <gtest/gtest.h>

#include "engine/platform/Gamepad.h"
#include "support/SceneFixture.h"

using namespace engine;

namespace {
SDL_Event ButtonEvent(int32_t pad, Uint8 button, bool down) {
  SDL_Event e{};
  e.type = down ? SDL_CONTROLLERBUTTONDOWN : SDL_CONTROLLERBUTTONUP;
  e.cbutton.which = pad;
  e.cbutton.button = button;
  return e;
}
SDL_Event AxisEvent(int32_t pad, Uint8 axis, int16_t value) {
  SDL_Event e{};
  e.type = SDL_CONTROLLERAXISMOTION;
  e.caxis.which = pad;
  e.caxis.axis = axis;
  e.caxis.value = value;
  return e;
}
SDL_Event Removed(int32_t pad) {
  SDL_Event e{};
  e.type = SDL_CONTROLLERDEVICEREMOVED;
  e.cdevice.which = pad;
  return e;
}
}  // namespace

TEST(Gamepad, TwoControllersReadAsOnePadAndAnUnpluggedOneLetsGo) {
  SceneFixture f;
  Input& in = Input::Of(f.scene);
  Gamepads pads;
  pads.HandleEvent(ButtonEvent(1, SDL_CONTROLLER_BUTTON_A, true), in);
  pads.HandleEvent(ButtonEvent(2, SDL_CONTROLLER_BUTTON_A, true), in);
  f.Frames(1);
  EXPECT_TRUE(in.GetPadButtonDown(PadButton::A));
  pads.HandleEvent(ButtonEvent(1, SDL_CONTROLLER_BUTTON_A, false), in);
  f.Frames(1);
  EXPECT_TRUE(in.GetPadButton(PadButton::A)) << "the second controller still holds it";
  EXPECT_FALSE(in.GetPadButtonUp(PadButton::A));
  pads.HandleEvent(AxisEvent(2, SDL_CONTROLLER_AXIS_LEFTX, 32767), in);
  f.Frames(1);
  EXPECT_EQ(in.GetPadAxis(PadAxis::LeftX), 1.0f);
  EXPECT_TRUE(pads.HandleEvent(Removed(2), in));
  f.Frames(1);
  EXPECT_TRUE(in.GetPadButtonUp(PadButton::A));
  EXPECT_EQ(in.GetPadAxis(PadAxis::LeftX), 0.0f);
  SDL_Event other{};
  other.type = SDL_KEYDOWN;
  EXPECT_FALSE(pads.HandleEvent(other, in)) << "not a controller's event";
}

TEST(Gamepad, TheStickHasADeadZoneAndPointsUpAndTriggersPressPastHalfway) {
  struct Case {
    int16_t raw;
    float value;
  };
  for (const Case& c : {Case{0, 0.0f}, Case{7000, 0.0f}, Case{32767, 1.0f}, Case{-32768, -1.0f}}) {
    EXPECT_NEAR(Gamepads::StickValue(c.raw), c.value, 1e-4f) << c.raw;
  }
  EXPECT_NEAR(Gamepads::StickValue(static_cast<int16_t>(32767 * (Gamepads::kDeadZone + (1 - Gamepads::kDeadZone) / 2))),
              0.5f, 1e-3f);

  SceneFixture f;
  Input& in = Input::Of(f.scene);
  Gamepads pads;
  pads.HandleEvent(AxisEvent(1, SDL_CONTROLLER_AXIS_LEFTY, -32768), in);  // pushed away: SDL's up
  f.Frames(1);
  EXPECT_EQ(in.GetPadAxis(PadAxis::LeftY), 1.0f);

  std::vector<bool> held;
  for (int16_t raw : {int16_t(12000), int16_t(20000), int16_t(14000), int16_t(9000), int16_t(17000)}) {
    pads.HandleEvent(AxisEvent(1, SDL_CONTROLLER_AXIS_TRIGGERRIGHT, raw), in);
    f.Frames(1);
    held.push_back(in.GetPadButton(PadButton::RightTrigger));
  }
  // Pressed beyond half its travel; a finger resting at 0.43 keeps it pressed; below a third lets go.
  EXPECT_EQ(held, (std::vector<bool>{false, true, true, false, true}));
}
