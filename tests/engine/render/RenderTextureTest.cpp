// Cameras that draw into an image instead of the window: planned first, at the image's size,
// and (with a GL context) really drawn into it and shown by whatever samples the image.

#include <gtest/gtest.h>

#include <cstdlib>

#include "engine/render/Batch2D.h"
#include "engine/render/Camera.h"
#include "engine/render/GlRenderer.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/RenderSystem.h"
#include "engine/render/RenderTexture.h"
#include "engine/render/Window.h"
#include "support/SceneFixture.h"

using namespace engine;

// Image passes go ahead of window passes whatever their depth, because a window pass may sample
// the image in the same frame. Depth orders the window cameras among themselves: -5, then 1.
TEST(RenderTexture, ImageCamerasArePlannedFirstAtTheirOwnSizeAndTheWindowIsStillCleared) {
  SceneFixture f;
  RenderSystem::Of(f.scene).SetViewportSize(1080, 1920);
  Camera& window = f.scene.CreateObject("main").AddComponent<Camera>();
  window.depth = -5;  // below the image camera's depth, yet the image is drawn before it
  Camera& image = f.scene.CreateObject("particles").AddComponent<Camera>();
  image.depth = 3;
  auto target = std::make_shared<RenderTexture>(512, 256, 32);
  image.targetTexture = target;
  Camera& overlay = f.scene.CreateObject("over").AddComponent<Camera>();
  overlay.depth = 1;

  // Size and aspect follow targetTexture as soon as it is set, before any frame or plan: 512 / 256
  // = 2.
  EXPECT_EQ(image.pixelWidth(), 512);
  EXPECT_FLOAT_EQ(image.aspect(), 2.0f) << "the projection follows the image, not the window";
  EXPECT_FLOAT_EQ(window.aspect(), 1080.0f / 1920.0f);
  EXPECT_EQ(target->texture()->width(), 512);
  EXPECT_EQ(target->texture()->GetPixel(3, 3).a, 0.0f) << "an image starts see-through";

  const FramePlan& plan = RenderSystem::Of(f.scene).BuildPlan();
  ASSERT_EQ(plan.passes.size(), 3u);
  EXPECT_EQ(plan.passes[0].target, target.get());
  EXPECT_TRUE(plan.passes[0].clear) << "an image is cleared every frame";
  EXPECT_EQ(plan.passes[1].target, nullptr);
  EXPECT_TRUE(plan.passes[1].clear) << "the first window pass clears the window";
  EXPECT_FALSE(plan.passes[2].clear) << "later window passes draw over it";

  // A disabled camera loses its pass, which leaves the two window cameras.
  image.SetEnabled(false);
  EXPECT_EQ(RenderSystem::Of(f.scene).BuildPlan().passes.size(), 2u);
  // The depth bits asked for are not always those used: 16 becomes 24, while 0 means no depth
  // buffer.
  EXPECT_EQ(RenderTexture(8, 8, 16).depthBits(), 24);
  EXPECT_EQ(RenderTexture(8, 8, 0).depthBits(), 0);
}

TEST(RenderTexture, WithAContextTheImageHoldsWhatItsCameraSawAndTheWindowShowsIt) {
  // The last argument of 0 keeps a driver already chosen in the environment. This has to come
  // before the window opens, when SDL picks its driver.
  setenv("SDL_VIDEODRIVER", "offscreen", 0);
  SceneFixture f;
  Window win;
  WindowOptions options;
  options.width = options.height = 64;
  options.vsync = false;
  options.samples = 0;
  std::string error;
  if (!win.Open(options, error)) GTEST_SKIP() << "no window here: " << error;
  // Declared after win so that it is destroyed first, while the window still exists.
  auto gl = std::make_unique<GlRenderer>();
  if (!gl->ok()) GTEST_SKIP() << "no OpenGL 3.3 context here: " << gl->error();
  int w = 0, h = 0;
  // The size in pixels can differ from the 64 asked for, so everything below works from w and h.
  win.DrawableSize(w, h);
  RenderSystem& rs = RenderSystem::Of(f.scene);
  rs.SetViewportSize(w, h);
  rs.SetBackend(gl.get());

  Camera& window = f.scene.CreateObject("main").AddComponent<Camera>();
  window.backgroundColor = {0, 0, 1};
  // A sky with zero alpha lets the plain background colour show, which the pixel checks rely on.
  window.skyColor.a = 0;
  window.transform().SetPosition({0, 100, 0});  // looks at nothing
  Camera& image = f.scene.CreateObject("image").AddComponent<Camera>();
  image.backgroundColor = {1, 0, 0, 1};
  image.skyColor.a = 0;
  auto target = std::make_shared<RenderTexture>(32, 32);
  image.targetTexture = target;
  auto green = std::make_shared<Material>();
  // Without lighting the box keeps its pure green, whatever the scene's lights are.
  green->lit = false;
  green->color = {0, 1, 0};
  SceneObject& box = f.scene.CreateObject("box");
  box.transform().SetPosition({0, 0, 5});
  box.transform().SetLocalScale({1, 1, 0.1f});
  auto& r = box.AddComponent<MeshRenderer>();
  r.mesh = LoadAsset<Mesh>("box");
  r.SetSharedMaterial(green);
  // The left half of the window shows the image, as an interface image would.
  rs.AddOverlayDrawer([&](Batch2D& b) { b.Image({0, 0}, {float(w) / 2, float(h)}, target->texture().get(), {0, 0}, {1, 1}, {1, 1, 1, 1}); });
  f.Frames(1);
  const std::vector<uint8_t> px = gl->ReadPixels(w, h);
  auto at = [&](int x, int y) {
    // Four bytes per pixel, row after row: with w = 64, pixel (16, 32) starts at (32 * 64 + 16) *
    // 4 = 8256.
    const size_t i = (size_t(y) * w + x) * 4;
    return Color{px[i] / 255.0f, px[i + 1] / 255.0f, px[i + 2] / 255.0f};
  };
  // Allows about 12 steps of 255 per channel for rounding and filtering.
  auto near = [](Color a, Color b) { return std::fabs(a.r - b.r) < 0.05f && std::fabs(a.g - b.g) < 0.05f && std::fabs(a.b - b.b) < 0.05f; };
  EXPECT_TRUE(near(at(w / 4, h / 2), {0, 1, 0})) << "the box the image camera saw, in the middle of the image";
  // The box stays clear of the image's corners, so this pixel shows background whichever way up
  // the rows are read.
  EXPECT_TRUE(near(at(1, 1), {1, 0, 0})) << "the image camera's own background";
  EXPECT_TRUE(near(at(w * 3 / 4, h / 2), {0, 0, 1})) << "the window camera's background: the image camera drew nothing there";
  // The scene in f was declared first and so outlives gl. Detaching the renderer keeps the render
  // system from holding a pointer to a destroyed object.
  rs.SetBackend(nullptr);
}
