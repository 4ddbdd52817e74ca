#pragma once
// A window with the OpenGL renderer drawing into it, opened together by every windowed run (the
// game, the demos, the road editor), and closed in the order the context needs.

#include <memory>
#include <string>

#include "engine/render/GlRenderer.h"
#include "engine/render/Window.h"

namespace app {

class GlWindow {
 public:
  GlWindow() = default;
  ~GlWindow();
  GlWindow(const GlWindow&) = delete;
  GlWindow& operator=(const GlWindow&) = delete;

  /// Opens the window and its renderer; false when either cannot be had, after printing why
  /// (and, for a window, how to run without a display).
  bool Open(const engine::WindowOptions& options);

  engine::Window& window() { return window_; }
  engine::GlRenderer& gl() { return *gl_; }

 private:
  engine::Window window_;
  std::unique_ptr<engine::GlRenderer> gl_;  ///< made once the window's context is current
};

/// The screenshot a windowed run takes of its last frame (--screenshot): written once, and a
/// warning at the end when the window closed before that frame.
class LastFrameScreenshot {
 public:
  explicit LastFrameScreenshot(std::string path) : path_(std::move(path)) {}
  ~LastFrameScreenshot();
  LastFrameScreenshot(const LastFrameScreenshot&) = delete;
  LastFrameScreenshot& operator=(const LastFrameScreenshot&) = delete;

  /// Saves the frame just drawn when a screenshot was asked for; false, after printing why, when
  /// it cannot be written.
  bool Take(engine::GlRenderer& gl, int width, int height);

 private:
  std::string path_;
  bool taken_ = false;
};

}  // namespace app
