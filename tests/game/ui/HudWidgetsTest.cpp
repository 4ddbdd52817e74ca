/*
 * Exercises the widgets of the in-game interface one at a time: the energy bar and its glow, the
 * stage lights, tweens, star sounds, the delayed button and the bar that follows an object in the
 * world. Simple widgets are built in a bare scene, while those that depend on the whole interface
 * are reached through its manager. Time moves in fixed frames, so checks are placed just before
 * and just after the moment a widget should change. Sounds are read back as a name and a pitch
 * joined by `@`.
 */
#include <gtest/gtest.h>

#include "engine/anim/Animator.h"
#include "engine/platform/Input.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Image.h"
#include "engine/ui/Text.h"
#include "game/core/GameManager.h"
#include "game/ui/DelayedObjectActivator.h"
#include "game/ui/FillerBar.h"
#include "game/ui/ImageFlasher.h"
#include "game/ui/StarSoundAnimate.h"
#include "game/ui/UIManager.h"
#include "game/ui/UIStages.h"
#include "game/ui/UITweener.h"
#include "game/ui/UIWorldObjectFollower.h"
#include "tests/game/ui/InterfaceFixture.h"

// Fill is the step over the count, so 9 of 10 shows 0.9. Reaching the last step changes the
// colour, starts the flasher and plays the sound once. Dropping below it stops the flash and hides
// the glow image.
TEST(FillerBar, TenStepsFillFullyFlashOnceStopOneShortAndShowNegativeStepsEmpty) {
  InterfaceFixture f;
  f.Enter(GameStates::gameplay);
  f.ui->DisplayEnergyBar(true);
  f.Frames(1);
  FillerBar& bar = *f.ui->uiElemetns.energyBar;
  ImageFlasher& flasher = *bar.fillNotifier;
  bar.SetStepsCount(10);
  bar.SetStepsCount(0);
  bar.SetStepsCount(-4);
  EXPECT_EQ(bar._stepsCount, 10) << "a non-positive count is ignored";

  bar.SetFillAmount(10);
  EXPECT_FLOAT_EQ(bar.bar->fillAmount, 1.0f);
  EXPECT_EQ(bar.bar->color, bar.filledColor);
  EXPECT_TRUE(flasher.isFlashing());
  bar.SetFillAmount(10);
  // Frames pass before the sounds are counted, so a repeat that came a little late would also be
  // caught.
  f.Frames(3);
  EXPECT_EQ(f.Count("giant_full@1"), 1) << "a second full refresh plays no second sound";

  bar.SetFillAmount(9);
  EXPECT_FALSE(flasher.isFlashing());
  EXPECT_FALSE(flasher._image->enabled());
  EXPECT_FLOAT_EQ(bar.bar->fillAmount, 0.9f);

  // A negative step is clamped to 0 instead of being ignored, so the bar shows empty where it
  // showed 9 before.
  bar.SetFillAmount(-3);
  EXPECT_EQ(bar.CurrentStep(), 0);
  EXPECT_FLOAT_EQ(bar.bar->fillAmount, 0.0f);
  EXPECT_EQ(bar.bar->color, bar.emptyColor);
}

// No step count has been set, so there is nothing to divide by, and the request for 5 must leave
// the current step at 0.
TEST(FillerBar, WithoutStepsFillRequestsAreIgnored) {
  SceneFixture f;
  FillerBar& bar = f.scene.CreateObject("Bar").AddComponent<FillerBar>();
  bar.SetFillAmount(5);
  EXPECT_EQ(bar.CurrentStep(), 0);
}

