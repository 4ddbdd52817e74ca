/*
 * Feeds scripted finger, mouse, key and pad events into a scene's Input and checks what a reader
 * gets back frame by frame. Events take effect when SceneFixture::Frames runs the next frame, so
 * the tests alternate between feeding, running a frame and reading. Touches and the primary
 * pointer, read as mouse button 0, are two views of the same events, and several tests check where
 * they agree and where they part. ReleaseAll stands for the loss of focus: it cancels what is held
 * rather than releasing it.
 */
#include <functional>

#include <gtest/gtest.h>

#include "engine/platform/Input.h"
#include "support/SceneFixture.h"

using namespace engine;

TEST(Input, AScriptedDragGoesThroughBeganMovedStationaryEnded) {
  SceneFixture f;
  Input& in = Input::Of(f.scene);
  std::vector<TouchPhase> phases;
  std::vector<float> xs;
  // Records only while a touch exists, so the fifth frame, after the finger has gone, adds nothing
  // and five frames leave four entries.
  auto frame = [&] {
    f.Frames(1);
    if (in.touchCount() > 0) {
      phases.push_back(in.GetTouch(0).phase);
      xs.push_back(in.GetTouch(0).position.x);
    }
  };
  in.FingerDown(3, {100, 50});
  frame();
  in.FingerMove(3, {120, 50});
  frame();
  frame();  // no event: the finger rests
  // The move to 150 and the release at 160 reach the same frame. It shows one touch, Ended at 160,
  // so 150 never appears in xs.
  in.FingerMove(3, {150, 60});
  in.FingerUp(3, {160, 60});
  frame();
  frame();  // gone
  EXPECT_EQ(phases, (std::vector<TouchPhase>{TouchPhase::Began, TouchPhase::Moved, TouchPhase::Stationary,
                                             TouchPhase::Ended}));
  EXPECT_EQ(xs, (std::vector<float>{100, 120, 120, 160}));
  EXPECT_EQ(in.touchCount(), 0);
}

TEST(Input, TheMouseStandsInForASingleTouchAndIsThePrimaryPointer) {
  SceneFixture f;
  Input& in = Input::Of(f.scene);
  in.MouseDown({10, 20});
  f.Frames(1);
  ASSERT_EQ(in.touchCount(), 1);
  EXPECT_EQ(in.GetTouch(0).phase, TouchPhase::Began);
  EXPECT_TRUE(in.GetMouseButton(0));
  EXPECT_TRUE(in.GetMouseButtonDown(0));
  f.Frames(1);
  EXPECT_TRUE(in.GetMouseButton(0));
  EXPECT_FALSE(in.GetMouseButtonDown(0)) << "down only in the frame it happened";
  in.MouseUp({10, 20});
  f.Frames(1);
  EXPECT_FALSE(in.GetMouseButton(0));
  EXPECT_TRUE(in.GetMouseButtonUp(0));
  EXPECT_EQ(in.GetTouch(0).phase, TouchPhase::Ended);
}

TEST(Input, OnceATouchDeviceIsUsedTheMouseMakesNoTouchesButTheFirstFingerIsThePointer) {
  SceneFixture f;
  Input& in = Input::Of(f.scene);
  in.FingerDown(7, {1, 1});
  in.FingerDown(8, {2, 2});
  f.Frames(1);
  EXPECT_EQ(in.touchCount(), 2);
  EXPECT_TRUE(in.GetMouseButton(0));
  in.FingerUp(8, {2, 2});
  f.Frames(1);
  EXPECT_TRUE(in.GetMouseButton(0)) << "the second finger does not drive the pointer";
  in.FingerUp(7, {1, 1});
  f.Frames(1);
  EXPECT_TRUE(in.GetMouseButtonUp(0));
  // An empty frame lets the release pass, so the mouse press below is judged alone: it sets button
  // 0 but makes no touch, because fingers have been used on this Input.
  f.Frames(1);
  in.MouseDown({5, 5});
  f.Frames(1);
  EXPECT_EQ(in.touchCount(), 0);
  EXPECT_TRUE(in.GetMouseButton(0));
}

