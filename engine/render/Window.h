#pragma once
// Window: an SDL window with an OpenGL 3.3 core context. Portrait by default, sized to fit the
// desktop; resizable; fullscreen on request. Works under SDL_VIDEODRIVER=offscreen (Mesa's
// software renderer) for screenshots and tests.

#include <string>
#include <vector>

struct SDL_Window;

namespace engine {

/// A window's place on the desktop, or a display's bounds, in desktop coordinates.
struct WindowRect {
  int x = 0, y = 0, width = 0, height = 0;
  bool operator==(const WindowRect&) const = default;
};

/// Makes a remembered window fit the displays there are now: no larger than the display it is
/// mostly on (the first when on none), and moved back onto it when less than a quarter of its
/// size, or of its title bar's height, would show; `placed` false on return means "centre it".
WindowRect KeepOnDisplays(WindowRect wanted, bool& placed, const std::vector<WindowRect>& displays);

struct WindowOptions {
  std::string title = "Hordeway";
  int width = 0, height = 0;  ///< 0: the largest 9:16 window that fits the desktop
  bool placed = false;        ///< true: a remembered place, x and y, kept on today's displays; else centred
  int x = 0, y = 0;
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
  /// Where the window is and how large, as a window (kept while fullscreen, so the next run
  /// leaves fullscreen to the same place), in desktop coordinates.
  WindowRect windowedRect() const;
  /// Size in window coordinates (what mouse events report) and in framebuffer pixels.
  void Size(int& width, int& height) const;
  void DrawableSize(int& width, int& height) const;
  SDL_Window* handle() const { return window_; }

 private:
  SDL_Window* window_ = nullptr;
  void* context_ = nullptr;
  bool fullscreen_ = false;
  WindowRect windowed_;  ///< the windowed place, as of entering fullscreen
};

}  // namespace engine
