// Cost of the interface per frame: laying out and drawing the sample screen (about sixty
// elements, a dozen texts), and a wall of many images; and of finding what a press hits.
// Prints Google Benchmark lines; per_element is nanoseconds per element per frame.

#include <benchmark/benchmark.h>

#include "engine/assets/TemplateStore.h"
#include "engine/core/Log.h"
#include "engine/platform/Input.h"
#include "engine/render/Batch2D.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Image.h"
#include "engine/ui/UISystem.h"

using namespace engine;

namespace {
// Counts t itself and everything below it by recursion: a leaf gives 1, a root with two leaves 3.
size_t CountElements(const Transform& t) {
  size_t n = 1;
  for (const Transform* c : t.children()) n += CountElements(*c);
  return n;
}

void BM_SampleScreenLayoutAndDraw(benchmark::State& state) {
  Scene scene;
  // Loaded outside the timed loop, so reading and parsing the file do not count. Without the
  // screen the benchmark is marked as failed and not measured.
  TemplateResult screen = Templates::Load("ui/sample_screen.json");
  if (!screen) {
    Log::Error(screen.ErrorText());
    state.SkipWithError("no sample screen");
    return;
  }
  SceneObject& root = scene.Instantiate(*screen.root);
  // One tick before timing keeps the scene's first update out of the figures.
  scene.Tick(0.016f);
  UISystem& ui = UISystem::Of(scene);
  Batch2D batch;
  for (auto _ : state) {
    // Without this, each pass would add its vertices to those of the last and the batch would grow
    // with the iteration count.
    batch.Clear();
    ui.Draw(batch);  // lays out, then draws
    benchmark::DoNotOptimize(batch.vertices().data());
  }
  const double elements = static_cast<double>(CountElements(root.transform()));
  state.counters["elements"] = elements;
  // A rate divides by the elapsed time and the inversion turns it over, leaving seconds per
  // element: 60 elements over 1000 passes in 3 ms give 50 ns.
  state.counters["per_element"] = benchmark::Counter(elements * state.iterations(), benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_SampleScreenLayoutAndDraw)->Unit(benchmark::kMicrosecond);

void BM_ImageWall(benchmark::State& state) {
  const int count = static_cast<int>(state.range(0));
  Scene scene;
  Canvas& canvas = CreateCanvas(scene);
  for (int i = 0; i < count; ++i) {
    SceneObject& o = CreateUiObject(scene, "Cell", &canvas.transform());
    auto* rt = o.GetComponent<RectTransform>();
    rt->sizeDelta = {20, 20};
    // Rows of 50, with cells 20 wide set 21 apart so that neighbours never overlap. Cell 0 sits at
    // (-525, -900), cell 49 at (504, -900), and cell 50 starts the next row at (-525, -879).
    rt->SetAnchoredPosition({float(i % 50) * 21 - 525, float(i / 50) * 21 - 900});
    o.AddComponent<Image>().color = {0.2f, 0.5f, 1, 1};
  }
  scene.Tick(0.016f);
  UISystem& ui = UISystem::Of(scene);
  Batch2D batch;
  for (auto _ : state) {
    batch.Clear();
    ui.Draw(batch);
    benchmark::DoNotOptimize(batch.vertices().data());
  }
  state.counters["per_element"] = benchmark::Counter(double(count) * state.iterations(), benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
// Two sizes show whether the cost per element holds steady as the wall grows.
BENCHMARK(BM_ImageWall)->Arg(100)->Arg(1000)->Unit(benchmark::kMicrosecond);

// Builds the same grid as BM_ImageWall but times only the hit search, with no drawing in the loop.
void BM_RaycastThroughImageWall(benchmark::State& state) {
  const int count = static_cast<int>(state.range(0));
  Scene scene;
  Canvas& canvas = CreateCanvas(scene);
  for (int i = 0; i < count; ++i) {
    SceneObject& o = CreateUiObject(scene, "Cell", &canvas.transform());
    o.GetComponent<RectTransform>()->sizeDelta = {20, 20};
    o.GetComponent<RectTransform>()->SetAnchoredPosition({float(i % 50) * 21 - 525, float(i / 50) * 21 - 900});
    o.AddComponent<Image>();
  }
  scene.Tick(0.016f);
  UISystem& ui = UISystem::Of(scene);
  // A hit could end the search early and make the division by count below misleading. If the grid
  // is moved or enlarged, the point must still lie outside every cell.
  for (auto _ : state) benchmark::DoNotOptimize(ui.Raycast({1070, 1910}));  // a miss: every element is tried
  state.counters["per_element"] = benchmark::Counter(double(count) * state.iterations(), benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_RaycastThroughImageWall)->Arg(1000)->Unit(benchmark::kMicrosecond);
}  // namespace

// Supplies main, which runs the benchmarks registered above and reads the library's command-line
// flags.
BENCHMARK_MAIN();