TEST(Input, KeysAreDownForOneFrameAndEventsWaitForTheNextFrame) {
  SceneFixture f;
  Input& in = Input::Of(f.scene);
  in.KeyDown(Key::Escape);
  EXPECT_FALSE(in.GetKey(Key::Escape)) << "applied at the start of the next frame";
  f.Frames(1);
  EXPECT_TRUE(in.GetKeyDown(Key::Escape));
  f.Frames(1);
  EXPECT_FALSE(in.GetKeyDown(Key::Escape));
  EXPECT_TRUE(in.GetKey(Key::Escape));
}

TEST(Input, ACancelledTouchEndsCanceledAndATapWithinAFrameIsSeenOnce) {
  SceneFixture f;
  Input& in = Input::Of(f.scene);
  in.FingerDown(4, {10, 10});
  f.Frames(1);
  in.ReleaseAll();  // focus lost
  f.Frames(1);
  ASSERT_EQ(in.touchCount(), 1);
  EXPECT_EQ(in.GetTouch(0).phase, TouchPhase::Canceled);
  EXPECT_FALSE(in.GetMouseButton(0)) << "the pointer it drove is no longer held";
  // A canceled touch is listed for one frame, as an ended one is, and is then dropped.
  f.Frames(1);
  EXPECT_EQ(in.touchCount(), 0);

  // Down and up between two frames: the frame sees the touch once, already ended, and the
  // pointer both pressed and released.
  in.FingerDown(5, {20, 20});
  in.FingerUp(5, {22, 20});
  f.Frames(1);
  ASSERT_EQ(in.touchCount(), 1);
  EXPECT_EQ(in.GetTouch(0).phase, TouchPhase::Ended);
  EXPECT_TRUE(in.GetMouseButtonDown(0));
  EXPECT_TRUE(in.GetMouseButtonUp(0));
}

TEST(Input, ThePrimaryPointerNamesTheTouchItFollowsUntilItsReleaseFrame) {
  SceneFixture f;
  Input& in = Input::Of(f.scene);
  in.MouseDown({1, 1});
  f.Frames(1);
  EXPECT_EQ(in.primaryPointerId(), in.GetTouch(0).fingerId) << "the mouse is touch 0";
  in.MouseUp({1, 1});
  // Two frames: the first reports the mouse's release, the second clears it, so nothing holds the
  // pointer when the fingers land.
  f.Frames(2);
  in.FingerDown(9, {1, 1});
  in.FingerDown(3, {2, 2});
  f.Frames(1);
  EXPECT_EQ(in.primaryPointerId(), 9) << "the first finger down, not the lowest id";
  in.FingerUp(9, {1, 1});
  f.Frames(1);
  EXPECT_TRUE(in.GetMouseButtonUp(0));
  EXPECT_EQ(in.primaryPointerId(), 9) << "kept in the release frame";
  f.Frames(1);
  in.MouseDown({5, 5});
  f.Frames(1);
  EXPECT_EQ(in.primaryPointerId(), -1) << "with a touch device in use the mouse is no touch";
}

TEST(Input, KeysAndPadButtonsReportTheFramesTheyWentDownAndUp) {
  SceneFixture f;
  Input& in = Input::Of(f.scene);
  // One frame's three answers for a button. The defaulted comparison lets whole histories be
  // compared as vectors.
  struct Seen {
    bool held, down, up;
    bool operator==(const Seen&) const = default;
  };
  std::vector<Seen> keys, pads;
  auto frame = [&] {
    f.Frames(1);
    keys.push_back({in.GetKey(Key::Right), in.GetKeyDown(Key::Right), in.GetKeyUp(Key::Right)});
    pads.push_back({in.GetPadButton(PadButton::A), in.GetPadButtonDown(PadButton::A), in.GetPadButtonUp(PadButton::A)});
  };
  in.KeyDown(Key::Right);
  in.PadButtonDown(PadButton::A);
  frame();
  frame();  // held
  in.KeyUp(Key::Right);
  in.PadButtonUp(PadButton::A);
  frame();
  in.KeyDown(Key::Right);  // a tap within one frame: down and up, never held
  in.KeyUp(Key::Right);
  in.PadButtonDown(PadButton::A);
  in.PadButtonUp(PadButton::A);
  frame();
  // One row per frame: press, hold, release, then the tap, where held is false although both edges
  // are true. Keys and pad buttons must follow the same table.
  const std::vector<Seen> expected{{true, true, false}, {true, false, false}, {false, false, true}, {false, true, true}};
  EXPECT_EQ(keys, expected);
  EXPECT_EQ(pads, expected);
}

