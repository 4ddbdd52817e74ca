// Cost of templates: loading a file (parse, build, set fields), reloading it in place, and the
// copy the game makes most often, a unit cloned from its template and from a live unit.
// Prints Google Benchmark lines; per_object is the time per object of the tree.

#include <functional>
#include <string>

#include <benchmark/benchmark.h>

#include "engine/assets/TemplateStore.h"
#include "engine/core/Log.h"
#include "engine/core/Scene.h"

using namespace engine;

namespace {

// A rig of `objects` objects, `perLevel` children each, with a few fields on every one.
std::string Rig(int objects, int perLevel) {
  int made = 1;
  std::function<std::string(int)> object = [&](int depth) {
    std::string s = R"({"name": "Part", "layer": "Allied", "transform": {"position": [0, 0.5, 0], "rotation": [0, 90, 0]}, "children": [)";
    bool first = true;
    for (int i = 0; i < perLevel && made < objects && depth < 8; ++i) {
      ++made;
      s += (first ? "" : ",") + object(depth + 1);
      first = false;
    }
    return s + "]}";
  };
  return object(0);
}

void BM_LoadTemplate(benchmark::State& state) {
  const std::string text = Rig(static_cast<int>(state.range(0)), 4);
  for (auto _ : state) {
    TemplateStore store("/nonexistent");
    TemplateResult r = store.LoadText("rig.json", text);
    if (!r) Log::Error(r.ErrorText());
    benchmark::DoNotOptimize(r.root);
  }
  state.counters["per_object"] = benchmark::Counter(static_cast<double>(state.range(0)) * state.iterations(),
                                                    benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_LoadTemplate)->Arg(10)->Arg(1000)->Unit(benchmark::kMicrosecond);

void BM_ReloadInPlace(benchmark::State& state) {
  const std::string text = Rig(static_cast<int>(state.range(0)), 4);
  TemplateStore store("/nonexistent");
  store.LoadText("rig.json", text);
  for (auto _ : state) benchmark::DoNotOptimize(store.LoadText("rig.json", text).root);
  state.counters["per_object"] = benchmark::Counter(static_cast<double>(state.range(0)) * state.iterations(),
                                                    benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_ReloadInPlace)->Arg(10)->Arg(1000)->Unit(benchmark::kMicrosecond);

// A unit-sized tree (10 objects), copied into a scene and destroyed at the end of the frame;
// from the template, or from the last copy (as a gate clones a live unit).
void BM_InstantiateUnit(benchmark::State& state) {
  const bool fromLive = state.range(0) != 0;
  TemplateStore store("/nonexistent");
  TemplateResult r = store.LoadText("unit.json", Rig(10, 3));
  Scene scene;
  SceneObject* source = &scene.Instantiate(*r.root);
  int made = 0;
  for (auto _ : state) {
    SceneObject& copy = scene.Instantiate(fromLive ? *source : *r.root, Vec3{0, 0, 1}, kIdentityRotation);
    if (++made % 100 == 0) {
      state.PauseTiming();
      scene.UnloadAll();
      scene.Tick(0.02f);
      source = &scene.Instantiate(*r.root);
      state.ResumeTiming();
    }
    benchmark::DoNotOptimize(&copy);
  }
  state.counters["per_object"] =
      benchmark::Counter(10.0 * state.iterations(), benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_InstantiateUnit)->Arg(0)->Arg(1)->ArgName("from_live")->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
