#pragma once
// Writes what a player does in a window run as an input script (--record FILE): the screen's
// size, every pointer and key event, every button press and focus change, and each frame's
// delta time, so `--input FILE` plays the session again headless, frame for frame.

#include <cstdint>
#include <cstdio>
#include <string>

#include <nlohmann/json.hpp>

#include "engine/render/WindowEvents.h"

namespace app {

class InputRecorder {
 public:
  InputRecorder() = default;
  ~InputRecorder();
  InputRecorder(const InputRecorder&) = delete;
  InputRecorder& operator=(const InputRecorder&) = delete;

  /// Starts the file; false (with `error`) when it cannot be written.
  bool Open(const std::string& path, std::string& error);
  bool isOpen() const { return file_ != nullptr; }

  /// How long full-screen ads stay up in this run: a replay shows them as long.
  void AdShowSeconds(float seconds);
  // Each event is written for the frame it takes effect in.
  void Input(int64_t frame, const engine::InputEvent& event);
  void Press(int64_t frame, const std::string& button);
  void Focus(int64_t frame, bool focused);
  /// Written only when the size differs from the last one written.
  void Screen(int64_t frame, int width, int height);
  /// The frame's delta time, once per frame: the recording is flushed here, so a crash keeps
  /// every finished frame.
  void DeltaTime(int64_t frame, float dt);
  void Close();

 private:
  void Write(int64_t frame, const char* event, nlohmann::json fields);

  std::FILE* file_ = nullptr;
  int width_ = 0, height_ = 0;
};

}  // namespace app
