// Draws through OpenGL into an offscreen window (Mesa's software renderer needs no display);
// skipped, with the reason, where no GL 3.3 context can be made.

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "engine/render/Camera.h"
#include "engine/render/GlRenderer.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/RenderSystem.h"
#include "engine/render/Window.h"
#include "support/SceneFixture.h"

using namespace engine;

namespace {

struct GlFixture : SceneFixture {
  GlFixture() {
    setenv("SDL_VIDEODRIVER", "offscreen", 0);  // keeps a display's own driver when one is set
    WindowOptions options;
    options.width = options.height = 64;
    options.vsync = false;
    options.samples = 0;
    if (!window.Open(options, error)) return;
    gl = std::make_unique<GlRenderer>();
    if (!gl->ok()) {
      error = gl->error();
      return;
    }
    int w = 0, h = 0;
    window.DrawableSize(w, h);
    RenderSystem::Of(scene).SetViewportSize(w, h);
    RenderSystem::Of(scene).SetBackend(gl.get());
    Camera& camera = scene.CreateObject("camera").AddComponent<Camera>();
    camera.backgroundColor = {0.2f, 0.4f, 0.8f};
    camera.skyColor.a = 0.0f;  // one flat colour, to read back exactly
    camera.fieldOfView = 60.0f;
  }
  ~GlFixture() {
    RenderSystem::Of(scene).SetBackend(nullptr);
    gl.reset();
  }
  bool ready() const { return gl && gl->ok(); }

  /// A box with an unlit material, so its pixels are exactly its colour.
  MeshRenderer& Box(Vec3 at, Vec3 size, std::shared_ptr<Material> m) {
    SceneObject& o = scene.CreateObject("box");
    o.transform().SetPosition(at);
    o.transform().SetLocalScale(size);
    auto& r = o.AddComponent<MeshRenderer>();
    r.mesh = LoadAsset<Mesh>("box");  // the shared copy: one mesh, one batch
    r.SetSharedMaterial(std::move(m));
    return r;
  }

  Window window;
  std::unique_ptr<GlRenderer> gl;
  std::string error;
};

bool Near(const Color& a, const Color& b) {
  return std::fabs(a.r - b.r) < 0.02f && std::fabs(a.g - b.g) < 0.02f && std::fabs(a.b - b.b) < 0.02f;
}

}  // namespace

TEST(GlRenderer, ScreenshotOfATinySceneHasTheExpectedColoursTheRightWayUp) {
  GlFixture f;
  if (!f.ready()) GTEST_SKIP() << "no OpenGL 3.3 context here: " << f.error;
  auto red = std::make_shared<Material>();
  red->lit = false;
  red->color = {1, 0, 0};
  f.Box({0, 0, 5}, {1.2f, 1.2f, 0.1f}, red);                         // the centre of the view
  MeshRenderer& top = f.Box({0, 2.0f, 5}, {1.0f, 0.6f, 0.1f}, red);  // its upper part
  MaterialPropertyBlock green;
  green.SetColor("_Color", {0, 1, 0, 1});
  top.SetPropertyBlock(green);
  f.Frames(1);
  const std::string file = (std::filesystem::temp_directory_path() / "hordeway-gl-test.png").string();
  std::string why;
  ASSERT_TRUE(f.gl->SaveScreenshot(file, 64, 64, why)) << why;
  EXPECT_EQ(RenderSystem::Of(f.scene).stats().drawCalls, RenderSystem::Of(f.scene).lastPlan().CountDrawCalls())
      << "the GL renderer issues exactly the planned calls";
  EXPECT_EQ(RenderSystem::Of(f.scene).stats().drawCalls, 1) << "both boxes share the material: one instanced call";

  auto shot = Texture::LoadFile(file, why);
  ASSERT_TRUE(shot) << why;
  ASSERT_EQ(shot->width(), 64);
  // Texture rows run bottom-up, so y = 63 is the top row of the picture.
  EXPECT_TRUE(Near(shot->GetPixel(32, 32), {1, 0, 0})) << "centre is the red box";
  EXPECT_TRUE(Near(shot->GetPixel(32, 54), {0, 1, 0})) << "the property block's green, above the centre";
  EXPECT_TRUE(Near(shot->GetPixel(2, 2), {0.2f, 0.4f, 0.8f})) << "the sky behind";
  EXPECT_TRUE(Near(shot->GetPixel(32, 10), {0.2f, 0.4f, 0.8f})) << "nothing below the centre";
  std::filesystem::remove(file);
}

TEST(GlRenderer, DrawCallsStayFlatAsInstancesGrow) {
  GlFixture f;
  if (!f.ready()) GTEST_SKIP() << "no OpenGL 3.3 context here: " << f.error;
  auto mesh = AssetRef<Mesh>(Mesh::Builtin("soldier"), "soldier");
  auto material = std::make_shared<Material>();
  int added = 0, first = -1;
  for (int target : {10, 200, 2000}) {
    for (; added < target; ++added) {
      SceneObject& o = f.scene.CreateObject("unit");
      o.transform().SetPosition({(added % 20) * 0.1f - 1.0f, -1.0f, 4.0f + (added / 20) * 0.2f});
      auto& r = o.AddComponent<MeshRenderer>();
      r.mesh = mesh;
      r.SetSharedMaterial(material);
    }
    f.Frames(1);
    const RenderStats& s = RenderSystem::Of(f.scene).stats();
    EXPECT_GT(s.instances, target / 2);
    if (first < 0) first = s.drawCalls;
    EXPECT_EQ(s.drawCalls, first) << target << " units";
  }
  EXPECT_EQ(first, 1);
}

TEST(GlRenderer, AWideFramebufferShowsThePlayAreaBetweenDarkerBars) {
  GlFixture f;
  if (!f.ready()) GTEST_SKIP() << "no OpenGL 3.3 context here: " << f.error;
  // A 32 x 64 play area in the middle of the 64 x 64 window, and a 2D rectangle far larger
  // than it, as an ad or a panel sized by mistake would be.
  RenderSystem& render = RenderSystem::Of(f.scene);
  render.SetViewportSize(32, 64);
  render.SetViewportPlacement(16, 0, 64, 64);
  const int drawer = render.AddOverlayDrawer([](Batch2D& b) { b.Rect({0, 0}, {1000, 20}, {1, 0, 0, 1}); });
  f.Frames(1);
  const std::string file = (std::filesystem::temp_directory_path() / "hordeway-gl-boxed.png").string();
  std::string why;
  ASSERT_TRUE(f.gl->SaveScreenshot(file, 64, 64, why)) << why;
  render.RemoveOverlayDrawer(drawer);
  auto shot = Texture::LoadFile(file, why);
  ASSERT_TRUE(shot) << why;
  const Color bar{0.2f * 0.35f, 0.4f * 0.35f, 0.8f * 0.35f};
  EXPECT_TRUE(Near(shot->GetPixel(32, 40), {0.2f, 0.4f, 0.8f})) << "the camera's background inside";
  EXPECT_TRUE(Near(shot->GetPixel(20, 10), {1, 0, 0})) << "the 2D layer starts at the play area's left edge";
  EXPECT_TRUE(Near(shot->GetPixel(45, 10), {1, 0, 0}));
  for (int x : {2, 14, 49, 61}) {
    EXPECT_TRUE(Near(shot->GetPixel(x, 40), bar)) << "bar at x " << x;
    EXPECT_TRUE(Near(shot->GetPixel(x, 10), bar)) << "nothing 2D spills into the bar at x " << x;
  }
  std::filesystem::remove(file);
}
