#pragma once
// Window: an SDL window with an OpenGL 3.3 core context. Portrait by default, sized to fit the
// desktop; resizable; fullscreen on request. Works under SDL_VIDEODRIVER=offscreen (Mesa's
// software renderer) for screenshots and tests.

#include <string>

struct SDL_Window;

namespace engine {

struct WindowOptions {
  std::string title = "Hordeway";
  int width = 0, height = 0;  ///< 0: the largest 9:16 window that fits the desktop
  bool fullscreen = false;
  bool vsync = true;
  int samples = 4;            ///< multisampling; falls back to none when unavailable
};

class Window {
 public:
  Window() = default;
  ~Window();
  Window(const Window&) = delete;
  Window& operator=(const Window&) = delete;

  /// Opens the window and makes its context current; false with `error` when it cannot.
  bool Open(const WindowOptions& options, std::string& error);
  void Close();
  bool isOpen() const { return window_ != nullptr; }

  void Swap();
  void ToggleFullscreen();
  bool fullscreen() const { return fullscreen_; }
  /// Size in window coordinates (what mouse events report) and in framebuffer pixels.
  void Size(int& width, int& height) const;
  void DrawableSize(int& width, int& height) const;
  SDL_Window* handle() const { return window_; }

 private:
  SDL_Window* window_ = nullptr;
  void* context_ = nullptr;
  bool fullscreen_ = false;
};

}  // namespace engine