TEST(Input, FocusLossLetsGoOfPadButtonsWithoutAReleaseAndCentresTheStick) {
  SceneFixture f;
  Input& in = Input::Of(f.scene);
  in.PadButtonDown(PadButton::RightTrigger);
  in.PadAxisMove(PadAxis::LeftX, 3.0f);  // beyond the stick's range
  f.Frames(1);
  // The 3.0 fed above is clamped to 1.0 by the time it is read.
  EXPECT_EQ(in.GetPadAxis(PadAxis::LeftX), 1.0f);
  in.ReleaseAll();
  f.Frames(1);
  EXPECT_FALSE(in.GetPadButton(PadButton::RightTrigger));
  EXPECT_FALSE(in.GetPadButtonUp(PadButton::RightTrigger)) << "a cancel is not a release";
  EXPECT_EQ(in.GetPadAxis(PadAxis::LeftX), 0.0f);
  in.PadButtonUp(PadButton::RightTrigger);  // let go later: nothing is released then either
  f.Frames(1);
  EXPECT_FALSE(in.GetPadButtonUp(PadButton::RightTrigger));
}

TEST(Input, FocusLossCancelsEveryPressWithoutAReleaseAndTheNextPressIsNew) {
  // One way for the pointer to be pressed when focus goes. The flag decides whether a frame sees
  // the press before ReleaseAll cancels it.
  struct Case {
    const char* name;
    std::function<void(Input&)> press;  ///< fed the frame before the focus loss
    bool pressInFocusLossFrame;         ///< fed in the same frame, just before it
  };
  const Case cases[] = {
      {"the mouse standing in for a touch", [](Input& in) { in.MouseDown({10, 10}); }, false},
      {"a finger", [](Input& in) { in.FingerDown(2, {10, 10}); }, false},
      {"the mouse once a touch device is in use",
       [](Input& in) {
         // The finger's tap marks a touch device as in use, so the mouse press after it holds
         // button 0 without making a touch.
         in.FingerDown(2, {10, 10});
         in.FingerUp(2, {10, 10});
         in.MouseDown({10, 10});
       },
       false},
      {"a press not yet seen by any frame", [](Input& in) { in.MouseDown({10, 10}); }, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SceneFixture f;
    Input& in = Input::Of(f.scene);
    in.KeyDown(Key::Left);
    c.press(in);
    if (!c.pressInFocusLossFrame) {
      f.Frames(1);
      ASSERT_TRUE(in.GetMouseButton(0));
    }
    in.ReleaseAll();
    f.Frames(1);
    EXPECT_FALSE(in.GetMouseButton(0));
    EXPECT_FALSE(in.GetMouseButtonUp(0)) << "a cancel is not a release";
    EXPECT_FALSE(in.GetKey(Key::Left));
    // With the mouse after a touch device there is no touch left by now and the loop checks
    // nothing; the button checks above carry that case.
    for (const Touch& t : in.touches()) EXPECT_EQ(t.phase, TouchPhase::Canceled);
    // The button or finger comes up later, outside the window: nothing is released then either.
    in.MouseUp({10, 10});
    in.FingerUp(2, {10, 10});
    f.Frames(1);
    EXPECT_FALSE(in.GetMouseButtonUp(0));
    EXPECT_EQ(in.touchCount(), 0);

    // The next press must show its edge and its hold again, which proves that neither the cancel
    // nor the late release left state behind that would swallow it.
    in.MouseDown({30, 30});
    f.Frames(1);
    EXPECT_TRUE(in.GetMouseButtonDown(0));
    EXPECT_TRUE(in.GetMouseButton(0));
    in.MouseUp({30, 30});
    f.Frames(1);
    EXPECT_TRUE(in.GetMouseButtonUp(0)) << "a real release still counts";
  }
}
