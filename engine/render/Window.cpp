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
    window_ = SDL_CreateWindow(options.title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, width, height, flags);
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
  return true;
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
