#include <gtest/gtest.h>

#include "engine/platform/AdNetworkSimulator.h"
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
