/*
 * Checks how a surface's colour and texture offset are resolved from a material, a renderer's
 * property block and the time, and how that choice affects batching. The plan tests add renderers
 * to a small scene, change them, then build a frame plan and find each renderer's instance in it
 * by position. The rest work without a scene: offset wrapping and scrolling are compared with
 * hand-worked values, and materials are read from inline JSON and from the data folder.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>

#include "engine/render/Camera.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/RenderSystem.h"
#include "support/SceneFixture.h"

using namespace engine;

namespace {

/// A camera looking down +z and `count` renderers of one mesh in front of it.
struct RenderScene : SceneFixture {
  RenderScene() {
    scene.CreateObject("camera").AddComponent<Camera>();
    mesh = Mesh::Builtin("box");
    shared = std::make_shared<Material>();
    shared->color = Color::Hex(0x2f7bf5);
  }
  // Without a material the renderer gets the fixture's shared one. Together with the single mesh
  // this lets renderers fall into one batch, so a test that sees two batches knows its own change
  // caused the split.
  MeshRenderer& Add(Vec3 position, std::shared_ptr<Material> material = nullptr) {
    SceneObject& o = scene.CreateObject("unit");
    o.transform().SetPosition(position);
    auto& r = o.AddComponent<MeshRenderer>();
    r.mesh = AssetRef<Mesh>(mesh, "box");
    r.SetSharedMaterial(material ? material : shared);
    return r;
  }
  const FramePlan& Plan() { return RenderSystem::Of(scene).BuildPlan(); }
  std::shared_ptr<Mesh> mesh;
  std::shared_ptr<Material> shared;
};

// The translation sits in column 3 of the model matrix. Renderers in a test need distinct
// positions, such as x = -1 and x = 1, because the first match is returned. The result refers into
// the plan, so it is valid only while the plan's instances are.
const InstanceData& InstanceOf(const FramePlan& plan, const MeshRenderer& r) {
  // Instances keep their world matrix: find the one at the renderer's position.
  for (const InstanceData& d : plan.instances)
    if (Distance(Vec3(d.model[3]), r.transform().position()) < 1e-4f) return d;
  ADD_FAILURE() << "renderer not drawn";
  return plan.instances.front();
}

}  // namespace

TEST(MaterialPropertyBlock, OverridesOneRendererWhileTheMaterialAndTheBatchStayShared) {
  RenderScene f;
  MeshRenderer& plain = f.Add({-1, 0, 5});
  MeshRenderer& tinted = f.Add({1, 0, 5});
  MaterialPropertyBlock block;
  block.SetColor("_Color", Color{1, 0, 0, 1});
  block.SetFloat("_XSpeed", -5.0f);
  tinted.SetPropertyBlock(block);
  block.SetColor("_Color", Color{0, 1, 0, 1});  // the renderer took a copy, not a link

  const FramePlan& plan = f.Plan();
  ASSERT_EQ(plan.passes.size(), 1u);
  EXPECT_EQ(plan.passes[0].opaque.size(), 1u) << "one material, one mesh: one batch";
  EXPECT_EQ(plan.passes[0].opaque[0].count, 2u);
  // Colour travels in the instance data rather than in the batch, which is how two colours fit in
  // one draw. Red here also proves the later green write to the block did not reach the renderer.
  EXPECT_EQ(InstanceOf(plan, tinted).color, (Vec4{1, 0, 0, 1}));
  EXPECT_EQ(InstanceOf(plan, plain).color, f.shared->color.ToVec4());
  EXPECT_EQ(f.shared->color, Color::Hex(0x2f7bf5)) << "the shared material is never written";
  EXPECT_FALSE(tinted.hasMaterialInstance());
  EXPECT_FLOAT_EQ(tinted.propertyBlock().GetFloat("_XSpeed"), -5.0f);
  EXPECT_FLOAT_EQ(f.shared->GetFloat("_XSpeed"), 0.0f);
}

TEST(MeshRenderer, OwnMaterialIsACopyMadeOnFirstUseThatOnlyItsRendererSees) {
  RenderScene f;
  MeshRenderer& a = f.Add({-1, 0, 5});
  MeshRenderer& b = f.Add({1, 0, 5});
  Material& own = a.material();
  EXPECT_EQ(&own, &a.material()) << "made once";
  own.color = Color{1, 1, 0, 1};
  own.mainTextureOffset = {0, 0.5f};
  EXPECT_EQ(f.shared->color, Color::Hex(0x2f7bf5));
  EXPECT_EQ(b.drawnMaterial(), f.shared.get());
  // The plan is built after the edits to the copy, so it shows the colour and offset set above.
  const FramePlan& plan = f.Plan();
  EXPECT_EQ(plan.passes[0].opaque.size(), 2u) << "a material of its own costs its renderer a batch";
  EXPECT_EQ(InstanceOf(plan, a).color, (Vec4{1, 1, 0, 1}));
  // The offset fills the last two components, u in z and v in w, so {0, 0.5} shows up as w = 0.5.
  EXPECT_FLOAT_EQ(InstanceOf(plan, a).uvScaleOffset.w, 0.5f);
  a.SetSharedMaterial(f.shared);
  EXPECT_FALSE(a.hasMaterialInstance()) << "setting a material drops the copy";
}

TEST(TextureOffset, WrapsIntoZeroToOneAsARepeatingTextureSeesIt) {
  struct Case {
    Vec2 offset, wrapped;
  } cases[] = {
      {{0.25f, 0.0f}, {0.25f, 0.0f}}, {{1.25f, -0.25f}, {0.25f, 0.75f}}, {{3.0f, -1.0f}, {0.0f, 0.0f}},
      {{-2.5f, 7.75f}, {0.5f, 0.75f}}, {{-1e-9f, 0.9999999999f}, {0.0f, 0.0f}},  // rounding never yields 1
  };
  for (const Case& c : cases) {
    const Vec2 w = WrapTextureOffset(c.offset);
    EXPECT_NEAR(w.x, c.wrapped.x, 1e-5f) << c.offset.x;
    EXPECT_NEAR(w.y, c.wrapped.y, 1e-5f) << c.offset.y;
    // The range is half open. In single precision -1e-9 minus its floor of -1 rounds to exactly 1,
    // and the literal 0.9999999999f is already 1, so both must come out as 0.
    EXPECT_GE(w.x, 0.0f);
    EXPECT_LT(w.x, 1.0f);
    EXPECT_LT(w.y, 1.0f);
  }
  // Offsets a whole number apart sample the same texels.
  auto tex = Texture::Builtin("checker");
  for (float u : {0.03f, 0.4f, 0.77f})
    EXPECT_EQ(tex->SampleRepeat({u + 0.3f, 0.2f}), tex->SampleRepeat({u + 0.3f + 2.0f, 0.2f - 3.0f}));
}

TEST(TextureOffset, ScrollingBySpeedPropertiesStaysPreciseAfterHoursOfPlay) {
  Material m;
  m.mainTextureOffset = {0.1f, 0.0f};
  m.SetFloat("_XSpeed", -5.0f);
  m.SetFloat("_YSpeed", 0.75f);
  struct Case {
    double time;
    float u, v;
  } cases[] = {{0.0, 0.1f, 0.0f}, {0.25, 0.85f, 0.1875f}, {1.0, 0.1f, 0.75f}, {36000.125, 0.475f, 0.09375f}};
  // Offset plus speed times time, wrapped: at t = 0.25, u is 0.1 - 1.25 = -1.15, which wraps to
  // 0.85. At t = 36000.125 it is 0.1 - 180000.625, which wraps to 0.475. Floats of that size are
  // 1/64 apart, far coarser than the 1e-4 allowed, so the product has to be wrapped in double
  // before it is narrowed.
  for (const Case& c : cases) {
    const ResolvedSurface s = ResolveSurface(m, nullptr, c.time);
    EXPECT_NEAR(s.uvScaleOffset.z, c.u, 1e-4f) << "t=" << c.time;
    EXPECT_NEAR(s.uvScaleOffset.w, c.v, 1e-4f) << "t=" << c.time;
  }
  // A speed of zero in the block counts as set. The material's -5 would give 0.1 - 5002.5, wrapped
  // to 0.6, so 0.1 can only come from the block.
  MaterialPropertyBlock stopped;
  stopped.SetFloat("_XSpeed", 0.0f);
  EXPECT_NEAR(ResolveSurface(m, &stopped, 1000.5).uvScaleOffset.z, 0.1f, 1e-4f) << "the block's speed wins";
}

TEST(Material, LoadsFromJsonAndNamesTheFieldThatIsWrong) {
  std::string error;
  auto m = Material::FromJson(Json::parse(R"({"color": "#FF000080", "mainTexture": "road", "mainTextureScale": [1, 8],
      "renderMode": "Transparent", "doubleSided": true, "properties": {"_XSpeed": 2}})"),
                              "road", error);
  ASSERT_TRUE(m) << error;
  EXPECT_NEAR(m->color.a, 128.0f / 255.0f, 1e-3f);
  EXPECT_TRUE(m->mainTexture);
  EXPECT_EQ(m->mainTextureScale, (Vec2{1, 8}));
  EXPECT_TRUE(m->transparent());
  EXPECT_FLOAT_EQ(m->GetFloat("_XSpeed"), 2.0f);

  // A nested field is named by its dotted path, and an unknown key is an error rather than
  // ignored, so a misspelling shows up. The last entry is valid JSON, so its refusal comes from
  // the material reader and not from the parser.
  const std::pair<const char*, const char*> bad[] = {
      {R"({"color": "blue"})", "field color"},
      {R"({"mainTexture": "no-such-texture"})", "field mainTexture"},
      {R"({"renderMode": "Glowing"})", "field renderMode"},
      {R"({"properties": {"_XSpeed": "fast"}})", "field properties._XSpeed"},
      {R"({"colour": [1, 0, 0]})", "unknown field 'colour'"},
      {R"([1, 2])", "expected an object"},
  };
  for (const auto& [json, expected] : bad) {
    std::string why;
    EXPECT_FALSE(Material::FromJson(Json::parse(json), "bad", why)) << json;
    EXPECT_NE(why.find(expected), std::string::npos) << json << " -> " << why;
  }
}

TEST(Material, EveryShippedMaterialLoads) {
  int count = 0;
  for (const auto& entry : std::filesystem::directory_iterator(AssetStore::DataRoot() + "/materials")) {
    if (entry.path().extension() != ".json") continue;
    const std::string path = "materials/" + entry.path().filename().string();
    std::string error;
    EXPECT_TRUE(AssetStore::Load("material", path, error)) << path << ": " << error;
    ++count;
  }
  // Without this an empty folder would pass, as the loop would check nothing.
  EXPECT_GT(count, 0);
}
