/*
 * Saves object trees to JSON and compares the result with the text they came from, or with what
 * code changed in them. Loading and saving must undo each other: values equal to the defaults or
 * to the instanced template are left out, and references are written as paths inside the tree or
 * as template names. A reference that fits neither form is dropped and described in the list of
 * problems.
 */
#include <gtest/gtest.h>

#include "TemplateDir.h"
#include "TemplateTestComponents.h"
#include "support/SceneFixture.h"

using namespace engine;

namespace {
// Written as a designer would, giving only what differs from the defaults: saving it must give
// it back as it is.
constexpr const char* kPop = R"({ "name": "Pop", "tag": "FX",
  "components": [ { "type": "Marker", "number": 1 }, { "type": "Marker", "number": 2 },
                  { "type": "FieldZoo", "target": "Spark" } ],
  "children": [ { "name": "Spark", "transform": { "scale": [0.5, 0.5, 0.5] } } ] })";

// The bare Marker entry in CoinPop has to survive saving: overrides are matched by order within a
// type, so without it the 20 would apply to the first Marker on the next load.
constexpr const char* kUnit = R"({
  "name": "NPC Blue", "tag": "Allied", "layer": "Allied",
  "transform": { "position": [0, 0.5, 0], "rotation": [0, 90, 0] },
  "components": [
    { "type": "FieldZoo", "speed": 2.5, "range": [1.8, 2.4], "mood": "Angry", "color": [0.2, 0.4, 1, 1],
      "batches": [ { "count": 3, "delay": 0.25, "mood": "Happy", "ids": [1, 2] } ],
      "target": "Body/Head", "marker": "Body", "prefab": { "template": "fx/pop.json" },
      "prefabs": [ { "template": "fx/pop.json" }, null ], "clip": "clips/hit.txt" },
    { "type": "Derived", "enabled": false, "radius": 0.3 }
  ],
  "children": [
    { "name": "Body", "active": false, "components": [ { "type": "Marker", "number": 5 } ],
      "children": [ { "name": "Head", "transform": { "position": [0, 1, 0] } } ] },
    { "instance": "fx/pop.json", "name": "CoinPop", "transform": { "position": [0, 1, 0] },
      "components": [ { "type": "Marker" }, { "type": "Marker", "number": 20 }, { "type": "Derived", "radius": 2 } ],
      "children": [ { "name": "Glow" } ] },
    { "instance": "fx/pop.json", "layer": "Water" }
  ]
})";
}  // namespace

TEST(TemplateSave, ALoadedTemplateSavesBackAsItWasWritten) {
  TemplateDir d;
  d.Write("fx/pop.json", kPop);
  // The unit's clip field names this file, so it is written before the unit is loaded.
  d.Write("clips/hit.txt", "hit");
  d.Write("units/npc_blue.json", kUnit);
  TemplateResult r = d.Load("units/npc_blue.json");
  ASSERT_TRUE(r);
  std::vector<std::string> problems;
  const Json saved = d.store.Save(*r.root, &problems);
  // Compared as parsed values, so spacing does not count, but numbers must match exactly: a radius
  // of 0.3 has to come back as 0.3.
  EXPECT_EQ(saved, Json::parse(kUnit)) << saved.dump(2);
  EXPECT_TRUE(problems.empty());
  EXPECT_EQ(d.store.Save(*d.store.Find("fx/pop.json")), Json::parse(kPop));

  // And what was saved loads to the same values.
  TemplateResult again = d.store.LoadText("units/copy.json", saved.dump());
  ASSERT_TRUE(again) << again.ErrorText();
  // Saving the second load must give the same result, which shows that nothing was lost on the way
  // through the text.
  EXPECT_EQ(d.store.Save(*again.root), saved);
}

TEST(TemplateSave, ChangesMadeInCodeAreSavedAndUnnameableReferencesReported) {
  TemplateDir d;
  d.Write("fx/pop.json", kPop);
  SceneFixture f;
  SceneObject& outside = f.scene.CreateObject("Outside");
  SceneObject& unit = f.scene.CreateObject("Unit");
  f.scene.CreateObject("Twin", &unit.transform());
  SceneObject& second = f.scene.CreateObject("Twin", &unit.transform());
  FieldZoo& zoo = unit.AddComponent<FieldZoo>();
  zoo.count = 8;
  zoo.target = &outside;           // not in the tree and not a template
  zoo.prefab = &second;            // named like its elder sibling: a path would find the other one
  // The list holds Transforms, yet a template's root Transform is still written as the name of its
  // file.
  zoo.prefabs = {&d.Load("fx/pop.json").root->transform()};
  std::vector<std::string> problems;
  const Json saved = d.store.Save(unit, &problems);
  const Json& entry = saved["components"][0];
  EXPECT_EQ(entry["count"], 8);
  EXPECT_FALSE(entry.contains("target")) << "saved as null, the default";
  EXPECT_FALSE(entry.contains("prefab"));
  EXPECT_EQ(entry["prefabs"], Json::parse(R"([{"template": "fx/pop.json"}])"));
  // One problem for each dropped reference, target first and prefab second; the prefabs entry
  // could be named and adds none.
  ASSERT_EQ(problems.size(), 2u);
  EXPECT_NE(problems[0].find("'Outside'"), std::string::npos) << problems[0];
  EXPECT_NE(problems[1].find("'Twin'"), std::string::npos) << problems[1];
}
