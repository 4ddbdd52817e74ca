/*
 * Tests the widgets that wait for a rewarded advertisement, along with the task scheduler and
 * cancellation tokens used for such waits. The widget tests build a small scene by hand, set the
 * ad manager's ready flag, run frames, and then read whether the spinner's image is enabled and
 * the button interactable. The flag is true by default and the widgets first look at it when
 * frames run, so a test that wants a wait must clear it before its first frame.
 */
#include <gtest/gtest.h>

#include "engine/core/Log.h"
#include "engine/ui/Button.h"
#include "engine/ui/Image.h"
#include "game/ui/RewardedAdButton.h"
#include "game/ui/RewardedSpinner.h"
#include "game/ui/UiTask.h"
#include "tests/game/ui/InterfaceFixture.h"

namespace {

/// A spinner and a button that wait on an ad manager whose readiness the test sets.
struct RewardedFixture : SceneFixture {
  // Without an ad manager the ads pointer stays null, and such a test must not touch it.
  explicit RewardedFixture(bool withAds = true) {
    if (withAds) ads = &scene.CreateObject("Ads").AddComponent<ReadyAdManager>();
    engine::SceneObject& s = scene.CreateObject("Spinner");
    spinnerImage = &s.AddComponent<engine::Image>();
    spinner = &s.AddComponent<RewardedSpinner>();
    engine::SceneObject& b = scene.CreateObject("AdButton");
    b.AddComponent<engine::Image>();
    button = &b.AddComponent<engine::Button>();
    // Starts switched off, so finding it on later proves that the widget did it.
    button->interactable = false;
    b.AddComponent<RewardedAdButton>();
  }
  ReadyAdManager* ads = nullptr;
  engine::Image* spinnerImage = nullptr;
  RewardedSpinner* spinner = nullptr;
  engine::Button* button = nullptr;
};

}  // namespace

TEST(RewardedWidgets, AnAdvertisementReadyAtStartIsSeenWithinTheStartsFirstStep) {
  RewardedFixture f;
  f.ads->ready = true;
  f.Frames(1);
  EXPECT_TRUE(f.button->interactable);
  EXPECT_FALSE(f.spinnerImage->enabled());
  EXPECT_EQ(Utils::Tasks::TaskScheduler::Of(f.scene).forgottenCount(), 0u) << "nothing left waiting";
}

TEST(RewardedWidgets, WithoutAnAdvertisementTheSpinnerWaitsAndHidesOnTheFirstFrameOneIsReady) {
  RewardedFixture f;
  f.ads->ready = false;
  // Ten seconds of game time show that the wait does not give up or hide the spinner by itself.
  f.Simulate(10.0f);
  EXPECT_TRUE(f.spinnerImage->enabled());
  EXPECT_FALSE(f.button->interactable);
  f.ads->ready = true;
  f.Frames(1);
  EXPECT_FALSE(f.spinnerImage->enabled());
  EXPECT_TRUE(f.button->interactable);
}

TEST(RewardedWidgets, RestartShowsTheSpinnerAgainAndAReadyAdvertisementHidesItAtOnce) {
  RewardedFixture f;
  f.ads->ready = false;
  f.Frames(2);
  f.ads->ready = true;
  f.Frames(1);
  ASSERT_FALSE(f.spinnerImage->enabled());
  // Cleared before restarting, because a restart with an advertisement ready hides the spinner
  // within the call, as the end of this test shows.
  f.ads->ready = false;
  f.spinner->Restart();
  f.spinner->Restart();  // two waits at once end on the same frame
  EXPECT_TRUE(f.spinnerImage->enabled());
  f.Frames(5);
  EXPECT_TRUE(f.spinnerImage->enabled());
  f.ads->ready = true;
  f.Frames(1);
  EXPECT_FALSE(f.spinnerImage->enabled());
  f.spinner->Restart();
  EXPECT_FALSE(f.spinnerImage->enabled()) << "still ready: hidden within the call";
}

TEST(RewardedWidgets, TheWaitsGoOnWhileTheirObjectsAreHidden) {
  RewardedFixture f;
  f.ads->ready = false;
  f.Frames(1);
  // Hides the object, not the image: enabled() is read below as the component's own flag, and it
  // can still change while the object is inactive.
  f.spinner->gameObject().SetActive(false);
  f.ads->ready = true;
  f.Frames(1);
  EXPECT_FALSE(f.spinnerImage->enabled());
}

TEST(RewardedWidgets, WithoutAnAdManagerTheWaitFailsButStillReactsAndTheFailureIsLogged) {
  // Declared before the fixture, so it is already listening when the scene is built and is
  // destroyed after it.
  engine::LogCapture log;
  RewardedFixture f(false);
  f.Frames(1);
  EXPECT_TRUE(f.button->interactable);
  EXPECT_FALSE(f.spinnerImage->enabled());
  EXPECT_EQ(log.Count("Unhandled task error", engine::LogLevel::Error), 2) << "one per widget";
}

TEST(RewardedWidgets, AWaitStillRunningWhenTheSceneEndsIsDroppedWithIt) {
  // Under the sanitizers a leaked coroutine frame fails this test.
  auto f = std::make_unique<RewardedFixture>();
  f->ads->ready = false;
  f->Frames(3);
  f->spinner->Restart();
  // Makes sure a wait is really pending; otherwise the reset below would have nothing to drop.
  EXPECT_GT(Utils::Tasks::TaskScheduler::Of(f->scene).waitingCount(), 0u);
  f.reset();
}

TEST(Tasks, ALinkedTokenIsCancelledWithItsParentAndKeepsItsAnswerAfterDisposal) {
  Utils::Tasks::CancellationTokenSource parent;
  auto linked = Utils::Tasks::CancellationTokenSource::CreateLinkedTokenSource(parent.Token());
  // The token is taken before the parent is cancelled and its source disposed, and the same token
  // must answer correctly at every stage.
  const Utils::Tasks::CancellationToken token = linked.Token();
  EXPECT_FALSE(token.IsCancellationRequested());
  parent.Cancel();
  EXPECT_TRUE(token.IsCancellationRequested());
  linked.Dispose();
  EXPECT_TRUE(token.IsCancellationRequested());
  EXPECT_FALSE(Utils::Tasks::CancellationToken::None().IsCancellationRequested());
}
