/*
 * Draws the simulated ads and turns the viewer's input into closing them. Each frame TakeInput
 * reserves the banner strip, closes the ad if its button was used and swallows the input, while
 * Draw paints the same state. Both take their rectangles from AdOverlayLayout::For and their ad
 * from Current, so what is drawn and what reacts follow the same rules. The overlay keeps no ad
 * state of its own, only the font; times come from the clock of the network that has the ad up.
 */
#include "engine/platform/AdOverlay.h"

#include <algorithm>
#include <cmath>

#include "engine/platform/AdNetworkSimulator.h"
#include "engine/platform/Input.h"
#include "engine/render/Batch2D.h"
#include "engine/render/Font.h"
#include "engine/render/RenderAssets.h"
#include "engine/render/RenderSystem.h"

namespace engine {

namespace {
bool Inside(Vec2 p, Vec2 min, Vec2 max) { return p.x >= min.x && p.x <= max.x && p.y >= min.y && p.y <= max.y; }
}  // namespace

// On a 1080 x 1920 screen the unit is 3 pixels: the close button spans 936 to 1044 across and 1776
// to 1884 up, and the banner is 960 x 150, starting at x = 60. The floor of 0.1 keeps the unit
// positive even for an empty screen.
AdOverlayLayout AdOverlayLayout::For(float width, float height) {
  AdOverlayLayout l;
  // The networks size their ads in units of a phone 360 wide, on the shorter side of the screen.
  l.unit = std::max(0.1f, std::min(width, height) / 360.0f);
  const float u = l.unit;
  l.closeMax = {width - 12 * u, height - 12 * u};
  l.closeMin = l.closeMax - Vec2{36 * u, 36 * u};
  const float bw = std::min(width, 320 * u), bh = 50 * u;
  l.bannerMin = {(width - bw) * 0.5f, 0};
  l.bannerMax = {(width + bw) * 0.5f, bh};
  return l;
}

// AdMob is asked first, so its ad wins if both networks have one up. With none up it returns false
// and leaves the outputs as the caller set them.
bool AdOverlay::Current(bool& rewarded, double& seconds, const char*& network) const {
  const SimulatedAdOnScreen* up = nullptr;
  if (!ads_.admob.onScreen().empty()) {
    up = &ads_.admob.onScreen().back();
    // Each network's `since` is measured against that network's own now(), so the two must not be
    // mixed.
    seconds = ads_.admob.now() - up->since;
    network = "AdMob";
  } else if (!ads_.applovin.onScreen().empty()) {
    up = &ads_.applovin.onScreen().back();
    seconds = ads_.applovin.now() - up->since;
    network = "AppLovin";
  }
  if (!up) return false;
  rewarded = up->kind == SimulatedAdKind::Rewarded || up->kind == SimulatedAdKind::RewardedInterstitial;
  return true;
}

double AdOverlay::secondsUp() const {
  bool rewarded = false;
  double seconds = -1;
  const char* network = nullptr;
  return Current(rewarded, seconds, network) ? seconds : -1.0;
}

bool AdOverlay::closeButtonShown() const {
  const double up = secondsUp();
  // The small tolerance keeps rounding in summed frame times from delaying the button by a frame.
  return up >= 0 && up + 1e-6 >= ads_.settings.closeButtonSeconds;
}

double AdOverlay::rewardSecondsLeft() const {
  bool rewarded = false;
  double up = -1;
  const char* network = nullptr;
  if (!Current(rewarded, up, network)) return -1.0;
  return rewarded ? std::max(0.0, ads_.settings.rewardedSeconds - up) : 0.0;
}

void AdOverlay::TakeInput(Input& input) {
  // A banner keeps its strip: the interface lays itself out above it.
  const float strip = AdOverlayLayout::For(float(input.screenWidth()), float(input.screenHeight())).bannerMax.y;
  // Set before the early return and on each call, so the strip is given back once the banner is
  // gone.
  input.SetReservedBottom(ads_.bannerVisible() ? strip : 0.0f);
  if (!ads_.adOnScreen()) return;
  bool rewarded = false;
  double up = 0;
  const char* network = nullptr;
  if (Current(rewarded, up, network) && closeButtonShown()) {
    const AdOverlayLayout l = AdOverlayLayout::For(float(input.screenWidth()), float(input.screenHeight()));
    // The press itself closes the ad: the hold is swallowed with the rest of the frame, so a
    // click whose release comes a frame or more later would never be seen as one.
    const bool tapped = (input.GetMouseButtonDown(0) || input.GetMouseButtonUp(0)) &&
                        Inside(input.mousePosition(), l.closeMin, l.closeMax);
    if (tapped || input.GetKeyDown(Key::Escape)) {
      // Uses the same tolerance as the button: with rewardedSeconds at 5, closing at 4.9 s counts
      // as not watched and closing at 5 s as watched.
      const bool watched = up + 1e-6 >= ads_.settings.rewardedSeconds;
      // Asks the networks in the same order as Current, so the ad closed belongs to the network
      // whose time was just read.
      if (!ads_.admob.onScreen().empty()) ads_.admob.CloseOnScreen(watched);
      else ads_.applovin.CloseOnScreen(watched);
    }
  }
  // Nothing under an ad hears of a touch or a key, the tap that closed it included.
  input.Swallow();
}

void AdOverlay::Draw(Batch2D& batch, const RenderSystem& render) {
  const float w = float(render.viewportWidth()), h = float(render.viewportHeight());
  if (w <= 0 || h <= 0) return;
  if (!fontTried_) {
    // Set before loading, so the font is asked for only once; if none is there, the shapes are
    // still drawn and the text is left out.
    fontTried_ = true;
    font_ = LoadAsset<Font>("DejaVuSans-Bold");
  }
  Font* font = font_.get();
  const AdOverlayLayout l = AdOverlayLayout::For(w, h);
  const float u = l.unit;
  auto text = [&](const std::string& s, Vec2 at, float size, const Color& c, TextAlignment a = TextAlignment::Center) {
    if (font) batch.Text(*font, s, at, size, c, a);
  };

  if (ads_.bannerVisible()) {
    // A strip of its own along the bottom, the network's 320 x 50 banner in its middle.
    batch.Rect({0, 0}, {w, l.bannerMax.y}, {0, 0, 0, 1});
    batch.Rect(l.bannerMin, l.bannerMax, {0.16f, 0.33f, 0.62f, 1});
    batch.Rect(l.bannerMin, {l.bannerMin.x + 50 * u, l.bannerMax.y}, {0.98f, 0.72f, 0.18f, 1});
    text("Ad", {l.bannerMin.x + 25 * u, 19 * u}, 16 * u, {0.1f, 0.1f, 0.12f, 1});
    text("Simulated banner", {l.bannerMin.x + 60 * u, 20 * u}, 15 * u, {1, 1, 1, 1}, TextAlignment::Left);
  }

  bool rewarded = false;
  double up = 0;
  const char* network = nullptr;
  const bool waitsForViewer = Current(rewarded, up, network);
  // This asks whether a network is showing an ad, while Current looks for an entry in its onScreen
  // list. When only the first holds, the card is drawn without countdown or close button.
  if (!ads_.adOnScreen()) return;

  batch.Rect({0, 0}, {w, h}, {0.07f, 0.07f, 0.1f, 1});
  const Color grey{0.62f, 0.64f, 0.7f, 1}, white{1, 1, 1, 1};
  // The creative: a card with a headline and a call to action.
  const float cw = std::min(w - 32 * u, 320 * u), ch = std::min(cw * 0.62f, h * 0.45f);
  const Vec2 cmin{(w - cw) * 0.5f, h * 0.5f - ch * 0.3f};
  text("Advertisement", {w * 0.5f, cmin.y + ch + 12 * u}, 13 * u, grey);
  batch.Rect(cmin, cmin + Vec2{cw, ch}, {0.96f, 0.55f, 0.16f, 1});
  batch.Rect(cmin + Vec2{0, ch * 0.72f}, cmin + Vec2{cw, ch}, {0.86f, 0.36f, 0.12f, 1});
  text("SPONSORED", {w * 0.5f, cmin.y + ch * 0.82f}, 14 * u, {1, 0.9f, 0.8f, 1});
  text("Play more, win more!", {w * 0.5f, cmin.y + ch * 0.45f}, 24 * u, white);
  text(std::string("A simulated ") + (network ? network : "") + (rewarded ? " rewarded ad" : " ad"),
       {w * 0.5f, cmin.y + ch * 0.26f}, 13 * u, {1, 0.95f, 0.88f, 1});
  const Vec2 bmin{w * 0.5f - 70 * u, cmin.y - 64 * u};
  batch.Rect(bmin, bmin + Vec2{140 * u, 40 * u}, {0.2f, 0.72f, 0.35f, 1});
  text("Learn more", {w * 0.5f, bmin.y + 14 * u}, 16 * u, white);
  if (!waitsForViewer) return;

  const AdSimulatorSettings& s = ads_.settings;
  if (rewarded) {
    const double left = std::max(0.0, s.rewardedSeconds - up);
    // A reward time of zero fills the bar at once instead of dividing by zero.
    const float share = s.rewardedSeconds > 0 ? float(std::min(1.0, up / s.rewardedSeconds)) : 1.0f;
    batch.Rect({0, h - 5 * u}, {w * share, h}, {0.98f, 0.78f, 0.2f, 1});
    // Rounds up, so 4.2 s left reads "5 s" and "0 s" is not shown while time remains; taking off
    // 1e-6 keeps a rounding remainder just above 4 from reading as 5.
    const std::string label = left > 0 ? "Reward in " + std::to_string(int(std::ceil(left - 1e-6))) + " s" : "Reward earned";
    batch.Rect({12 * u, h - 48 * u}, {132 * u, h - 16 * u}, {0, 0, 0, 0.55f});
    text(label, {72 * u, h - 38 * u}, 14 * u, left > 0 ? white : Color{0.98f, 0.82f, 0.3f, 1});
    if (left > 0 && closeButtonShown())
      text("Close now and get no reward", {14 * u, h - 64 * u}, 12 * u, grey, TextAlignment::Left);
  }
  if (closeButtonShown()) {
    batch.Rect(l.closeMin, l.closeMax, {0, 0, 0, 0.6f});
    batch.Rect(l.closeMin + Vec2{2 * u, 2 * u}, l.closeMax - Vec2{2 * u, 2 * u}, {0.2f, 0.2f, 0.24f, 1});
    text("X", {(l.closeMin.x + l.closeMax.x) * 0.5f, l.closeMin.y + 11 * u}, 20 * u, white);
  } else {
    const int wait = int(std::ceil(s.closeButtonSeconds - up - 1e-6));
    // The number stands where the close button will appear and does not drop below 1 while the
    // button is still hidden.
    text(std::to_string(std::max(1, wait)), {(l.closeMin.x + l.closeMax.x) * 0.5f, l.closeMin.y + 12 * u}, 16 * u, grey);
  }
}

}  // namespace engine
