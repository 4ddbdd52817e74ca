#include "engine/render/Window.h"

#include <SDL.h>

#include <algorithm>

namespace engine {

Window::~Window() { Close(); }

bool Window::Open(const WindowOptions& options, std::string& error) {
  Close();
  // Video and the GL library stay loaded for the rest of the process once started: unloading
  // them tears the GL driver down (slow to bring back, and it leaves its own allocations behind),
  // and a test run or the game opens windows more than once.
  static const bool videoStarted = SDL_InitSubSystem(SDL_INIT_VIDEO) == 0 && SDL_GL_LoadLibrary(nullptr) == 0;
  if (!videoStarted) {
    error = std::string("cannot start video with OpenGL: ") + SDL_GetError();
    return false;
  }
  int width = options.width, height = options.height;
  if (width <= 0 || height <= 0) {
    // Portrait 9:16, as tall as the desktop comfortably allows.
    SDL_Rect usable{0, 0, 1080, 1920};
    if (SDL_GetDisplayUsableBounds(0, &usable) != 0) usable = {0, 0, 1280, 1024};
    height = std::clamp(static_cast<int>(usable.h * 0.9), 320, 1920);
    width = height * 9 / 16;
  }
  int x = SDL_WINDOWPOS_CENTERED, y = SDL_WINDOWPOS_CENTERED;
  if (options.placed) {
    // A remembered place: the displays may have changed since.
    std::vector<WindowRect> displays;
    for (int i = 0, n = SDL_GetNumVideoDisplays(); i < n; ++i) {
      SDL_Rect r;
      if (SDL_GetDisplayUsableBounds(i, &r) == 0) displays.push_back({r.x, r.y, r.w, r.h});
    }
    bool placed = true;
    const WindowRect fitted = KeepOnDisplays({options.x, options.y, width, height}, placed, displays);
    width = fitted.width;
    height = fitted.height;
    if (placed) x = fitted.x, y = fitted.y;
  }
  for (int attempt = 0; attempt < 2 && !window_; ++attempt) {
    const int samples = attempt == 0 ? options.samples : 0;
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
    SDL_GL_SetAttribute(SDL_GL_MULTISAMPLEBUFFERS, samples > 0 ? 1 : 0);
    SDL_GL_SetAttribute(SDL_GL_MULTISAMPLESAMPLES, samples);
    Uint32 flags = SDL_WINDOW_OPENGL | SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI;
    if (options.fullscreen) flags |= SDL_WINDOW_FULLSCREEN_DESKTOP;
    window_ = SDL_CreateWindow(options.title.c_str(), x, y, width, height, flags);
    if (!window_) continue;
    context_ = SDL_GL_CreateContext(window_);
    if (!context_) {
      error = std::string("cannot create an OpenGL 3.3 core context: ") + SDL_GetError();
      SDL_DestroyWindow(window_);
      window_ = nullptr;
    }
  }
  if (!window_) {
    if (error.empty()) error = std::string("cannot open a window: ") + SDL_GetError();
    Close();
    return false;
  }
  error.clear();
  SDL_GL_MakeCurrent(window_, context_);
  // Adaptive vsync where the driver has it, else plain vsync.
  if (options.vsync) {
    if (SDL_GL_SetSwapInterval(-1) != 0) SDL_GL_SetSwapInterval(1);
  } else {
    SDL_GL_SetSwapInterval(0);
  }
  fullscreen_ = options.fullscreen;
  windowed_ = {x, y, width, height};
  if (!fullscreen_) {
    windowed_ = windowedRect();
  } else if (SDL_Rect usable; x == SDL_WINDOWPOS_CENTERED && SDL_GetDisplayUsableBounds(0, &usable) == 0) {
    // Started fullscreen: leaving it goes to the middle of the first display.
    windowed_.x = usable.x + (usable.w - width) / 2;
    windowed_.y = usable.y + (usable.h - height) / 2;
  }
  return true;
}

WindowRect KeepOnDisplays(WindowRect wanted, bool& placed, const std::vector<WindowRect>& displays) {
  if (displays.empty()) return wanted;
  auto overlap = [](const WindowRect& a, const WindowRect& b) {
    const long w = std::max(0, std::min(a.x + a.width, b.x + b.width) - std::max(a.x, b.x));
    const long h = std::max(0, std::min(a.y + a.height, b.y + b.height) - std::max(a.y, b.y));
    return w * h;
  };
  const WindowRect* home = &displays.front();
  if (placed) {
    long best = 0;
    for (const WindowRect& d : displays)
      if (const long o = overlap(wanted, d); o > best) best = o, home = &d;
  }
  wanted.width = std::min(wanted.width, home->width);
  wanted.height = std::min(wanted.height, home->height);
  if (!placed) return wanted;
  // A title bar is about this tall; the window must be reachable by it.
  constexpr int kTitleBar = 32;
  const long shown = overlap(wanted, *home);
  const bool topShows = wanted.y >= home->y - kTitleBar / 2 && wanted.y < home->y + home->height - kTitleBar;
  if (shown * 4 < long(wanted.width) * wanted.height || !topShows) placed = false;
  return wanted;
}

WindowRect Window::windowedRect() const {
  if (!window_ || fullscreen_) return windowed_;
  WindowRect r;
  SDL_GetWindowPosition(window_, &r.x, &r.y);
  SDL_GetWindowSize(window_, &r.width, &r.height);
  return r;
}

void Window::Close() {
  if (context_) SDL_GL_DeleteContext(context_);
  context_ = nullptr;
  if (window_) SDL_DestroyWindow(window_);
  window_ = nullptr;
}

void Window::Swap() {
  if (window_) SDL_GL_SwapWindow(window_);
}

void Window::ToggleFullscreen() {
  if (!window_) return;
  if (!fullscreen_) windowed_ = windowedRect();
  fullscreen_ = !fullscreen_;
  SDL_SetWindowFullscreen(window_, fullscreen_ ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0);
}

void Window::Size(int& width, int& height) const {
  width = height = 0;
  if (window_) SDL_GetWindowSize(window_, &width, &height);
}

void Window::DrawableSize(int& width, int& height) const {
  width = height = 0;
  if (window_) SDL_GL_GetDrawableSize(window_, &width, &height);
}

}  // namespace engine
