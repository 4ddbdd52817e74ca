#include "engine/platform/AdNetworkSimulator.h"

#include <algorithm>

#include "engine/platform/Input.h"
#include "engine/render/RenderSystem.h"

namespace engine {

namespace {
/// Advances the simulator once per frame, after everything the frame did.
class AdSimulatorDriver : public SceneSystem {
 public:
  explicit AdSimulatorDriver(Scene& scene) : SceneSystem(scene) {}
  void OnFrameStart() override {
    if (simulator) simulator->overlay().TakeInput(Input::Of(scene()));
  }
  void OnFrameEnd() override {
    if (simulator) simulator->Advance(scene().time().unscaledDeltaTime);
  }
  AdNetworkSimulator* simulator = nullptr;
};

}  // namespace

AdNetworkSimulator::AdNetworkSimulator() : overlay_(std::make_unique<AdOverlay>(*this)) {}
AdNetworkSimulator::~AdNetworkSimulator() = default;

void AdNetworkSimulator::Attach(Scene& scene, bool drawOnScreen) {
  scene.SetService<AdMobSdk>(&admob);
  scene.SetService<AppLovinSdk>(&applovin);
  // What is on screen is there for whoever looks at it: the bot watches ads as a person does.
  scene.SetService<AdNetworkSimulator>(this);
  // Input first: the driver reads the frame's input after it and takes it while an ad is up,
  // before the interface or the game see it.
  Input::Of(scene);
  scene.System<AdSimulatorDriver>().simulator = this;
  if (drawOnScreen) {
    RenderSystem& render = RenderSystem::Of(scene);
    render.AddOverlayDrawer([this, &render](Batch2D& batch) { overlay_->Draw(batch, render); }, kOverlayLayer);
  }
}

void AdNetworkSimulator::Advance(double seconds) {
  admob.Advance(seconds);
  applovin.Advance(seconds);
}

bool AdNetworkSimulator::bannerVisible() const { return admob.bannerVisible() || applovin.anyViewVisible(); }

}  // namespace engine