// The scale is the pulse's starting scale plus the curve at elapsed time over duration. With a 4 s
// pulse, 2 s gives 1 + 0.5 = 1.5 and 4 s gives 2. The next pulse starts from 2, so 2 s into it the
// scale is 2.5.
TEST(ImageFlasher, APulseLastsItsDurationAndTheNextStartsFromTheScaleItReached) {
  SceneFixture f(0.02f);
  engine::SceneObject& o = f.scene.CreateObject("Glow");
  // Inactive while it is assembled, so the flasher wakes with its image present and its fields
  // set.
  o.SetActive(false);
  ImageFlasher& flasher = o.AddComponent<ImageFlasher>();
  o.AddComponent<engine::Image>();
  flasher.duration = 4.0f;
  flasher.flashFreq = 2.0f;
  flasher.flashCurve.keys = {{0.0f, 0.0f, 1.0f, 1.0f}, {1.0f, 1.0f, 1.0f, 1.0f}};  // linear 0 to 1
  o.SetActive(true);
  flasher.StartFlashing();
  f.Simulate(2.0f);
  EXPECT_NEAR(o.transform().localScale().x, 1.5f, 0.02f);
  EXPECT_FLOAT_EQ(o.transform().localScale().z, 1.0f) << "depth is never pulsed";
  f.Simulate(2.0f);
  EXPECT_NEAR(o.transform().localScale().x, 2.0f, 0.02f);
  f.Simulate(2.0f);
  EXPECT_NEAR(o.transform().localScale().x, 2.5f, 0.03f) << "a new pulse from the scale reached";
  flasher.StopFlashing();
  EXPECT_FLOAT_EQ(o.transform().localScale().x, 1.0f) << "stopping restores the scale";
}

TEST(ImageFlasher, BlinksAtItsFrequencyWhileFlashing) {
  SceneFixture f(0.05f);
  engine::SceneObject& o = f.scene.CreateObject("Glow");
  engine::Image& image = o.AddComponent<engine::Image>();
  o.SetActive(false);
  ImageFlasher& flasher = o.AddComponent<ImageFlasher>();
  flasher.flashFreq = 2.0f;  // half a second off, half on
  o.SetActive(true);
  EXPECT_FALSE(image.enabled()) << "hidden until the bar is full";
  flasher.StartFlashing();
  EXPECT_FALSE(image.enabled()) << "a blink starts off";
  f.Simulate(0.6f);
  EXPECT_TRUE(image.enabled());
  f.Simulate(0.5f);
  EXPECT_FALSE(image.enabled());
}

// Three completed levels means the player is on the fourth, hence the "4" in the text.
TEST(UIStages, ThreeLightsCountTheStagesOfLevelFourAndWrapAfterTheLast) {
  InterfaceFixture f;
  f.prefs.SetInt("totalLevelCompleted", 3);
  UIStages& stages = *f.ui->uiElemetns.stage;
  // Gives the lights as one character each in array order, so "100" means only the first is lit.
  auto lights = [&] {
    std::string s;
    for (auto& l : stages.stageImages) s += l->enabled() ? '1' : '0';
    return s;
  };
  stages.DisplayFirstRound();
  EXPECT_EQ(stages.roundText->text, "4 - 1");
  EXPECT_EQ(lights(), "100");
  EXPECT_TRUE(stages.panel->activeSelf());
  EXPECT_FALSE(stages.boss->activeSelf());
  stages.DisplayNextRound();
  stages.DisplayNextRound();
  EXPECT_EQ(stages.roundText->text, "4 - 3");
  EXPECT_EQ(lights(), "111");
  // The step after the third stage goes back to round 0 with every light off, whereas
  // `DisplayFirstRound` shows the same text with the first light on.
  stages.DisplayNextRound();
  EXPECT_EQ(stages.roundText->text, "4 - 1");
  EXPECT_EQ(lights(), "000");
  EXPECT_EQ(stages.currentRound, 0);

  // The boss display replaces the stage display: the text is cleared and the two objects swap
  // visibility.
  stages.ShowBossLevel();
  EXPECT_EQ(stages.roundText->text, "");
  EXPECT_TRUE(stages.boss->activeSelf());
  EXPECT_FALSE(stages.panel->activeSelf());
}

