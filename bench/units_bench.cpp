// The game's own units on the first road of the real content: N allied soldiers marching on the
// fortress (every one locking on and casting its three feelers each frame), then the same march
// against N/4 zombies coming down, with the fights, deaths and coin bursts that brings.
//
//   units_bench [--n 100,500,2000] [--frames F]
//
// One line per N and phase: wall milliseconds per frame, operator-new calls per frame over all
// the timed frames and over their second half, and, in the fight, per unit that died. The march
// allocates nothing. In the fight the pools of death effects, coin flights and sequences fill up
// during its first second, to as many as are alive at once; after that a death allocates only
// when more die at once than ever before. Headless, the frame's draw plan is not built.

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "bench/common/AllocationCounter.h"
#include "bench/common/SizeList.h"
#include "engine/assets/TemplateStore.h"
#include "engine/core/Log.h"
#include "engine/core/Scene.h"
#include "engine/platform/Prefs.h"
#include "engine/render/RenderSystem.h"
#include "game/Boot.h"
#include "game/core/GameManager.h"
#include "game/level/RoadNode.h"
#include "game/units/NPC.h"

namespace {
constexpr float kFrame = 1.0f / 60.0f;

struct Result {
  double msPerFrame = 0;
  double allocationsPerFrame = 0;
  double secondHalfAllocationsPerFrame = 0;
  int secondHalfDied = 0;
  double allocationsPerSpawn = 0;
  int alive = 0;
  int died = 0;
};

/// Copies of `unitTemplate` in rows across the road, `rows` deep from `z0`, facing `yaw`.
void Place(engine::Scene& scene, GameManager& gm, const engine::SceneObject& unitTemplate, int n, float z0, float dz,
           float yaw) {
  const int columns = 10;
  for (int i = 0; i < n; ++i) {
    const float x = (static_cast<float>(i % columns) - 4.5f) * 0.33f;
    const float z = z0 + dz * static_cast<float>(i / columns);
    engine::SceneObject& copy = scene.Instantiate(unitTemplate, {x, 0, z}, engine::EulerToQuat({0, yaw, 0}));
    NPC& unit = *copy.GetComponent<NPC>();
    unit.gm = &gm;
    unit.currentState = NPCState::walk;
    unit.animator = unit.animatorTransform->GetComponent<engine::Animator>();
  }
}

int Alive(const engine::Scene& scene) {
  int n = 0;
  scene.ForEachObjectOfType<NPC>([&](NPC&) { ++n; });
  return n;
}

Result Run(int n, bool fight, int frames) {
  engine::Prefs prefs;
  engine::SceneOptions options;
  options.seed = 11;
  engine::Scene scene(options);
  scene.SetService(&prefs);
  if (!BootGame(scene)) std::exit(1);
  engine::RenderSystem::Of(scene).planWithoutBackend = false;
  for (int i = 0; i < 4; ++i) scene.Tick(kFrame);
  GameManager& gm = *GameManager::instance;
  gm.SetGameState(GameStates::gameplay);
  const engine::TemplateResult ally = engine::Templates::Load("units/npc_blue.json");
  const engine::TemplateResult zombie = engine::Templates::Load("units/npc_red.json");
  if (!ally || !zombie) std::exit(1);
  // Deep rows: the march reaches no fortress and the fight goes on through the timed frames.
  // What a new unit costs: its copy, and its start in the next frame (its body, its animator).
  const uint64_t beforeSpawn = Allocations();
  Place(scene, gm, *ally.root, n, 1.0f, 4.0f / static_cast<float>(n / 10 + 1), 0.0f);
  if (fight) Place(scene, gm, *zombie.root, n / 4, 6.0f, 0.2f, 180.0f);
  scene.Tick(kFrame);
  const double perSpawn = static_cast<double>(Allocations() - beforeSpawn) / (n + (fight ? n / 4 : 0));
  for (int i = 1; i < 10; ++i) scene.Tick(kFrame);

  const int placed = Alive(scene);
  const uint64_t before = Allocations();
  uint64_t half = before;
  int aliveAtHalf = placed;
  const auto start = std::chrono::steady_clock::now();
  for (int i = 0; i < frames; ++i) {
    if (i == frames / 2) {
      aliveAtHalf = Alive(scene);
      half = Allocations();  // counting the units is no part of a frame
    }
    scene.Tick(kFrame);
  }
  const auto end = std::chrono::steady_clock::now();
  const uint64_t after = Allocations();
  Result r;
  r.allocationsPerSpawn = perSpawn;
  r.msPerFrame = std::chrono::duration<double, std::milli>(end - start).count() / frames;
  r.allocationsPerFrame = static_cast<double>(after - before) / frames;
  r.secondHalfAllocationsPerFrame = static_cast<double>(after - half) / (frames - frames / 2);
  r.alive = Alive(scene);
  r.died = placed - r.alive;
  r.secondHalfDied = aliveAtHalf - r.alive;
  return r;
}

int Usage() {
  std::fprintf(stderr, "usage: units_bench [--n 100,500,2000] [--frames F]\n");
  return 2;
}
}  // namespace

int main(int argc, char** argv) {
  std::vector<int> sizes = {100, 500, 2000};
  int frames = 120;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (i + 1 >= argc) return Usage();
    const std::string value = argv[++i];
    if (arg == "--n") {
      sizes = ParseSizeList(value);
      if (sizes.empty()) return Usage();
    } else if (arg == "--frames" && std::atoi(value.c_str()) > 0) {
      frames = std::atoi(value.c_str());
    } else {
      return Usage();
    }
  }
  engine::Log::SetConsoleLevel(engine::LogLevel::Error);
  std::printf("# units: the first road of data/, %d timed frames of 1/60 s after 10 warm-up frames, wall time\n", frames);
  for (int n : sizes) {
    for (bool fight : {false, true}) {
      const Result r = Run(n, fight, frames);
      std::printf(
          "N=%d phase=%s ms_per_frame=%.3f allocs_per_frame=%.2f second_half_allocs_per_frame=%.2f units_left=%d died=%d "
          "second_half_died=%d allocs_per_death=%.1f allocs_per_spawn=%.1f\n",
          n, fight ? "fight" : "march", r.msPerFrame, r.allocationsPerFrame, r.secondHalfAllocationsPerFrame, r.alive, r.died,
          r.secondHalfDied,
                  r.died > 0 ? r.allocationsPerFrame * frames / r.died : 0.0, r.allocationsPerSpawn);
      std::fflush(stdout);
    }
  }
  return 0;
}
