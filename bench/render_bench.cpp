// Frame time and draw calls for 100, 1000 and 5000 units of one mesh and one material, drawn
// offscreen at the portrait reference aspect. One line per size:
//   render units=1000 frame_ms=4.10 plan_ms=0.35 draw_calls=3 instances=1000 gl="4.5 (Core Profile) Mesa 22.3.6"
// frame_ms is a whole frame (scene tick, plan, draw, and waiting for the GPU); plan_ms is the
// CPU-side plan alone, as a headless run pays it.
// Usage: render_bench [frames per size [unit counts...]]

#include <epoxy/gl.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "engine/render/RenderAssets.h"
#include "engine/render/Camera.h"
#include "engine/render/GlRenderer.h"
#include "engine/render/Light.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/RenderSystem.h"
#include "engine/render/Window.h"

using namespace engine;
using Clock = std::chrono::steady_clock;

namespace {

double Ms(Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

void Run(int units, int frames, GlRenderer& gl, int width, int height) {
  Scene scene;
  RenderSystem& rs = RenderSystem::Of(scene);
  rs.SetBackend(&gl);
  rs.SetViewportSize(width, height);
  SceneObject& eye = scene.CreateObject("camera");
  eye.AddComponent<Camera>();
  eye.transform().SetPosition({0, 16, -10});
  eye.transform().LookAt(Vec3{0, 0, 14});
  scene.CreateObject("sun").AddComponent<Light>().transform().SetEulerAngles({50, -30, 0});
  {
    auto& ground = scene.CreateObject("ground").AddComponent<MeshRenderer>();
    ground.mesh = LoadAsset<Mesh>("plane");
    ground.sharedMaterial = LoadAsset<Material>("materials/grass.json");
    ground.transform().SetLocalScale({200, 1, 200});
  }
  const AssetRef<Mesh> mesh = LoadAsset<Mesh>(std::getenv("HORDEWAY_BENCH_MESH") ? std::getenv("HORDEWAY_BENCH_MESH") : "soldier");
  const AssetRef<Material> material = LoadAsset<Material>("materials/allied.json");
  std::vector<Transform*> moving;
  const int columns = units >= 1000 ? 50 : 20;
  const float spacing = units >= 5000 ? 0.2f : 0.35f;
  for (int i = 0; i < units; ++i) {
    SceneObject& o = scene.CreateObject("unit");
    o.transform().SetPosition({(i % columns - columns * 0.5f) * spacing, 0, 2.0f + (i / columns) * spacing});
    auto& r = o.AddComponent<MeshRenderer>();
    r.mesh = mesh;
    r.sharedMaterial = material;
    r.blobShadow = !std::getenv("HORDEWAY_BENCH_NO_SHADOWS");
    moving.push_back(&o.transform());
  }
  auto frame = [&](float t) {
    // Every unit walks a little, as in a battle, so every matrix is rebuilt.
    for (size_t i = 0; i < moving.size(); ++i) moving[i]->Translate({0, 0, 0.01f * std::sin(t + static_cast<float>(i))});
    scene.Tick(1.0f / 60.0f);
    glFinish();
  };
  for (int i = 0; i < 10; ++i) frame(static_cast<float>(i));
  const auto start = Clock::now();
  for (int i = 0; i < frames; ++i) frame(static_cast<float>(i));
  const double frameMs = Ms(Clock::now() - start) / frames;
  const RenderStats stats = rs.stats();
  rs.SetBackend(nullptr);
  const auto planStart = Clock::now();
  for (int i = 0; i < frames; ++i) rs.BuildPlan();
  const double planMs = Ms(Clock::now() - planStart) / frames;
  rs.SetBackend(&gl);
  std::printf("render units=%d frame_ms=%.2f plan_ms=%.3f draw_calls=%d instances=%d culled=%d triangles=%d size=%dx%d gl=\"%s\"\n",
              units, frameMs, planMs, stats.drawCalls, stats.instances, stats.culled, stats.triangles, width, height,
              gl.glVersion().c_str());
  std::fflush(stdout);
}

}  // namespace

int main(int argc, char** argv) {
  const int frames = argc > 1 ? std::max(1, std::atoi(argv[1])) : 60;
  setenv("SDL_VIDEODRIVER", "offscreen", 0);
  Window window;
  WindowOptions options;
  options.width = 540;
  options.height = 960;
  options.vsync = false;
  // HORDEWAY_BENCH_SAMPLES=4 measures with multisampling, as the game's window has it.
  options.samples = std::getenv("HORDEWAY_BENCH_SAMPLES") ? std::atoi(std::getenv("HORDEWAY_BENCH_SAMPLES")) : 0;
  std::string error;
  if (!window.Open(options, error)) {
    std::fprintf(stderr, "render_bench: %s\n", error.c_str());
    return 1;
  }
  int width = 0, height = 0;
  window.DrawableSize(width, height);
  GlRenderer gl;
  if (!gl.ok()) {
    std::fprintf(stderr, "render_bench: %s\n", gl.error().c_str());
    return 1;
  }
  std::vector<int> sizes{100, 1000, 5000};
  if (argc > 2) sizes.clear();
  for (int i = 2; i < argc; ++i) sizes.push_back(std::max(0, std::atoi(argv[i])));
  for (int units : sizes) Run(units, frames, gl, width, height);
  return 0;
}
