#include "engine/platform/AdNetworkSimulator.h"

#include <algorithm>

#include "engine/render/Font.h"
#include "engine/render/RenderAssets.h"
#include "engine/render/RenderSystem.h"

namespace engine {

namespace {
/// Advances the simulator once per frame, after everything the frame did.
class AdSimulatorDriver : public SceneSystem {
 public:
  explicit AdSimulatorDriver(Scene& scene) : SceneSystem(scene) {}
  void OnFrameEnd() override {
    if (simulator) simulator->Advance(scene().time().unscaledDeltaTime);
  }
  AdNetworkSimulator* simulator = nullptr;
};

void DrawOverlay(const AdNetworkSimulator& ads, RenderSystem& render, Batch2D& batch, const AssetRef<Font>& font) {
  const float w = static_cast<float>(render.viewportWidth());
  const float h = static_cast<float>(render.viewportHeight());
  if (w <= 0 || h <= 0) return;
  if (ads.bannerVisible()) {
    // The network's banner is 320 x 50 on a screen about 360 wide.
    const float bw = std::min(w, w * 320.0f / 360.0f), bh = bw * 50.0f / 320.0f;
    const Vec2 min{(w - bw) * 0.5f, 0.0f};
    batch.Rect(min, min + Vec2{bw, bh}, {0.08f, 0.08f, 0.1f, 1.0f});
    if (font) batch.Text(*font, "Ad", {w * 0.5f, bh * 0.35f}, bh * 0.45f, {1, 1, 1, 0.8f}, TextAlignment::Center);
  }
  if (ads.adOnScreen()) {
    batch.Rect({0, 0}, {w, h}, {0.05f, 0.05f, 0.07f, 0.96f});
    if (font) batch.Text(*font, "Ad", {w * 0.5f, h * 0.5f}, h * 0.08f, {1, 1, 1, 1}, TextAlignment::Center);
  }
}
}  // namespace

AdNetworkSimulator::AdNetworkSimulator() = default;
AdNetworkSimulator::~AdNetworkSimulator() = default;

void AdNetworkSimulator::Attach(Scene& scene, bool drawOnScreen) {
  scene.SetService<AdMobSdk>(&admob);
  scene.SetService<AppLovinSdk>(&applovin);
  scene.System<AdSimulatorDriver>().simulator = this;
  if (drawOnScreen) {
    RenderSystem& render = RenderSystem::Of(scene);
    AssetRef<Font> font = LoadAsset<Font>("DejaVuSans-Bold");
    render.AddOverlayDrawer([this, &render, font](Batch2D& batch) { DrawOverlay(*this, render, batch, font); });
  }
}

void AdNetworkSimulator::Advance(double seconds) {
  admob.Advance(seconds);
  applovin.Advance(seconds);
}

bool AdNetworkSimulator::bannerVisible() const { return admob.bannerVisible() || applovin.anyViewVisible(); }

}  // namespace engine
