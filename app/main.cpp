// hordeway: the game in a window, or headless for tests and automation.

#include <chrono>
#include <cstdio>
#include <memory>

#include "app/Application.h"
#include "app/CommandLine.h"
#include "app/EditorRunner.h"
#include "app/RenderDemo.h"
#include "app/UiDemo.h"
#include "engine/core/Enum.h"
#include "engine/ui/UiInput.h"
#include "game/Boot.h"
#include "game/automation/AdViewer.h"
#include "game/automation/AutoPlayer.h"
#include "game/automation/HumanPlayer.h"
#include "game/core/GameManager.h"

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
  if (!options.editPath.empty()) return app::RunEditor(options);
  app::GameHooks hooks;
  // Scripts' "press" events and the bot press interface buttons by name.
  hooks.pressButton = [](engine::Scene& scene, const std::string& name) { return engine::PressButton(scene, name); };
  if (options.demo == "render") {
    hooks.boot = [](engine::Scene& scene) {
      app::BuildRenderDemo(scene);
      return true;
    };
  } else if (options.demo == "ui") {
    hooks.boot = [](engine::Scene& scene) { return app::BuildUiDemo(scene); };
  } else {
    hooks.boot = [](engine::Scene& scene) { return BootGame(scene); };
    hooks.traceFields = WriteGameTraceFields;
    hooks.stateName = [](engine::Scene& scene) -> std::string {
      GameManager* gm = GameManager::instance.get();
      return gm && gm->sceneOrNull() == &scene ? engine::EnumName(gm->gameState()) : std::string();
    };
    for (const auto& entry : EnumInfoOf(GameStates{}).entries) hooks.stateNames.push_back(entry.name);
    hooks.syncStates = {"victory", "defeat"};
    // In a window an ad waits for someone to close it: the bot does, and plays on after it.
    auto viewer = std::make_shared<AdViewer>();
    if (options.bot == "human") {
      // The same seed plays the same game: the bot's noise comes from it too.
      auto bot = std::make_shared<HumanPlayer>(
          options.seedGiven ? options.seed
                            : static_cast<uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count()));
      hooks.autoplay = [bot, viewer](engine::Scene& scene) {
        if (!viewer->BeforeFrame(scene)) bot->BeforeFrame(scene);
      };
    } else {
      auto bot = std::make_shared<AutoPlayer>(hooks.pressButton);
      hooks.autoplay = [bot, viewer](engine::Scene& scene) {
        if (!viewer->BeforeFrame(scene)) bot->BeforeFrame(scene);
      };
    }
    hooks.rareButtons = {"MenuButton"};
  }
  app::Application application(std::move(options), std::move(hooks));
  return application.Run();
}