// With frames of 0.1 s, a tween of 0.33 s is unfinished at 0.3 s and ends on the frame at 0.4 s.
// It must land exactly on the target instead of overshooting it, and later frames must not call
// back again.
TEST(UITweener, ReachesTheTargetOnTheFirstFrameAtOrAfterItsTimeAndCallsBackOnce) {
  SceneFixture f(0.1f);
  engine::SceneObject& o = f.scene.CreateObject("Panel");
  engine::RectTransform& rect = o.AddComponent<engine::RectTransform>();
  rect.SetAnchoredPosition({0, 0});
  int calls = 0;
  f.Frames(1);  // started as if during a frame: its first step counts that frame's time
  // The star component serves here only as something to run the sequence on.
  o.AddComponent<StarSoundAnimate>().StartSequence(UITweener::TweenAnchoredPosition(&rect, {100, 50}, 0.33f, [&] { ++calls; }));
  f.Frames(3);  // 0.3 s
  EXPECT_LT(rect.anchoredPosition().x, 100.0f);
  EXPECT_GT(rect.anchoredPosition().x, 50.0f);
  EXPECT_EQ(calls, 0);
  f.Frames(1);  // 0.4 s
  EXPECT_EQ(rect.anchoredPosition(), engine::Vec2(100, 50));
  EXPECT_EQ(calls, 1);
  f.Frames(3);
  EXPECT_EQ(calls, 1);

  // No frame runs between this call and the checks, so both the jump and the callback have to
  // happen inside `StartSequence`.
  o.GetComponent<StarSoundAnimate>()->StartSequence(UITweener::TweenAnchoredPosition(&rect, {-5, 7}, 0.0f, [&] { ++calls; }));
  EXPECT_EQ(rect.anchoredPosition(), engine::Vec2(-5, 7)) << "a time of 0 jumps within the call";
  EXPECT_EQ(calls, 2);
}

// The pitch is set to 1.7 first so that the reset has something to undo. Each play uses the
// current pitch and then raises it by 0.1, so the first star after a reset sounds at 1.
TEST(StarSoundAnimate, EachStarPlaysATenthHigherAfterAReset) {
  InterfaceFixture f;
  StarSoundAnimate& stars = f.root->AddComponent<StarSoundAnimate>();
  stars._pitch = 1.7f;
  stars.ResetPitch();
  for (int i = 0; i < 3; ++i) stars.PlayWithIncreasingPitch();
  ASSERT_GE(f.sounds.size(), 3u);
  // Looks only at the last three sounds, so anything the interface played earlier does not matter.
  const std::vector<std::string> last(f.sounds.end() - 3, f.sounds.end());
  EXPECT_EQ(last, (std::vector<std::string>{"star_pop@1", "star_pop@1.1", "star_pop@1.2"}));
}

// The delay is 1 s, and the checks at 0.9 s and 1.1 s stay a frame away from the exact moment on
// either side.
TEST(DelayedObjectActivator, ShowsItsButtonOnlyAfterTheDelayOfEachShowing) {
  SceneFixture f(0.1f);
  engine::SceneObject& panel = f.scene.CreateObject("Panel");
  engine::SceneObject& cancel = f.scene.CreateObject("Cancel", &panel.transform());
  // Hidden before the component is added, so that the button and delay are in place when the first
  // showing begins.
  panel.SetActive(false);
  auto& delayed = panel.AddComponent<Utils::UI::DelayedObjectActivator>();
  delayed._cancelButton = &cancel;
  delayed._fadeDelayInSeconds = 1.0f;
  panel.SetActive(true);
  EXPECT_FALSE(cancel.activeSelf());
  f.Simulate(0.9f);
  EXPECT_FALSE(cancel.activeSelf());
  f.Simulate(0.2f);
  EXPECT_TRUE(cancel.activeSelf());

  panel.SetActive(false);
  panel.SetActive(true);
  EXPECT_FALSE(cancel.activeSelf()) << "hidden again at every showing";
  f.Simulate(0.5f);
  panel.SetActive(false);  // hidden before the delay: the showing is cancelled
  // Together with the 0.5 s already shown this passes the delay, so a timer that kept running
  // would have revealed the button. The check reads the button's own flag, because under a hidden
  // panel its state in the hierarchy would be false either way.
  f.Simulate(1.0f);
  EXPECT_FALSE(cancel.activeSelf());
}

