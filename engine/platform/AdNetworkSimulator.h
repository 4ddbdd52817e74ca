#pragma once
// Both ad networks, simulated for the desktop and for tests, on one clock:
//
//   engine::AdNetworkSimulator ads;          // declared before the scene: it must outlive it
//   ads.Attach(scene);                       // the scene's two ad SDKs, advanced every frame
//   ads.admob.interstitial.failLoads = -1;   // no interstitial from the first network, ever
//
// Attached, the simulation advances by each frame's unscaled time at the end of the frame, so
// what the game asks for in a frame is answered from the next one on. While a full-screen ad is
// up it takes the frame's input; with `drawOnScreen` it is drawn over everything (AdOverlay).

#include <memory>

#include "engine/core/Scene.h"
#include "engine/platform/AdOverlay.h"
#include "engine/platform/AdSimulation.h"
#include "engine/platform/SimulatedAdMob.h"
#include "engine/platform/SimulatedAppLovin.h"

namespace engine {

class AdNetworkSimulator {
 public:
  AdNetworkSimulator();
  ~AdNetworkSimulator();
  AdNetworkSimulator(const AdNetworkSimulator&) = delete;
  AdNetworkSimulator& operator=(const AdNetworkSimulator&) = delete;

  /// Registers both networks as the scene's SDK services (and itself as a service, for anyone who
  /// looks at the screen) and advances them with its frames.
  void Attach(Scene& scene, bool drawOnScreen = false);
  void Advance(double seconds);

  /// A full-screen ad of either network is up.
  bool adOnScreen() const { return admob.showing() + applovin.showing() > 0; }
  bool bannerVisible() const;

  /// The 2D layer the ads are drawn in: above the interface's.
  static constexpr int kOverlayLayer = 1000;
  AdOverlay& overlay() { return *overlay_; }

  AdSimulatorSettings settings;  ///< read by both networks at each call
  SimulatedAdMob admob{settings};
  SimulatedAppLovin applovin{settings};

 private:
  std::unique_ptr<AdOverlay> overlay_;
};

}  // namespace engine
