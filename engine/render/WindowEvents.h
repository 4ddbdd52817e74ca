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

/// One thing an SDL event asks of Input, already in Input's pixels: what a recording keeps.
struct InputEvent {
  enum class Kind { None, Down, Move, Up, KeyDown, KeyUp };
  Kind kind = Kind::None;
  int finger = -1;       ///< -1: the mouse
  Vec2 position{0, 0};
  Key key = Key::Escape;
};

/// What one event means to Input; false for events that are not input. An input event Input
/// has no use for (a key repeat, an unmapped key, SDL's mouse copy of a touch) gives Kind::None.
bool TranslateInputEvent(const SDL_Event& event, const WindowMetrics& metrics, InputEvent& out);
void ApplyInputEvent(const InputEvent& event, Input& input);

/// Feeds one event to `input`; false for events that are not input.
bool FeedInputEvent(const SDL_Event& event, Input& input, const WindowMetrics& metrics);

}  // namespace engine