// Without a camera `WorldToScreen` returns zero, and the follower must not move the bar there.
// Once it has both a camera and a target, the bar sits at the target's screen point plus `offset`.
TEST(UIWorldObjectFollower, StaysUnderItsTargetOnScreenAndDoesNothingWithoutOne) {
  InterfaceFixture f;
  f.Enter(GameStates::gameplay);
  UIWorldObjectFollower& follower = *f.ui->uiElemetns.energyBarParent;
  const engine::Vec3 before = follower.transform().position();
  f.Frames(3);
  EXPECT_EQ(follower.transform().position(), before) << "no target, no camera: left alone";
  EXPECT_EQ(follower.WorldToScreen({1, 2, 3}), (engine::Vec3{0, 0, 0}));

  // The camera comes after the interface: the follower finds it and keeps the bar under the cannon.
  engine::SceneObject& eye = f.scene.CreateObject("Camera");
  eye.SetTag("MainCamera");
  eye.AddComponent<engine::Camera>();
  eye.transform().SetPosition({0, 8, -10});
  eye.transform().LookAt({0, 0, 0});
  engine::SceneObject& cannon = f.scene.CreateObject("Cannon");
  follower.objectToFollow = &cannon.transform();
  // The first point is the one the camera looks at, and the second is off centre and further away,
  // so a bar stuck in the middle of the screen would fail.
  for (const engine::Vec3 at : {engine::Vec3{0, 0, 0}, engine::Vec3{1.5f, 0, 2}}) {
    cannon.transform().SetPosition(at);
    f.Frames(2);
    const engine::Vec3 expected = follower.WorldToScreen(at) + follower.offset;
    EXPECT_NEAR(follower.transform().position().x, expected.x, 0.5f);
    EXPECT_NEAR(follower.transform().position().y, expected.y, 0.5f);
  }
  // The pixel offset is the relative one scaled by 1920, so a relative -0.1 would become -192.
  EXPECT_FLOAT_EQ(follower.offset.y, follower.screenRelativeOffset.y * 1920.0f);
}

// The reserved strip takes priority over following: when the target's point falls inside it, the
// bar is held higher up.
TEST(UIWorldObjectFollower, AboveABannerEveryPartOfTheBarStaysOutOfItsStrip) {
  InterfaceFixture f;
  f.Enter(GameStates::gameplay);
  UIWorldObjectFollower& follower = *f.ui->uiElemetns.energyBarParent;
  follower.Display();
  engine::SceneObject& eye = f.scene.CreateObject("Camera");
  eye.SetTag("MainCamera");
  eye.AddComponent<engine::Camera>();
  eye.transform().SetPosition({0, 8, -10});
  eye.transform().LookAt({0, 0, 0});
  engine::SceneObject& cannon = f.scene.CreateObject("Cannon");
  cannon.transform().SetPosition({0, 0, -9});  // near the camera: its point is low on the screen
  follower.objectToFollow = &cannon.transform();
  const float strip = 150;
  engine::Input::Of(f.scene).SetReservedBottom(strip);
  f.Frames(2);
  // Proves that the unadjusted position would fall inside the strip. Without this the checks below
  // could pass with no adjustment made.
  ASSERT_LT(follower.WorldToScreen(cannon.transform().position()).y + follower.offset.y, strip) << "the cannon is low enough";
  std::vector<engine::RectTransform*> parts;
  // Each rectangle is tested separately, since a child can hang below the rectangle of its parent.
  // The size check makes sure that there are children to test.
  follower.gameObject().GetComponentsInChildren(parts);
  ASSERT_GT(parts.size(), 3u);
  for (engine::RectTransform* part : parts)
    EXPECT_GE(part->screenRect().min.y, strip) << part->gameObject().name() << " reaches into the banner's strip";
}
