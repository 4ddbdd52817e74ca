// What ten minutes of play cost the disk: the real game, booted from data/ and played by the bot
// headless for 600 s of game time at 60 frames a second, with its preferences in a fresh folder
// beside this program (on a real disk: a tmpfs does not count its writes). Prints the bytes this
// process handed to the storage layer (/proc/self/io write_bytes) during the run, the commits
// of the preferences, and the size of the store at the end.
//
//   prefs_io_bench [--seconds S] [--seed N] [--dir DIR]

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "app/Application.h"
#include "engine/core/Enum.h"
#include "engine/ui/UiInput.h"
#include "game/Boot.h"
#include "game/automation/AutoPlayer.h"
#include "game/core/GameManager.h"

namespace fs = std::filesystem;

namespace {
long long IoField(const char* name) {
  std::ifstream in("/proc/self/io");
  std::string key;
  long long value = 0;
  while (in >> key >> value)
    if (key == std::string(name) + ":") return value;
  return -1;
}
}  // namespace

int main(int argc, char** argv) {
  double seconds = 600;
  uint64_t seed = 1;
  fs::path dir = fs::path(argv[0]).parent_path() / "prefs-io-bench";
  for (int i = 1; i + 1 < argc; i += 2) {
    const std::string a = argv[i];
    if (a == "--seconds") seconds = std::atof(argv[i + 1]);
    else if (a == "--seed") seed = std::strtoull(argv[i + 1], nullptr, 10);
    else if (a == "--dir") dir = argv[i + 1];
    else {
      std::fprintf(stderr, "usage: prefs_io_bench [--seconds S] [--seed N] [--dir DIR]\n");
      return 2;
    }
  }
  fs::remove_all(dir);
  app::Options options;
  options.headless = true;
  options.autoplay = true;
  options.seed = seed;
  options.seedGiven = true;
  options.fixedDt = 1.0f / 60.0f;
  options.seconds = static_cast<float>(seconds);
  options.prefsDir = dir.string();
  app::GameHooks hooks;
  hooks.pressButton = [](engine::Scene& scene, const std::string& name) { return engine::PressButton(scene, name); };
  hooks.boot = [](engine::Scene& scene) { return BootGame(scene); };
  hooks.stateName = [](engine::Scene& scene) -> std::string {
    GameManager* gm = GameManager::instance.get();
    return gm && gm->sceneOrNull() == &scene ? engine::EnumName(gm->gameState()) : std::string();
  };
  hooks.syncStates = {"victory", "defeat"};
  auto bot = std::make_shared<AutoPlayer>(hooks.pressButton);
  hooks.autoplay = [bot](engine::Scene& scene) { bot->BeforeFrame(scene); };

  const long long before = IoField("write_bytes");
  int status = 0;
  uint64_t commits = 0;
  int levels = 0;
  {
    app::Application application(options, hooks);
    status = application.Run();
    if (application.prefs()) commits = application.prefs()->commits();
  }
  const long long written = IoField("write_bytes") - before;
  {
    engine::Prefs store(dir.string());
    levels = store.GetInt("totalLevelCompleted");
  }
  std::error_code ec;
  const auto size = fs::file_size(dir / engine::Prefs::kFileName, ec);
  std::printf("prefs_io seconds_of_play=%.0f levels_completed=%d exit_status=%d\n", seconds, levels, status);
  std::printf("prefs_io write_bytes=%lld per_10_minutes_MB=%.3f commits=%llu store_bytes=%lld\n", written,
              written / 1e6 * 600.0 / seconds, static_cast<unsigned long long>(commits),
              static_cast<long long>(ec ? -1 : size));
  return status;
}
