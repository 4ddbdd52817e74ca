/*
 * Checks how scene content is turned into draw calls, mostly without drawing: a frame or a direct
 * BuildPlan call yields a FramePlan whose passes, instances and stats are then counted. Renderers
 * that share a mesh and a material should collapse into one instanced call, while transparent ones
 * must keep their depth order even if that costs calls. Trails, text layout and the Batch2D list
 * for flat drawing are checked through the geometry they produce.
 */
#include <gtest/gtest.h>

#include "engine/render/Batch2D.h"
#include "engine/render/Camera.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/ParticleSystem.h"
#include "engine/render/RenderSystem.h"
#include "engine/render/TextMesh.h"
#include "engine/render/TrailRenderer.h"
#include "support/SceneFixture.h"

using namespace engine;

namespace {
// Each call makes a separate material. Renderers batch together only if they are given the same
// returned pointer, not just equal settings.
std::shared_ptr<Material> MakeMaterial(RenderMode mode = RenderMode::Opaque) {
  auto m = std::make_shared<Material>();
  m->renderMode = mode;
  return m;
}

MeshRenderer& AddRenderer(Scene& scene, const std::shared_ptr<Mesh>& mesh, const std::shared_ptr<Material>& material, Vec3 at) {
  SceneObject& o = scene.CreateObject("unit");
  o.transform().SetPosition(at);
  auto& r = o.AddComponent<MeshRenderer>();
  r.mesh = AssetRef<Mesh>(mesh, "");
  r.SetSharedMaterial(material);
  // Shadows are on for each unit, so the draw call totals in these tests include one call for the
  // shadows.
  r.blobShadow = true;
  return r;
}
}  // namespace

TEST(RenderPlan, DrawCallsStayFlatAsUnitsOfOneMeshAndMaterialGrow) {
  auto soldier = Mesh::Builtin("soldier");
  auto blue = MakeMaterial();
  int drawCalls = -1;
  // The smallest crowd sets the expected number of calls, and the larger ones must match it.
  for (int units : {1, 10, 1000, 5000}) {
    SceneFixture f;
    Transform& eye = f.scene.CreateObject("camera").AddComponent<Camera>().transform();
    eye.SetPosition({0, 20, -30});
    eye.LookAt(Vec3{0, 0, 10});
    for (int i = 0; i < units; ++i) {
      // Lays units out in rows of 50, half a unit apart: i = 73 is column 23 of row 1, at x = -0.5
      // and z = 0.5. For 5000 units that makes 100 rows, reaching z = 49.5.
      MeshRenderer& r = AddRenderer(f.scene, soldier, blue, {(i % 50) * 0.5f - 12.0f, 0, (i / 50) * 0.5f});
      if (i % 3 == 0) {
        MaterialPropertyBlock hit;  // a flash on some units must not split the batch
        hit.SetColor("_Color", {1, 1, 1, 1});
        r.SetPropertyBlock(hit);
      }
    }
    f.Frames(1);
    const RenderStats& stats = RenderSystem::Of(f.scene).stats();
    // A unit is either drawn or culled, so the two add up to the number created. Shadows are not
    // counted as instances.
    EXPECT_EQ(stats.instances + stats.culled, units);
    EXPECT_GT(stats.instances, 0);
    if (drawCalls < 0) drawCalls = stats.drawCalls;
    EXPECT_EQ(stats.drawCalls, drawCalls) << units << " units";
    EXPECT_LE(stats.drawCalls, 3) << "one instanced call for the units, one for their shadows, one for the sky";
  }
}

