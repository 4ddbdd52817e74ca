// Cost of evaluating unit animators: the shipped unit controller, every unit mirroring its
// state into "State" each frame as the game does, half of them with an override run clip.
// Prints Google Benchmark lines; per_animator is nanoseconds of frame time per animator.
// BM_UnitAnimatorsCold runs the same frames with the caches emptied before each (untimed), as
// in a real frame where physics and units have used the caches since the animators last ran.

#include <memory>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "engine/anim/Animator.h"
#include "engine/assets/AssetStore.h"
#include "engine/core/Log.h"
#include "engine/core/Scene.h"

using namespace engine;

namespace {
template <class T>
std::shared_ptr<T> Load(const char* path) {
  std::string error;
  auto asset = std::static_pointer_cast<T>(AssetStore::Load(T::kAssetKind, path, error));
  if (!asset) Log::Error(error);
  return asset;
}

void RunUnitAnimators(benchmark::State& state, bool cold) {
  const int count = static_cast<int>(state.range(0));
  auto controller = Load<AnimatorController>("anim/units/unit.controller.json");
  auto shamble = Load<AnimationClip>("anim/units/shamble.clip.json");
  Scene scene;
  std::vector<Animator*> animators;
  std::vector<std::shared_ptr<AnimatorOverrideController>> overrides;
  for (int i = 0; i < count; ++i) {
    SceneObject& unit = scene.CreateObject("Unit");
    SceneObject& model = scene.CreateObject("Model", &unit.transform());
    scene.CreateObject("Body", &model.transform());
    Animator& a = model.AddComponent<Animator>();
    a.controller = AssetRef<AnimatorController>(controller, "anim/units/unit.controller.json");
    if (i % 2) {
      overrides.push_back(std::make_shared<AnimatorOverrideController>(controller));
      overrides.back()->Set("Running", shamble);
      a.SetOverrideController(overrides.back());
    }
    animators.push_back(&a);
  }
  scene.Tick(0.016f);  // binds every animator
  const AnimatorParameterId stateParameter("State");
  // Larger than the machine's last-level cache: one pass leaves none of the animators in it.
  std::vector<uint64_t> sweep(cold ? (64u << 20) / sizeof(uint64_t) : 0, 1);
  uint64_t sum = 0;
  int frame = 0;
  for (auto _ : state) {
    if (cold) {
      state.PauseTiming();
      for (size_t i = 0; i < sweep.size(); i += 8) sum += sweep[i]++;
      state.ResumeTiming();
    }
    ++frame;
    for (size_t i = 0; i < animators.size(); ++i)
      animators[i]->SetInteger(stateParameter, ((frame / 30) + static_cast<int>(i)) % 8 == 0 ? 2 : 1);
    scene.Tick(0.016f);
  }
  benchmark::DoNotOptimize(sum);
  state.counters["animators"] = count;
  state.counters["per_animator"] =
      benchmark::Counter(static_cast<double>(count) * state.iterations(), benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

void BM_UnitAnimators(benchmark::State& state) { RunUnitAnimators(state, false); }
void BM_UnitAnimatorsCold(benchmark::State& state) { RunUnitAnimators(state, true); }
BENCHMARK(BM_UnitAnimators)->Arg(100)->Arg(1000)->Arg(5000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_UnitAnimatorsCold)->Arg(1000)->Arg(5000)->Unit(benchmark::kMicrosecond);
}  // namespace

BENCHMARK_MAIN();
