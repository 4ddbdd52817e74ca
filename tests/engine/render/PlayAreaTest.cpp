/*
 * Checks the arithmetic that fits a 9:16 play area into a window, turns SDL pointer positions into
 * play area pixels, and decides whether a remembered window rectangle still suits the displays.
 * FitPlayArea's result goes into WindowMetrics, which FeedInputEvent uses to shift, flip and clamp
 * positions. Input state is read after a frame has run.
 */
#include <gtest/gtest.h>

#include <SDL.h>

#include "engine/render/PlayArea.h"
#include "engine/render/Window.h"
#include "engine/render/WindowEvents.h"
#include "support/SceneFixture.h"

using namespace engine;

TEST(PlayArea, WideWindowsGetACentredPortraitAreaAndNarrowOnesAllOfIt) {
  struct Case {
    int w, h;
    PlayArea expected;
  };
  // The width is the height * 9 / 16 and the spare width is halved, rounding down: 1280 - 405 =
  // 875 gives x = 437. With one spare pixel, x stays 0 and the bar falls on the right. An empty
  // window still gives a 1 x 1 area, so its sides are never zero.
  const Case cases[] = {
      {1080, 1920, {0, 0, 1080, 1920}},    // the portrait reference
      {1080, 2400, {0, 0, 1080, 2400}},    // taller than 9:16: used whole
      {1280, 720, {437, 0, 405, 720}},     // landscape
      {1920, 1080, {656, 0, 608, 1080}},   // 1080 * 9 / 16 = 607.5, rounded
      {2560, 1440, {875, 0, 810, 1440}},
      {1001, 1920, {0, 0, 1001, 1920}},    // a little narrower than 9:16
      {1081, 1920, {0, 0, 1080, 1920}},    // one pixel wider: one bar of it
      {0, 0, {0, 0, 1, 1}},                // a minimised window
  };
  for (const Case& c : cases) {
    const PlayArea a = FitPlayArea(c.w, c.h);
    EXPECT_EQ(a, c.expected) << c.w << "x" << c.h << " gave " << a.x << "," << a.y << " " << a.width << "x" << a.height;
  }
}

TEST(PlayArea, PointerPositionsAreRelativeToThePlayAreaAndHeldToItsEdges) {
  SceneFixture f;
  Input& input = Input::Of(f.scene);
  // 1920 x 1080 points drawn into as many pixels, the play area in the middle.
  const WindowMetrics metrics{1920, 1080, 1920, 1080, FitPlayArea(1920, 1080)};
  auto mouse = [&](Uint32 type, int x, int y) {
    SDL_Event e{};
    e.type = type;
    // SDL_Event is a union, so the member filled in has to match the type.
    if (type == SDL_MOUSEMOTION) e.motion.x = x, e.motion.y = y;
    else e.button.x = x, e.button.y = y, e.button.button = SDL_BUTTON_LEFT;
    FeedInputEvent(e, input, metrics);
    f.Frames(1);
  };
  // The area starts at x = 656, so 960 becomes 304. SDL counts y downwards and Input upwards: 1080
  // - 540 = 540.
  mouse(SDL_MOUSEBUTTONDOWN, 960, 540);
  EXPECT_EQ(input.mousePosition(), (Vec2{304, 540})) << "the middle of the window is the middle of the play area";
  mouse(SDL_MOUSEMOTION, 100, 1070);
  EXPECT_EQ(input.mousePosition(), (Vec2{0, 10})) << "dragged onto the left bar: held at the left edge";
  // Before clamping this is (1244, 1100), outside the 608 x 1080 area on both axes.
  mouse(SDL_MOUSEMOTION, 1900, -20);
  EXPECT_EQ(input.mousePosition(), (Vec2{608, 1080})) << "beyond the right bar and above the window";
  mouse(SDL_MOUSEBUTTONUP, 1900, 500);
  SDL_Event finger{};
  finger.type = SDL_FINGERDOWN;
  // SDL gives finger positions as fractions of the window: 0.5 * 1920 - 656 = 304 across, and 1080
  // - 0.25 * 1080 = 810 up.
  finger.tfinger.x = 0.5f, finger.tfinger.y = 0.25f, finger.tfinger.fingerId = 3;
  FeedInputEvent(finger, input, metrics);
  f.Frames(1);
  ASSERT_EQ(input.touchCount(), 1);
  EXPECT_EQ(input.GetTouch(0).position, (Vec2{304, 810}));
}

TEST(WindowPlace, ARememberedWindowIsKeptOnTheDisplaysThereAreNow) {
  const std::vector<WindowRect> twoDisplays{{0, 0, 1920, 1080}, {1920, 0, 2560, 1440}};
  struct Case {
    const char* what;
    WindowRect wanted;
    std::vector<WindowRect> displays;
    bool placed;
    WindowRect result;
  };
  // A rejected rectangle comes back unchanged with placed false. At x = 1800 only 120 of the 540
  // pixels are on a 1920 wide display, which is too few. One that is too tall is kept but cut to
  // the display, 1920 to 1080. With no displays listed there is nothing to judge by, so it passes
  // as it is.
  const Case cases[] = {
      {"on the first display", {100, 50, 540, 960}, twoDisplays, true, {100, 50, 540, 960}},
      {"on the second display", {2400, 100, 810, 1440}, twoDisplays, true, {2400, 100, 810, 1440}},
      {"mostly off the right edge", {1800, 100, 540, 960}, {{0, 0, 1920, 1080}}, false, {1800, 100, 540, 960}},
      {"on a display unplugged since", {3000, 100, 540, 960}, {{0, 0, 1920, 1080}}, false, {3000, 100, 540, 960}},
      {"title bar above the top", {100, -400, 540, 960}, twoDisplays, false, {100, -400, 540, 960}},
      {"larger than its display", {0, 0, 1080, 1920}, twoDisplays, true, {0, 0, 1080, 1080}},
      {"no display known", {5, 5, 4000, 4000}, {}, true, {5, 5, 4000, 4000}},
  };
  for (const Case& c : cases) {
    // Goes in as true, so a false afterwards must have come from KeepOnDisplays.
    bool placed = true;
    const WindowRect r = KeepOnDisplays(c.wanted, placed, c.displays);
    EXPECT_EQ(placed, c.placed) << c.what;
    EXPECT_EQ(r, c.result) << c.what << ": " << r.x << "," << r.y << " " << r.width << "x" << r.height;
  }
}
