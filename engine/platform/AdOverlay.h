#pragma once
// The simulated networks' ads as a person in front of a window sees them: a full-screen ad is
// drawn over everything, the interface included, and takes every touch, click and key while it
// is up. Its close button appears after the settings' closeButtonSeconds; a rewarded ad counts
// down its rewardedSeconds and pays only when closed after them. A visible banner is drawn in
// a strip along the bottom of the screen, 320 x 50 of the network's units.

#include <string>

#include "engine/assets/AssetStore.h"
#include "engine/core/Math.h"

namespace engine {

class AdNetworkSimulator;
class Batch2D;
class Font;
class Input;
class RenderSystem;

/// Where the overlay's parts sit on a screen of that size (pixels, origin bottom-left).
struct AdOverlayLayout {
  Vec2 closeMin, closeMax;    ///< the close button
  Vec2 bannerMin, bannerMax;  ///< the banner strip
  float unit = 1;             ///< pixels per unit of the network (a 360-unit-wide phone)

  static AdOverlayLayout For(float width, float height);
};

class AdOverlay {
 public:
  explicit AdOverlay(AdNetworkSimulator& ads) : ads_(ads) {}

  /// Keeps the banner's strip free of the interface while a banner shows. While an ad is up: a
  /// press on its close button (or Escape), once the button shows, closes it; then the frame's
  /// input is swallowed either way.
  void TakeInput(Input& input);
  void Draw(Batch2D& batch, const RenderSystem& render);

  /// Seconds the ad on screen has been up, or -1 with none.
  double secondsUp() const;
  bool closeButtonShown() const;
  /// The seconds a rewarded ad's countdown still shows; 0 once earned or for any other ad, -1
  /// with none up.
  double rewardSecondsLeft() const;

 private:
  /// The newest full-screen ad up, and the clock of its network.
  bool Current(bool& rewarded, double& seconds, const char*& network) const;

  AdNetworkSimulator& ads_;
  AssetRef<Font> font_;
  bool fontTried_ = false;
};

}  // namespace engine
