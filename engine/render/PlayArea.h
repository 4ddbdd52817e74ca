#pragma once
// The part of a window the game is played in. The game is laid out for a portrait 9:16 screen:
// a window wider than that (a landscape monitor, fullscreen) shows it at the window's full
// height between two bars, so the road, the cannon and the interface keep their proportions
// and stay readable instead of being stretched or scaled to a sliver. A window narrower than
// 9:16 (a tall phone) is used whole: the interface's anchors and the camera already adapt to it.

namespace engine {

struct PlayArea {
  int x = 0, y = 0;            ///< lower-left corner in the framebuffer, pixels
  int width = 1, height = 1;   ///< pixels

  bool operator==(const PlayArea&) const = default;
};

/// Width over height of the widest play area; wider framebuffers are pillarboxed.
inline constexpr float kWidestPlayAspect = 9.0f / 16.0f;

/// The play area of a framebuffer of that size, centred; the whole framebuffer when it is no
/// wider than `widestAspect` allows.
PlayArea FitPlayArea(int framebufferWidth, int framebufferHeight, float widestAspect = kWidestPlayAspect);

}  // namespace engine
