#include "game/automation/AdViewer.h"

#include "engine/platform/AdNetworkSimulator.h"
#include "engine/platform/Input.h"

bool AdViewer::BeforeFrame(engine::Scene& scene) {
  engine::Input& input = engine::Input::Of(scene);
  engine::AdNetworkSimulator* ads = scene.FindService<engine::AdNetworkSimulator>();
  if (!ads || !ads->settings.viewerCloses) return false;
  const engine::AdOverlayLayout layout =
      engine::AdOverlayLayout::For(static_cast<float>(input.screenWidth()), static_cast<float>(input.screenHeight()));
  const engine::Vec2 button = (layout.closeMin + layout.closeMax) * 0.5f;
  if (pressed_) {
    // The finger comes off the button a frame after it went down, as in a click.
    input.MouseUp(button);
    pressed_ = false;
    return true;
  }
  if (!ads->adOnScreen()) {
    readySince_ = -1;
    return false;
  }
  // A rewarded ad is watched until its countdown says the reward is earned: closed earlier it
  // pays nothing.
  const engine::AdOverlay& overlay = ads->overlay();
  const double up = overlay.secondsUp();
  if (!overlay.closeButtonShown() || overlay.rewardSecondsLeft() > 0) return true;
  if (readySince_ < 0 || up < readySince_) readySince_ = up;
  if (up >= readySince_ + reactionSeconds) {
    input.MouseDown(button);
    pressed_ = true;
  }
  return true;
}
