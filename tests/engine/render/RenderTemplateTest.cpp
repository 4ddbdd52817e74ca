/*
 * Loads templates from JSON text, then checks that a copy placed in a scene works on its own and
 * that bad asset values are reported usefully. TemplateStore parses the text into a
 * TemplateResult, which holds either a root object or an error text. Scene::Instantiate copies
 * that root; the copy wakes and plays, shares heavy assets with the template, and has its object
 * references redirected to its own children.
 */
#include <gtest/gtest.h>

#include "engine/assets/TemplateStore.h"
#include "engine/render/Camera.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/ParticleSystem.h"
#include "engine/render/TextMesh.h"
#include "engine/render/TrailRenderer.h"
#include "engine/render/VirtualCamera.h"
#include "support/SceneFixture.h"

using namespace engine;

TEST(RenderTemplates, AGateWithPaneTextParticlesAndARigLoadsAndCopies) {
  TemplateStore store;
  const TemplateResult gate = store.LoadText("gates/test_gate.json", R"({
    "name": "Gate",
    "children": [
      { "name": "Frame", "components": [ { "type": "MeshRenderer", "mesh": "gate", "material": "materials/gate-frame.json", "blobShadow": true } ] },
      { "name": "Glass", "components": [ { "type": "MeshRenderer", "mesh": "quad", "material": "materials/gate-normal.json" } ] },
      { "name": "Text", "components": [ { "type": "TextMesh", "text": "X2", "fontSize": 1.2, "color": "#FFFFFF", "anchor": "MiddleCenter" } ] },
      { "name": "Sparkle", "components": [ { "type": "ParticleSystem", "looping": false, "duration": 0.5, "rateOverTime": 0,
          "bursts": [ { "time": 0, "count": 8 } ], "startLifetime": [0.3, 0.6], "shape": "Hemisphere", "material": "materials/sparks.json" } ] },
      { "name": "Streak", "components": [ { "type": "TrailRenderer", "time": 0.4, "startWidth": 0.2, "emitting": false } ] },
      { "name": "Eye", "components": [ { "type": "Camera", "fieldOfView": 50 },
          { "type": "VirtualCamera", "follow": "Frame", "lookAt": "Glass", "followOffset": [0, 5, -6], "binding": "WorldSpace" } ] }
    ]
  })");
  // Stops here on a load failure, since the root is dereferenced below.
  ASSERT_TRUE(gate) << gate.ErrorText();
  SceneFixture f;
  SceneObject& copy = f.scene.Instantiate(*gate.root);
  auto* glass = copy.transform().Find("Glass")->gameObject().GetComponent<MeshRenderer>();
  auto* frame = copy.transform().Find("Frame")->gameObject().GetComponent<MeshRenderer>();
  ASSERT_TRUE(glass && frame);
  EXPECT_TRUE(glass->sharedMaterial->transparent());
  EXPECT_EQ(glass->sharedMaterial.path(), "materials/gate-normal.json");
  EXPECT_TRUE(frame->blobShadow);
  // Compares pointers, not contents: loading the mesh by name again has to return the very object
  // the copy uses.
  EXPECT_EQ(frame->mesh.get(), LoadAsset<Mesh>("gate").get()) << "copies share the cached mesh";
  EXPECT_EQ(copy.transform().Find("Text")->gameObject().GetComponent<TextMesh>()->text, "X2");
  auto* sparkle = copy.transform().Find("Sparkle")->gameObject().GetComponent<ParticleSystem>();
  ASSERT_EQ(sparkle->bursts.size(), 1u);
  // No frame has run yet. The burst of 8 at time 0 fires during Instantiate, and the zero rate
  // adds nothing to it.
  EXPECT_EQ(sparkle->particleCount(), 8) << "played on awake in the copy, its burst at once";
  EXPECT_EQ(sparkle->shape, ParticleShape::Hemisphere);
  EXPECT_FALSE(copy.transform().Find("Streak")->gameObject().GetComponent<TrailRenderer>()->emitting);
  auto* rig = copy.transform().Find("Eye")->gameObject().GetComponent<VirtualCamera>();
  // The JSON names the target "Frame". If the copy kept the template's own reference, its camera
  // would follow an object outside the scene.
  EXPECT_EQ(rig->follow.get(), copy.transform().Find("Frame")) << "references point into the copy";
  f.Frames(1);
  // The frame stands at height 0 and the WorldSpace offset adds 5.
  EXPECT_NEAR(rig->GetComponent<Camera>()->transform().position().y, 5.0f, 1e-4f);
  EXPECT_EQ(gate.root->transform().Find("Sparkle")->gameObject().GetComponent<ParticleSystem>()->particleCount(), 0)
      << "the template itself never plays";
}

TEST(RenderTemplates, ABadAssetNamesTheFileObjectAndField) {
  TemplateStore store;
  // Each entry has one bad value: an unknown mesh, a missing material file, an unknown shape or a
  // missing font. The second string is the part of the message that must name the field.
  const std::pair<const char*, const char*> cases[] = {
      {R"({"name": "U", "components": [{"type": "MeshRenderer", "mesh": "dodecahedron"}]})", "field mesh"},
      {R"({"name": "U", "components": [{"type": "MeshRenderer", "material": "materials/nope.json"}]})", "field material"},
      {R"({"name": "U", "components": [{"type": "ParticleSystem", "shape": "Torus"}]})", "field shape"},
      {R"({"name": "U", "components": [{"type": "TextMesh", "font": "fonts/missing.ttf"}]})", "field font"},
  };
  for (const auto& [json, field] : cases) {
    // The path given here is a label for the text passed in, and it must show up in the message so
    // that an author can find the file.
    const TemplateResult r = store.LoadText("units/bad.json", json);
    EXPECT_FALSE(r) << json;
    const std::string text = r.ErrorText();
    EXPECT_NE(text.find("units/bad.json"), std::string::npos) << text;
    EXPECT_NE(text.find(field), std::string::npos) << text;
  }
}
