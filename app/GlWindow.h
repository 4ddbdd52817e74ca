#pragma once
// A window with the OpenGL renderer drawing into it, opened together by every windowed run (the
// game, the demos, the road editor), and closed in the order the context needs.

#include <memory>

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

}  // namespace app
