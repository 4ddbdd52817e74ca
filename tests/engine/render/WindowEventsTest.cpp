/*
 * Feeds hand-made SDL events to FeedInputEvent and reads the resulting Input state after a frame.
 * Positions are scaled from window points to pixels and flipped to count from the bottom. The
 * return value tells the caller whether the event was an input event, so others, such as quit, can
 * be handled elsewhere.
 */
#include <gtest/gtest.h>

#include <SDL.h>

#include "engine/render/WindowEvents.h"
#include "support/SceneFixture.h"

using namespace engine;

namespace {
// Fills the union member that matches the type. SDL puts SDL_TOUCH_MOUSEID in which for mouse
// events it makes from touches.
SDL_Event Mouse(Uint32 type, int x, int y, Uint32 which = 0) {
  SDL_Event e{};
  e.type = type;
  if (type == SDL_MOUSEMOTION) {
    e.motion.x = x, e.motion.y = y, e.motion.which = which;
  } else {
    e.button.x = x, e.button.y = y, e.button.which = which, e.button.button = SDL_BUTTON_LEFT;
  }
  return e;
}
SDL_Event Finger(Uint32 type, float x, float y, SDL_FingerID id) {
  SDL_Event e{};
  e.type = type;
  e.tfinger.x = x, e.tfinger.y = y, e.tfinger.fingerId = id;
  return e;
}
}  // namespace

TEST(WindowEvents, PointerPositionsBecomePixelsFromTheBottomLeft) {
  SceneFixture f;
  Input& input = Input::Of(f.scene);
  // A high-density window: 100 x 200 points drawn into 200 x 400 pixels.
  const WindowMetrics metrics{100, 200, 200, 400};
  // Two pixels per point: x = 10 * 2 = 20, and y = 400 - 20 * 2 = 360.
  FeedInputEvent(Mouse(SDL_MOUSEBUTTONDOWN, 10, 20), input, metrics);
  f.Frames(1);
  ASSERT_TRUE(input.GetMouseButtonDown(0));
  EXPECT_EQ(input.mousePosition(), (Vec2{20, 360}));
  FeedInputEvent(Mouse(SDL_MOUSEBUTTONUP, 10, 20), input, metrics);
  f.Frames(1);
  // A touch: fractions of the window; its synthetic mouse copy is ignored.
  FeedInputEvent(Finger(SDL_FINGERDOWN, 0.25f, 0.75f, 7), input, metrics);
  // The same spot as the finger, (50, 100) in pixels. Taking both would register one tap twice.
  FeedInputEvent(Mouse(SDL_MOUSEBUTTONDOWN, 25, 150, SDL_TOUCH_MOUSEID), input, metrics);
  f.Frames(1);
  ASSERT_EQ(input.touchCount(), 1);
  EXPECT_EQ(input.GetTouch(0).position, (Vec2{50, 100}));
  EXPECT_EQ(input.GetTouch(0).fingerId, 7);
}

TEST(WindowEvents, HeldKeysDoNotRepeatAndOtherEventsAreLeftAlone) {
  SceneFixture f;
  Input& input = Input::Of(f.scene);
  const WindowMetrics metrics{100, 100, 100, 100};
  SDL_Event down{};
  down.type = SDL_KEYDOWN;
  down.key.keysym.sym = SDLK_SPACE;
  EXPECT_TRUE(FeedInputEvent(down, input, metrics));
  f.Frames(1);
  EXPECT_TRUE(input.GetKeyDown(Key::Space));
  // SDL sets repeat on the key-down events it sends while a key is held.
  down.key.repeat = 1;
  FeedInputEvent(down, input, metrics);
  f.Frames(1);
  EXPECT_TRUE(input.GetKey(Key::Space));
  EXPECT_FALSE(input.GetKeyDown(Key::Space)) << "a repeat is not a new press";
  SDL_Event quit{};
  quit.type = SDL_QUIT;
  EXPECT_FALSE(FeedInputEvent(quit, input, metrics));
}