TEST(RenderPlan, BatchesSplitByMaterialAndTransparentOnesDrawBackToFront) {
  SceneFixture f;
  f.scene.CreateObject("camera").AddComponent<Camera>();
  auto box = Mesh::Builtin("box");
  auto red = MakeMaterial(), blue = MakeMaterial(), glass = MakeMaterial(RenderMode::Transparent);
  // The order added is blue, red, blue, yet two opaque batches are expected: opaque draws may be
  // regrouped by material, since the depth test settles what is in front.
  for (int i = 0; i < 3; ++i) AddRenderer(f.scene, box, i == 1 ? red : blue, {float(i), 0, 10});
  MeshRenderer& nearPane = AddRenderer(f.scene, box, glass, {0, 0, 5});
  MeshRenderer& farPane = AddRenderer(f.scene, box, glass, {0, 0, 30});
  // Same settings as the glass but its own material. At z = 15 it falls between the panes at 30
  // and 5, so the two glass panes cannot merge without breaking the back to front order.
  MeshRenderer& midPane = AddRenderer(f.scene, box, MakeMaterial(RenderMode::Transparent), {0, 0, 15});
  AddRenderer(f.scene, box, blue, {0, 0, -10});  // behind the camera
  const FramePlan& plan = RenderSystem::Of(f.scene).BuildPlan();
  const CameraPass& pass = plan.passes.at(0);
  EXPECT_EQ(pass.opaque.size(), 2u);
  EXPECT_EQ(plan.stats.culled, 1);
  ASSERT_EQ(pass.transparent.size(), 3u) << "the middle pane's own material separates the two glass panes";
  // The first field of a draw indexes plan.instances, and column 3 of the model matrix holds the
  // translation, so its z is the depth of the pane.
  const float z0 = plan.instances[pass.transparent[0].first].model[3].z;
  const float z1 = plan.instances[pass.transparent[1].first].model[3].z;
  const float z2 = plan.instances[pass.transparent[2].first].model[3].z;
  EXPECT_EQ(z0, farPane.transform().position().z);
  EXPECT_EQ(z1, midPane.transform().position().z);
  EXPECT_EQ(z2, nearPane.transform().position().z);
  EXPECT_EQ(plan.CountDrawCalls(), 1 + 2 + 3 + 1) << "the sky, opaque, transparent and one call for every blob shadow";
}

TEST(RenderPlan, DisabledRenderersAndDestroyedObjectsLeaveThePlan) {
  SceneFixture f;
  f.scene.CreateObject("camera").AddComponent<Camera>();
  auto box = Mesh::Builtin("box");
  auto m = MakeMaterial();
  MeshRenderer& a = AddRenderer(f.scene, box, m, {0, 0, 5});
  MeshRenderer& b = AddRenderer(f.scene, box, m, {1, 0, 5});
  AddRenderer(f.scene, box, m, {2, 0, 5});
  f.Frames(1);
  EXPECT_EQ(RenderSystem::Of(f.scene).stats().instances, 3);
  // Of three instances, one is disabled and one destroyed, leaving 1. Enabling the first again
  // brings the count to 2, because the destroyed one does not return.
  a.SetEnabled(false);
  f.scene.Destroy(b.gameObject());
  f.Frames(2);
  EXPECT_EQ(RenderSystem::Of(f.scene).stats().instances, 1);
  a.SetEnabled(true);
  f.Frames(1);
  EXPECT_EQ(RenderSystem::Of(f.scene).stats().instances, 2);
}

TEST(RenderPlan, ParticlesTrailsAndTextEachShareOneCallPerTexture) {
  SceneFixture f;
  f.scene.CreateObject("camera").AddComponent<Camera>();
  for (int i = 0; i < 3; ++i) {
    SceneObject& fx = f.scene.CreateObject("fx");
    fx.transform().SetPosition({float(i), 0, 8});
    ParticleSystem& ps = fx.AddComponent<ParticleSystem>();
    // Clears whatever the system may have emitted on waking, so that Emit alone decides the total:
    // 3 systems * 10 = 30.
    ps.Stop(true);
    ps.Emit(10);
    SceneObject& label = f.scene.CreateObject("label");
    label.transform().SetPosition({float(i), 2, 8});
    // The labels read X2, X3 and X4. Different strings still share one call, because their glyphs
    // come from the same font texture.
    label.AddComponent<TextMesh>().text = "X" + std::to_string(i + 2);
  }
  SceneObject& mover = f.scene.CreateObject("mover");
  mover.transform().SetPosition({0, 0, 6});
  TrailRenderer& trail = mover.AddComponent<TrailRenderer>();
  for (int i = 0; i < 10; ++i) {
    mover.transform().Translate({0.2f, 0, 0});
    f.Frames(1);
  }
  // Reads the plan of the last frame run, so the trail points compared below are the ones it was
  // built from.
  const FramePlan& plan = RenderSystem::Of(f.scene).lastPlan();
  const CameraPass& pass = plan.passes.at(0);
  EXPECT_EQ(pass.particles.size(), 1u);
  EXPECT_EQ(plan.stats.particles, 30);
  EXPECT_EQ(pass.text.size(), 1u);
  EXPECT_EQ(pass.trails.size(), 1u);
  // A ribbon of n points has n - 1 segments, each two triangles or 6 vertices: 10 points would
  // give 54.
  EXPECT_EQ(pass.trails[0].count, (trail.points().size() - 1) * 6) << "one quad per segment of the ribbon";
}

