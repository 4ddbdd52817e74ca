#include <gtest/gtest.h>

#include <atomic>
#include <memory>

#include "engine/platform/AdNetworkSimulator.h"
#include "engine/platform/Input.h"
#include "engine/render/RenderSystem.h"
#include "support/SceneFixture.h"

using namespace engine;

TEST(AdNetworkSimulator, OnScreenAFullScreenAdCoversTheWindowUntilItCloses) {
  AdNetworkSimulator ads;
  ads.settings.showSeconds = 1.0f;
  ads.settings.loadSeconds = 0.1f;
  SceneFixture f;
  ads.Attach(f.scene, true);
  RenderSystem& render = RenderSystem::Of(f.scene);
  render.SetViewportSize(90, 160);
  ads.applovin.LoadAd(AppLovinFormat::Interstitial, "unit");
  f.Simulate(0.2f);
  ASSERT_TRUE(ads.applovin.IsAdReady(AppLovinFormat::Interstitial, "unit"));
  const size_t idle = render.lastPlan().overlayVertices.size();

  ads.applovin.ShowAd(AppLovinFormat::Interstitial, "unit");
  f.Frames(1);
  EXPECT_TRUE(ads.adOnScreen());
  const auto& quad = render.lastPlan().overlayVertices;
  ASSERT_GT(quad.size(), idle);
  f.Simulate(1.0f);  // it closes at the end of a frame that still drew it
  EXPECT_FALSE(ads.adOnScreen());
  f.Frames(1);
  EXPECT_EQ(render.lastPlan().overlayVertices.size(), idle);
}

namespace {
/// A rewarded ad of the first network, loaded, shown to a person at a window, with what it raised.
struct ViewerFixture {
  AdNetworkSimulator ads;
  SceneFixture f{0.05f};
  std::shared_ptr<AdMobRewardedAd> ad;
  std::atomic<int> rewards{0}, closes{0};
  AdOverlayLayout layout;

  ViewerFixture() {
    ads.settings.viewerCloses = true;
    ads.settings.loadSeconds = 0.1f;
    ads.Attach(f.scene, true);
    RenderSystem::Of(f.scene).SetViewportSize(1080, 1920);
    layout = AdOverlayLayout::For(1080, 1920);
    ad = ads.admob.CreateRewardedAd("unit");
    ad->rewardEarned.Add([this](const AdReward&) { ++rewards; });
    ad->closed.Add([this] { ++closes; });
    ad->Load(AdRequest{});
    f.Simulate(0.2f);
  }
  /// A click: the button goes down in one frame and, unless `sameFrame`, comes up in the next.
  void Tap(Vec2 at, bool sameFrame = true) {
    Input& in = Input::Of(f.scene);
    in.MouseDown(at);
    if (!sameFrame) f.Frames(1);
    in.MouseUp(at);
    f.Frames(1);
  }
  Vec2 closeButton() const { return (layout.closeMin + layout.closeMax) * 0.5f; }
};
}  // namespace

TEST(AdNetworkSimulator, AtAWindowTheViewerClosesAnAdAndARewardedOnePaysOnlyWhenWatchedToItsEnd) {
  struct Case {
    float watch;  // seconds before the tap on the close button
    int rewards;
    bool sameFrame;  // a touch tapped within a frame, or a mouse click whose release comes later
  };
  for (const Case& c : {Case{1.0f, 0, true}, Case{3.5f, 0, true}, Case{5.5f, 1, true}, Case{3.5f, 0, false}, Case{5.5f, 1, false}}) {
    ViewerFixture v;
    ASSERT_TRUE(v.ad->IsLoaded());
    v.ad->Show();
    v.f.Simulate(c.watch);
    ASSERT_TRUE(v.ads.adOnScreen()) << "an ad waits for its viewer";
    v.Tap(v.closeButton(), c.sameFrame);
    v.f.Frames(2);
    const bool closable = c.watch >= v.ads.settings.closeButtonSeconds;
    EXPECT_EQ(v.ads.adOnScreen(), !closable) << "watched " << c.watch << ", same frame " << c.sameFrame;
    EXPECT_EQ(v.closes.load(), closable ? 1 : 0) << "watched " << c.watch << ", same frame " << c.sameFrame;
    EXPECT_EQ(v.rewards.load(), c.rewards) << "watched " << c.watch << ", same frame " << c.sameFrame;
  }
}

TEST(AdNetworkSimulator, AnAdUpTakesEveryTouchAndIsDrawnOverTheInterface) {
  ViewerFixture v;
  // An interface drawer added later, at the interface's layer, still draws first.
  int order = 0, uiAt = -1, adAt = -1;
  RenderSystem& render = RenderSystem::Of(v.f.scene);
  render.AddOverlayDrawer([&](Batch2D&) { adAt = order++; }, AdNetworkSimulator::kOverlayLayer);
  render.AddOverlayDrawer([&](Batch2D&) { uiAt = order++; });
  v.ad->Show();
  v.f.Frames(1);
  EXPECT_LT(uiAt, adAt);

  Input& in = Input::Of(v.f.scene);
  in.MouseDown({500, 500});
  in.FingerDown(3, {200, 200});
  in.KeyDown(Key::Space);
  v.f.Frames(1);
  EXPECT_FALSE(in.GetMouseButtonDown(0));
  EXPECT_FALSE(in.GetMouseButton(0));
  EXPECT_EQ(in.touchCount(), 0);
  EXPECT_FALSE(in.GetKeyDown(Key::Space));
  EXPECT_FALSE(in.GetKey(Key::Space));

  v.f.Simulate(3.2f);
  in.KeyDown(Key::Escape);  // the back key closes it once the close button shows
  v.f.Frames(2);
  EXPECT_FALSE(v.ads.adOnScreen());
  in.MouseDown({500, 500});
  v.f.Frames(1);
  EXPECT_TRUE(in.GetMouseButtonDown(0)) << "input reaches the game again";
}
