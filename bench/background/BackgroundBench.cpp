// Cost of keeping the background grid centred on the cannon: one re-centring per physics step
// while the cannon drives on at a slide's pace, over the shipped background (its first theme).
// Prints Google Benchmark lines; allocs_per_step counts operator new calls inside the steps.

#include "bench/common/AllocationCounter.h"
#include <cstdint>

#include <benchmark/benchmark.h>

#include "engine/assets/TemplateStore.h"
#include "engine/core/Log.h"
#include "engine/core/Scene.h"
#include "game/camera/BGManager.h"


namespace {
void BM_RecentreGrid(benchmark::State& state) {
  engine::TemplateResult background = engine::Templates::Load("camera/background.json");
  if (!background) {
    state.SkipWithError(background.ErrorText().c_str());
    return;
  }
  engine::Scene scene;
  BGManager& bg = *scene.Instantiate(*background.root).GetComponent<BGManager>();
  bg.gridSize = static_cast<int32_t>(state.range(0));
  engine::Transform& cannon = scene.CreateObject("Cannon").transform();
  bg.target = &cannon;
  bg.GenerateGrid();

  // 6 units a second at 50 steps a second, turning now and then, as the slides between nodes do.
  engine::Vec3 p{0, 0, 0};
  uint64_t step = 0;
  const uint64_t before = Allocations();
  for (auto _ : state) {
    p += (step / 400) % 2 ? engine::Vec3{0.12f, 0, 0} : engine::Vec3{0, 0, 0.12f};
    ++step;
    cannon.SetPosition(p);
    bg.UpdateGrid();
  }
  state.counters["cells"] = static_cast<double>(bg.cells().size());
  state.counters["allocs_per_step"] = static_cast<double>(Allocations() - before) / static_cast<double>(step);
}
BENCHMARK(BM_RecentreGrid)->Arg(7)->Arg(15)->Unit(benchmark::kNanosecond);
}  // namespace

BENCHMARK_MAIN();
