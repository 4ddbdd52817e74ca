/*
 * Turns the events of a run into a text script with one JSON object per line under a comment
 * header. The public methods build their fields and pass them to Write, which does nothing while
 * no file is open, so callers need not check first. DeltaTime flushes, so it belongs after the
 * frame's other events; anything written later waits for the next flush or for Close.
 */
#include "app/InputRecorder.h"

#include "app/ScriptedInput.h"

namespace app {

InputRecorder::~InputRecorder() { Close(); }

bool InputRecorder::Open(const std::string& path, std::string& error) {
  file_ = std::fopen(path.c_str(), "w");
  if (!file_) {
    error = "cannot write the recording to '" + path + "'";
    return false;
  }
  std::fputs("# hordeway input recording: replay with --headless --input this-file (and the run's --seed)\n", file_);
  return true;
}

void InputRecorder::Close() {
  // Clearing the pointer lets an explicit Close be followed by the destructor's.
  if (!file_) return;
  std::fclose(file_);
  file_ = nullptr;
}

void InputRecorder::Write(int64_t frame, const char* event, nlohmann::json fields) {
  if (!file_) return;
  // "frame" and "event" first, as people write scripts by hand.
  std::string line = "{\"frame\": " + std::to_string(frame) + ", \"event\": \"" + event + "\"";
  // dump() quotes and escapes keys and values, but the event name goes in raw and must need no
  // escaping. Pressing Play in frame 12 gives {"frame": 12, "event": "press", "button": "Play"}.
  for (auto it = fields.begin(); it != fields.end(); ++it) line += ", " + nlohmann::json(it.key()).dump() + ": " + it.value().dump();
  line += "}\n";
  std::fputs(line.c_str(), file_);
}

void InputRecorder::Input(int64_t frame, const engine::InputEvent& e) {
  using Kind = engine::InputEvent::Kind;
  switch (e.kind) {
    case Kind::None: return;
    case Kind::Down:
    case Kind::Move:
    case Kind::Up: {
      // Pixels as the float Input was given: the replay must see the very same positions.
      nlohmann::json fields = {{"x", e.position.x}, {"y", e.position.y}};
      if (e.finger >= 0) fields["finger"] = e.finger;
      Write(frame, e.kind == Kind::Down ? "down" : e.kind == Kind::Move ? "move" : "up", std::move(fields));
      return;
    }
    case Kind::KeyDown:
    case Kind::KeyUp:
      Write(frame, "key", {{"key", ScriptedInput::KeyName(e.key)}, {"state", e.kind == Kind::KeyDown ? "down" : "up"}});
      return;
  }
}

void InputRecorder::AdShowSeconds(float seconds) { Write(1, "ads", {{"showSeconds", seconds}}); }

void InputRecorder::Press(int64_t frame, const std::string& button) { Write(frame, "press", {{"button", button}}); }

void InputRecorder::Focus(int64_t frame, bool focused) { Write(frame, "focus", {{"focused", focused}}); }

void InputRecorder::Screen(int64_t frame, int width, int height) {
  // The size is remembered even when Write drops the event, so call this after Open.
  if (width == width_ && height == height_) return;
  width_ = width;
  height_ = height;
  Write(frame, "screen", {{"width", width}, {"height", height}});
}

void InputRecorder::DeltaTime(int64_t frame, float dt) {
  Write(frame, "dt", {{"dt", dt}});
  if (file_) std::fflush(file_);
}

}  // namespace app
