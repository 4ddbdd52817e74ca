#pragma once
// Pointer, key and button events from a file, fed to the game frame by frame, for tests and
// anyone checking the game by hand. One JSON object per line; '#' starts a comment line:
//
//   {"frame": 30, "event": "down", "x": 540, "y": 400}      pixels, origin bottom-left
//   {"frame": 31, "event": "move", "nx": 0.75, "ny": 0.2}   or fractions of the screen
//   {"frame": 60, "event": "up", "nx": 0.75, "ny": 0.2}
//   {"frame": 90, "event": "press", "button": "Retry"}       an interface button, by object name
//   {"frame": 95, "event": "key", "key": "Escape"}                 a tap: down and up in the frame
//   {"frame": 96, "event": "key", "key": "Right", "state": "down"}  held until its "up"
//   {"frame": 97, "event": "pad", "button": "A", "state": "down"}   a game controller's button
//   {"frame": 98, "event": "pad", "axis": "LeftX", "value": -0.8}   its stick, -1..1, up and right positive
//
// "finger": n makes a touch of that finger instead of the mouse. Events of frame N are applied
// at the start of frame N (frames count from 1).

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "engine/core/Math.h"
#include "engine/platform/Input.h"

namespace app {

class ScriptedInput {
 public:
  struct Event {
    enum class Kind { Down, Move, Up, Press, Key, PadButton, PadAxis };
    enum class Hold { Tap, Down, Up };
    int64_t frame = 0;
    Kind kind = Kind::Down;
    engine::Vec2 position{0, 0};  ///< pixels, or fractions when `normalized`
    bool normalized = false;
    int finger = -1;              ///< -1: the mouse
    std::string name;             ///< button or key name
    Hold hold = Hold::Tap;        ///< keys and pad buttons: a tap, or only the press or the release
    float value = 0.0f;           ///< a pad axis's position
    int line = 0;                 ///< where it came from, for messages
  };

  /// Reads a script; on any bad line returns nothing and names the file, line and problem.
  static std::optional<ScriptedInput> Load(const std::string& path, std::string& error);
  /// Parses script text (the file's content); `source` names it in messages.
  static std::optional<ScriptedInput> Parse(const std::string& text, const std::string& source, std::string& error);

  /// Applies the events of `frame` to the input system. Button presses go to `pressButton`, which
  /// returns false when no active, interactable button of that name exists (logged as a warning).
  void Feed(int64_t frame, engine::Input& input, const std::function<bool(const std::string&)>& pressButton);

  const std::vector<Event>& events() const { return events_; }
  int64_t lastFrame() const { return events_.empty() ? 0 : events_.back().frame; }

 private:
  std::vector<Event> events_;  ///< sorted by frame, file order within a frame
  size_t next_ = 0;
};

}  // namespace app
