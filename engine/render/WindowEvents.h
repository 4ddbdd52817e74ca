#pragma once
// Turns SDL's input events into the scene's Input: window coordinates (origin top-left, in
// points) become play-area pixels with the origin bottom-left, touches arrive once (not
// again as SDL's synthetic mouse), and held keys do not repeat.

#include "engine/platform/Input.h"
#include "engine/render/PlayArea.h"

union SDL_Event;

namespace engine {

struct WindowMetrics {
  int width = 1, height = 1;                  ///< window size, in the units events use
  int pixelWidth = 1, pixelHeight = 1;        ///< framebuffer size
  /// The play area within the framebuffer (pixels; a zero size means all of it). Input's
  /// positions are relative to its lower-left corner, and presses on the bars beside it land
  /// on its nearest edge, so dragging off the side steers as far as the edge does.
  PlayArea area{0, 0, 0, 0};
};

/// Feeds one event to `input`; false for events that are not input.
bool FeedInputEvent(const SDL_Event& event, Input& input, const WindowMetrics& metrics);

}  // namespace engine
