/*
 * Opens the window first and the renderer second, since the renderer draws through the window's
 * context, and takes them down in the reverse order. The screenshot helper remembers whether a
 * capture was attempted, so its destructor can tell when there was none.
 */
#include "app/GlWindow.h"

#include <cstdio>
#include <string>

#include "engine/core/Log.h"

namespace app {

bool GlWindow::Open(const engine::WindowOptions& options) {
  std::string error;
  if (!window_.Open(options, error)) {
    std::fprintf(stderr, "hordeway: %s\n(run with --headless, or under xvfb-run, or with SDL_VIDEODRIVER=offscreen)\n", error.c_str());
    return false;
  }
  gl_ = std::make_unique<engine::GlRenderer>();
  if (!gl_->ok()) {
    std::fprintf(stderr, "hordeway: %s\n", gl_->error().c_str());
    // The renderer has to go while its context still exists. After a failed Open gl_ is null, so
    // gl() must not be used.
    gl_.reset();
    window_.Close();
    return false;
  }
  engine::Log::Info("drawing with OpenGL " + gl_->glVersion());
  return true;
}

GlWindow::~GlWindow() {
  gl_.reset();  // its objects belong to the window's context
  window_.Close();
}

bool LastFrameScreenshot::Take(engine::GlRenderer& gl, int width, int height) {
  if (path_.empty()) return true;
  // Set before saving, so that a failed save prints only its own error.
  taken_ = true;
  std::string why;
  if (!gl.SaveScreenshot(path_, width, height, why)) {
    std::fprintf(stderr, "hordeway: %s\n", why.c_str());
    return false;
  }
  engine::Log::Info("screenshot written to " + path_);
  return true;
}

LastFrameScreenshot::~LastFrameScreenshot() {
  if (!path_.empty() && !taken_)
    engine::Log::Warning("no screenshot: the window closed before the run's last frame (give --frames or --seconds)");
}

}  // namespace app
