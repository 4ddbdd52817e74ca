/*
 * Opens a window, lends its renderer to the scene and drives the caller's callbacks until the
 * window closes or no more frames are wanted. Each pass polls events, hands the current play area
 * to Input and RenderSystem, calls loop.frame, draws the inspector, takes the last frame's
 * screenshot if asked, and swaps. The scene outlives the window, so whatever is registered with
 * its RenderSystem here must be withdrawn before returning.
 */
#include "app/WindowRunner.h"

#include <SDL.h>

#include <algorithm>
#include <cstdio>

#include "app/GlWindow.h"
#include "app/WindowPlacement.h"
#include "engine/assets/TemplateStore.h"
#include "engine/core/Log.h"
#include "engine/devtools/Inspector.h"
#include "engine/platform/Gamepad.h"
#include "engine/platform/Input.h"
#include "engine/render/Font.h"
#include "engine/render/GlRenderer.h"
#include "engine/render/PlayArea.h"
#include "engine/render/RenderAssets.h"
#include "engine/render/RenderSystem.h"
#include "engine/render/Window.h"
#include "engine/render/WindowEvents.h"

namespace app {

int RunWindowed(engine::Scene& scene, const WindowRun& run, const WindowLoop& loop) {
  engine::WindowOptions options;
  options.width = run.width;
  options.height = run.height;
  options.fullscreen = run.fullscreen;
  options.vsync = run.vsync;
  // Must come before Open, which reads the options. A size counts as given only when both numbers
  // are positive: width 800 with height 0 still takes the remembered size.
  if (!run.placementFile.empty())
    if (const auto remembered = LoadWindowPlacement(run.placementFile))
      ApplyWindowPlacement(*remembered, run.width > 0 && run.height > 0, options);
  GlWindow shown;
  if (!shown.Open(options)) return 1;
  engine::Window& window = shown.window();
  engine::GlRenderer& gl = shown.gl();
  int status = 0;
  {
    engine::RenderSystem& renderSystem = engine::RenderSystem::Of(scene);
    renderSystem.SetBackend(&gl);
    engine::Input& input = engine::Input::Of(scene);
    engine::Gamepads gamepads;  // plugged in now or later, steering and menus

    // F3 shows the frame rate and what the renderer drew, in a corner.
    bool showStats = false;
    float frameMs = 16.7f;
    engine::RenderStats lastStats;
    const engine::AssetRef<engine::Font> statsFont = engine::LoadAsset<engine::Font>("DejaVuSansMono-Bold");
    // The drawer captures locals by reference, so its id is kept for removing it before they go
    // out of scope.
    const int statsDrawer = renderSystem.AddOverlayDrawer([&](engine::Batch2D& b) {
      if (!showStats || !statsFont) return;
      char line[160];
      std::snprintf(line, sizeof line, "%.0f fps  %.1f ms\n%d draw calls  %d meshes\n%d triangles  %d particles", 1000.0f / frameMs,
                    frameMs, lastStats.drawCalls, lastStats.instances, lastStats.triangles, lastStats.particles);
      // Text grows with the viewport but never below 14: a height of 1920 gives 32, while 600
      // would give 10 and is raised to 14.
      const float size = std::max(14.0f, renderSystem.viewportHeight() / 60.0f);
      const engine::Vec2 at{size * 0.6f, size * 0.8f + 2 * statsFont->LineHeight(size)};
      b.Rect({0, 0}, {size * 19.5f, at.y + size * 1.3f}, {0, 0, 0, 0.45f});
      b.Text(*statsFont, line, at, size, {1, 1, 1, 1});
    });
    // F1: the developer inspector, over the game.
    engine::Inspector inspector;
    // A failed attach costs only the inspector; the run goes on.
    if (std::string why; !inspector.Attach(window.handle(), why)) engine::Log::Warning(why + "; no inspector");
    inspector.SetOpen(run.inspector);
    bool running = true;
    LastFrameScreenshot screenshot(run.screenshot);
    auto pause = [&loop](bool now) {
      if (loop.pause) loop.pause(now);
    };
    // The inspector sees an event first, and one it consumes never reaches the game. Events that
    // translate to nothing are dropped before Input is touched.
    auto feed = [&](const SDL_Event& ev, const engine::WindowMetrics& metrics) {
      if (inspector.HandleEvent(ev)) return;
      engine::InputEvent event;
      if (!engine::TranslateInputEvent(ev, metrics, event) || event.kind == engine::InputEvent::Kind::None) return;
      engine::ApplyInputEvent(event, input);
      if (loop.inputFed) loop.inputFed(event);
    };
    int64_t frame = 0;
    Uint64 last = SDL_GetPerformanceCounter();
    // Designers edit templates while the game runs; a look at the files once a second is cheap.
    constexpr Uint64 kTemplateCheckMs = 1000;
    Uint64 nextTemplateCheck = SDL_GetTicks64() + kTemplateCheckMs;
    while (running) {
      if (SDL_GetTicks64() >= nextTemplateCheck) {
        engine::Templates::ReloadChanged();
        // Counted from after the reload, so a slow one is not followed at once by another.
        nextTemplateCheck = SDL_GetTicks64() + kTemplateCheckMs;
      }
      int ww = 0, wh = 0, dw = 0, dh = 0;
      window.Size(ww, wh);
      window.DrawableSize(dw, dh);
      const engine::PlayArea area = engine::FitPlayArea(dw, dh);
      // Measured once per pass, so all events of this pass are mapped with the same sizes; a
      // resize among them counts from the next pass.
      const engine::WindowMetrics metrics{ww, wh, dw, dh, area};
      SDL_Event e;
      while (SDL_PollEvent(&e)) {
        switch (e.type) {
          case SDL_QUIT:
            running = false;
            break;
          case SDL_WINDOWEVENT:
            if (e.window.event == SDL_WINDOWEVENT_FOCUS_LOST) pause(true);
            if (e.window.event == SDL_WINDOWEVENT_FOCUS_GAINED) pause(false);
            break;
          case SDL_APP_WILLENTERBACKGROUND:
          case SDL_APP_TERMINATING:
            pause(true);
            break;
          case SDL_APP_DIDENTERFOREGROUND:
            pause(false);
            break;
          case SDL_KEYDOWN:
            // Holding a key sends repeats, which would flip these switches over and over. The keys
            // act even when the inspector consumes the event in feed.
            if (!e.key.repeat && e.key.keysym.sym == SDLK_F11) window.ToggleFullscreen();
            if (!e.key.repeat && e.key.keysym.sym == SDLK_F3) showStats = !showStats;
            if (!e.key.repeat && e.key.keysym.sym == SDLK_F1) inspector.Toggle();
            feed(e, metrics);
            break;
          default:
            // Controllers get first claim on the remaining events; what they decline goes through
            // feed.
            if (gamepads.HandleEvent(e, input)) break;
            feed(e, metrics);
            break;
        }
      }
      // Closing the window skips the rest of the pass, so no further frame is run and no
      // screenshot is taken.
      if (!running) break;
      input.SetScreenSize(area.width, area.height);
      renderSystem.SetViewportSize(area.width, area.height);
      renderSystem.SetViewportPlacement(area.x, area.y, dw, dh);

      const Uint64 now = SDL_GetPerformanceCounter();
      const float measured = static_cast<float>(double(now - last) / double(SDL_GetPerformanceFrequency()));
      last = now;
      // A fixed step wins over the clock, which makes runs repeatable. Otherwise the first frame
      // gets 1/60 s, as there is no earlier frame to measure from.
      loop.frame(run.fixedDt > 0.0f ? run.fixedDt : (frame == 0 ? 1.0f / 60.0f : measured));
      ++frame;
      lastStats = renderSystem.stats();
      // Moves the average a twentieth of the way to each new time, so the readout stays legible:
      // from 16.7 ms, one frame of 36.7 ms gives 17.7. The first pass is left out because it has
      // no full frame behind it.
      if (frame > 1) frameMs += (measured * 1000.0f - frameMs) * 0.05f;
      inspector.Draw(scene, {frameMs, lastStats.drawCalls, lastStats.instances, lastStats.triangles});
      const bool lastFrame = !loop.wantsMoreFrames();
      // Read before the swap, after which the back buffer's contents are no longer defined. A
      // failed write changes the exit status but does not stop the loop's orderly end.
      if (lastFrame && !screenshot.Take(gl, dw, dh)) status = 1;
      window.Swap();
      if (lastFrame) running = false;
    }
    // Needs the window still open, as the placement is read from it.
    if (!run.placementFile.empty()) SaveWindowPlacement(run.placementFile, PlacementOf(window));
    renderSystem.RemoveOverlayDrawer(statsDrawer);
    // The renderer belongs to the window object and dies with it, so the scene must not keep the
    // pointer.
    renderSystem.SetBackend(nullptr);
  }
  return status;
}

}  // namespace app
