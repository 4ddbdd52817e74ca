/*
 * Translates one SDL event at a time into calls on the scene's Input and keeps no state between
 * events. Keys go through a fixed mapping; mouse and finger positions are brought to framebuffer
 * pixels, flipped vertically and made relative to the play area. The result says whether the event
 * was of an input kind, so a key repeat or an unmapped key still returns true although Input hears
 * nothing of it.
 */
#include "engine/render/WindowEvents.h"

#include <SDL.h>

#include <algorithm>

namespace engine {
namespace {

// `out` is written only when the result is true, so callers must test the result before using the
// key.
bool MapKey(SDL_Keycode code, Key& out) {
  switch (code) {
    case SDLK_ESCAPE: out = Key::Escape; return true;
    case SDLK_F1: out = Key::F1; return true;
    case SDLK_F11: out = Key::F11; return true;
    case SDLK_SPACE: out = Key::Space; return true;
    case SDLK_RETURN: out = Key::Enter; return true;
    case SDLK_LEFT: out = Key::Left; return true;
    case SDLK_RIGHT: out = Key::Right; return true;
    case SDLK_UP: out = Key::Up; return true;
    case SDLK_DOWN: out = Key::Down; return true;
    case SDLK_a: out = Key::A; return true;
    case SDLK_d: out = Key::D; return true;
    case SDLK_w: out = Key::W; return true;
    case SDLK_s: out = Key::S; return true;
    case SDLK_BACKSPACE: out = Key::Backspace; return true;
    default: return false;
  }
}

}  // namespace

bool FeedInputEvent(const SDL_Event& e, Input& input, const WindowMetrics& m) {
  // Framebuffer pixels per window unit: a 540-wide window with 1080 pixels gives 2. A zero size
  // gives 1 instead of a division by zero.
  const float sx = m.width > 0 ? float(m.pixelWidth) / m.width : 1.0f;
  const float sy = m.height > 0 ? float(m.pixelHeight) / m.height : 1.0f;
  const bool boxed = m.area.width > 0 && m.area.height > 0;
  const PlayArea area = boxed ? m.area : PlayArea{0, 0, m.pixelWidth, m.pixelHeight};
  auto inArea = [&](Vec2 framebuffer) {
    // With the area starting at x = 100, a press at pixel 50 becomes -50, which the clamp below
    // turns into 0.
    const Vec2 p{framebuffer.x - float(area.x), framebuffer.y - float(area.y)};
    if (!boxed) return p;
    return Vec2{std::clamp(p.x, 0.0f, float(area.width)), std::clamp(p.y, 0.0f, float(area.height))};
  };
  // With 1920 pixels of height and sy = 2, window y 100 becomes 1920 - 200 = 1720.
  auto toPixels = [&](int x, int y) { return inArea({x * sx, m.pixelHeight - y * sy}); };
  switch (e.type) {
    case SDL_KEYDOWN:
    case SDL_KEYUP: {
      Key k;
      if (e.key.repeat || !MapKey(e.key.keysym.sym, k)) return true;
      if (e.type == SDL_KEYDOWN) input.KeyDown(k);
      else input.KeyUp(k);
      return true;
    }
    // A touch also arrives as a synthetic mouse event; the finger event already carries it.
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP:
      if (e.button.which == SDL_TOUCH_MOUSEID || e.button.button != SDL_BUTTON_LEFT) return true;
      if (e.type == SDL_MOUSEBUTTONDOWN) input.MouseDown(toPixels(e.button.x, e.button.y));
      else input.MouseUp(toPixels(e.button.x, e.button.y));
      return true;
    case SDL_MOUSEMOTION:
      if (e.motion.which != SDL_TOUCH_MOUSEID) input.MouseMove(toPixels(e.motion.x, e.motion.y));
      return true;
    case SDL_FINGERDOWN:
    case SDL_FINGERMOTION:
    case SDL_FINGERUP: {
      // Finger positions are fractions of the window, top-left origin.
      const int id = static_cast<int>(e.tfinger.fingerId & 0x7fffffff);
      // Fractions scale straight to framebuffer pixels, so sx and sy play no part here.
      const Vec2 p = inArea({e.tfinger.x * m.pixelWidth, (1.0f - e.tfinger.y) * m.pixelHeight});
      if (e.type == SDL_FINGERDOWN) input.FingerDown(id, p);
      else if (e.type == SDL_FINGERMOTION) input.FingerMove(id, p);
      else input.FingerUp(id, p);
      return true;
    }
    default:
      return false;
  }
}

}  // namespace engine
