// hordeway: the game in a window, or headless for tests and automation.

#include <cstdio>

#include "app/Application.h"
#include "app/CommandLine.h"
#include "app/RenderDemo.h"
#include "app/UiDemo.h"
#include "engine/ui/UiInput.h"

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
  app::GameHooks hooks;
  if (options.demo == "render") hooks.boot = app::BuildRenderDemo;
  if (options.demo == "ui") hooks.boot = app::BuildUiDemo;
  hooks.pressButton = [](engine::Scene& scene, const std::string& name) { return engine::PressButton(scene, name); };
  app::Application application(std::move(options), std::move(hooks));
  return application.Run();
}
