// hordeway: the game in a window, or headless for tests and automation.

#include <chrono>
#include <cstdio>
#include <memory>

#include "app/AppHooks.h"
#include "app/CommandLine.h"
#include "app/RenderDemo.h"
#include "app/WindowRunner.h"
#include "engine/core/Log.h"
#include "engine/core/Scene.h"
#include "engine/platform/Prefs.h"

int main(int argc, char** argv) {
  app::Options options = app::ParseCommandLine(argc, argv);
  if (options.help) {
    std::fputs(app::UsageText().c_str(), stdout);
    return 0;
  }
  if (!options.errors.empty()) {
    for (const std::string& e : options.errors) std::fprintf(stderr, "hordeway: %s\n", e.c_str());
    std::fputs(app::UsageText().c_str(), stderr);
    return 2;
  }
  const uint64_t seed = options.seedGiven ? options.seed
                                          : static_cast<uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count());
  auto prefs = options.prefsDir.empty() ? std::make_unique<engine::Prefs>()
                                        : std::make_unique<engine::Prefs>(options.prefsDir);
  engine::SceneOptions sceneOptions;
  sceneOptions.seed = seed;
  engine::Scene scene(sceneOptions);
  scene.SetService(prefs.get());
  app::AppHooks hooks;
  hooks.AddQuitHook([&] { prefs->Save(); });
  hooks.AddPauseHook([&](bool paused) {
    if (paused) prefs->Save();
  });
  if (options.demo == "render") app::BuildRenderDemo(scene);

  if (!options.headless) {
    app::WindowRun run;
    run.frames = options.frames;
    run.seconds = options.seconds;
    run.fixedDt = options.fixedDt;
    run.screenshot = options.screenshot;
    run.width = options.windowWidth;
    run.height = options.windowHeight;
    run.fullscreen = options.fullscreen;
    run.vsync = options.vsync;
    return app::RunWindowed(scene, run, hooks);
  }

  const float dt = options.fixedDt > 0.0f ? options.fixedDt : 1.0f / 60.0f;
  int64_t frame = 0;
  while ((options.frames < 0 || frame < options.frames) &&
         (options.seconds < 0.0f || scene.time().time + 1e-6f < options.seconds) &&
         (options.frames >= 0 || options.seconds >= 0.0f)) {
    scene.Tick(dt);
    ++frame;
  }
  scene.SendApplicationQuit();
  hooks.RunQuit();
  return 0;
}