TEST(TrailRenderer, PointsExpireAfterItsTimeAndStopComingWhenNotEmitting) {
  SceneFixture f(0.05f);
  SceneObject& o = f.scene.CreateObject("mover");
  TrailRenderer& trail = o.AddComponent<TrailRenderer>();
  trail.time = 0.5f;
  trail.minVertexDistance = 0.1f;
  for (int i = 0; i < 20; ++i) {
    // Each 0.25 step is longer than the minimum distance of 0.1, so every frame can leave a point.
    // Twenty steps end at x = 5, and 0.5 s of trail is ten frames of 0.05 s.
    o.transform().Translate({0.25f, 0, 0});
    f.Frames(1);
  }
  ASSERT_GE(trail.points().size(), 2u);
  for (const auto& p : trail.points()) EXPECT_LT(trail.now() - p.born, 0.5f + 1e-4f);
  EXPECT_NEAR(trail.points().back().position.x, 5.0f, 1e-4f) << "the head follows the object";
  // The oldest surviving point is about nine steps back, at 5 - 2.25 = 2.75. The tolerance of 0.3
  // allows one step more or less, as rounding can decide whether a point of exactly 0.5 s has
  // expired.
  EXPECT_NEAR(trail.points().front().position.x, 5.0f - 0.25f * 9, 0.3f) << "half a second of path behind it";
  trail.emitting = false;
  f.Simulate(0.6f);
  EXPECT_TRUE(trail.points().empty()) << "the ribbon drains away";
}

TEST(TextMesh, AnchorPlacesTheBlockAndANewTextIsLaidOutAgain) {
  SceneFixture f;
  SceneObject& o = f.scene.CreateObject("label");
  TextMesh& t = o.AddComponent<TextMesh>();
  t.text = "X2";
  t.fontSize = 2.0f;
  const TextLayout& centred = t.layout();
  ASSERT_FALSE(centred.quads.empty()) << "the default font must load";
  // The bounds start inside out, so the first quad replaces both corners.
  Vec2 lo{1e9f, 1e9f}, hi{-1e9f, -1e9f};
  for (const GlyphQuad& q : centred.quads) lo = glm::min(lo, q.min), hi = glm::max(hi, q.max);
  EXPECT_NEAR((lo.x + hi.x) * 0.5f, 0.0f, 0.15f) << "centred across";
  EXPECT_NEAR(centred.size.y, 2.0f, 1e-3f) << "a line is fontSize high";
  // Copied as a number before the text changes, so the comparison does not depend on what centred
  // refers to after the next layout.
  const float width2 = centred.size.x;
  t.text = "X200";
  EXPECT_GT(t.layout().size.x, width2 * 1.5f);
  t.anchor = TextAnchor::LowerLeft;
  lo = {1e9f, 1e9f};
  for (const GlyphQuad& q : t.layout().quads) lo = glm::min(lo, q.min);
  EXPECT_GT(lo.x, -0.45f) << "a left anchor starts the text at the object";
  // A block still centred on the object would have its bottom at -1, half the line height of 2,
  // and fail this.
  EXPECT_GT(lo.y, -0.6f) << "a lower anchor puts the block's bottom at the object";
}

// Batches merge only with the one just before them, because flat drawing relies on order: later
// shapes cover earlier ones. That is why the last rectangle gets its own batch although it matches
// the first.
TEST(Batch2D, NeighboursSharingATextureMergeAndClipsSplitAndIntersect) {
  Batch2D b;
  auto icon = Texture::Builtin("checker");
  b.Rect({0, 0}, {10, 10}, {1, 0, 0, 1});
  b.Rect({20, 0}, {30, 10}, {0, 1, 0, 1});
  b.Image({0, 20}, {16, 36}, icon.get(), {0, 0}, {1, 1}, {1, 1, 1, 1});
  b.PushClip({0, 0}, {100, 50});
  // The clip is kept as two corners. Cutting (50, 10)-(200, 200) to (0, 0)-(100, 50) leaves (50,
  // 10)-(100, 50).
  b.PushClip({50, 10}, {200, 200});
  b.Rect({60, 20}, {70, 30}, {1, 1, 1, 1});
  b.PopClip();
  b.PopClip();
  b.Rect({0, 0}, {5, 5}, {1, 1, 1, 1});
  ASSERT_EQ(b.batches().size(), 4u) << "plain, textured, clipped plain, plain again";
  EXPECT_EQ(b.batches()[0].count, 12u) << "two quads of two triangles";
  EXPECT_TRUE(b.batches()[2].clipped);
  EXPECT_EQ(b.batches()[2].clip, (Vec4{50, 10, 100, 50})) << "the inner clip cut to the outer one";
  EXPECT_FALSE(b.batches()[3].clipped);
  EXPECT_EQ(b.vertices()[0].position, (Vec3{0, 0, 0}));
}
