/*
 * Writes small JSON templates into a TemplateDir, loads them, and checks either the object tree
 * that comes out or the errors that come back instead. The first group follows a template from
 * text to a prototype tree and on to copies in a scene, with most attention to where references
 * point after copying. The second group checks which file, object, component and field an error
 * names, and that a failed load leaves nothing usable behind. Each test makes its own TemplateDir,
 * so nothing a store remembers passes from one test to the next.
 */
#include <gtest/gtest.h>

#include "TemplateDir.h"
#include "TemplateTestComponents.h"
#include "engine/core/Layers.h"
#include "support/SceneFixture.h"

using namespace engine;

TEST(Templates, BuildTheObjectTreeWithEveryObjectKey) {
  TemplateDir d;
  d.Write("units/npc.json", R"({
    "name": "NPC", "tag": "Allied", "layer": "AlliedGiant", "active": true,
    "transform": { "position": [1, 2, 3], "rotation": [0, 90, 0], "scale": [2, 2, 2] },
    "components": [ { "type": "Marker", "number": 4, "enabled": false } ],
    "children": [
      { "name": "Body", "layer": 3, "children": [ { "name": "Muzzle", "transform": { "position": [0, 0, 1] } } ] },
      { "name": "Hidden", "active": false }
    ]
  })");
  TemplateResult r = d.Load("units/npc.json");
  ASSERT_TRUE(r);
  SceneObject& npc = *r.root;
  EXPECT_TRUE(npc.isPrototype());
  EXPECT_EQ(npc.name(), "NPC");
  EXPECT_EQ(npc.tag(), "Allied");
  EXPECT_EQ(npc.layer(), Layers::AlliedGiant);
  EXPECT_FALSE(npc.GetComponent<Marker>()->enabled());
  EXPECT_EQ(npc.GetComponent<Marker>()->number, 4);
  ASSERT_EQ(npc.transform().childCount(), 2);
  // Body gives its layer as the number 3 while the root gives a name; both forms must end up as
  // the same kind of layer value.
  EXPECT_EQ(npc.transform().GetChild(0)->gameObject().layer(), Layers::EnemyGiant);
  EXPECT_FALSE(npc.transform().GetChild(1)->gameObject().activeSelf());
  // World placement of a nested object follows its parents: the loaded transforms are live.
  const Vec3 muzzle = npc.transform().Find("Body/Muzzle")->position();
  EXPECT_NEAR(muzzle.x, 3.0f, 1e-5f);  // one forward, turned 90 degrees to +x, doubled
  // After the turn the offset lies wholly along x, so y and z stay the root's 2 and 3 while x
  // becomes 1 + 2 * 1 = 3. The tolerance is there because a quarter turn held in floats is not
  // exact.
  EXPECT_NEAR(muzzle.y, 2.0f, 1e-5f);
  EXPECT_NEAR(muzzle.z, 3.0f, 1e-5f);
  EXPECT_EQ(d.store.Load("units/npc.json").root, r.root) << "loaded once, then shared";
  // The path has to be reduced to one form before the lookup; otherwise two spellings of one file
  // would give two roots, and references to them would not compare equal.
  EXPECT_EQ(d.store.Load("units/./npc.json").root, r.root);
}

TEST(Templates, ComponentsHearOnValidateOnceTheirFieldsAreSet) {
  TemplateDir d;
  d.Write("d.json", R"({ "name": "D", "components": [ { "type": "Derived", "radius": 3 } ] })");
  TemplateResult r = d.Load("d.json");
  ASSERT_TRUE(r);
  const Derived* derived = r.root->GetComponent<Derived>();
  // The square is 9 only if the hook ran after radius had become 3; run earlier, it would have
  // squared the default.
  EXPECT_EQ(derived->radiusSquared, 9.0f);
  // One call for the whole component, not one per field or one at creation and another after
  // filling.
  EXPECT_EQ(derived->validations, 1);
}

TEST(Templates, ReferencesMayPointAtObjectsLaterInTheFileAndCopiesPointIntoThemselves) {
  TemplateDir d;
  d.Write("fx/pop.json", R"({ "name": "Pop", "components": [ { "type": "Marker", "number": 7 } ] })");
  // The root's components name Body and Body/Muzzle before the children that define them appear,
  // so paths can be resolved only once the whole tree exists. Body carries two Markers, numbered 1
  // and 2, to show which one a reference to the object picks.
  d.Write("unit.json", R"({
    "name": "Unit",
    "components": [ { "type": "FieldZoo", "target": "Body/Muzzle", "marker": "Body", "muzzle": "",
                      "prefab": { "template": "fx/pop.json" } } ],
    "children": [ { "name": "Body", "components": [ { "type": "Marker", "number": 1 }, { "type": "Marker", "number": 2 } ],
                    "children": [ { "name": "Muzzle" } ] } ]
  })");
  TemplateResult r = d.Load("unit.json");
  ASSERT_TRUE(r);
  // The test never loads fx/pop.json itself, so finding it here shows that the reference in
  // unit.json brought it in.
  SceneObject* pop = d.store.Find("fx/pop.json");
  ASSERT_NE(pop, nullptr) << "a named template is loaded with the one naming it";
  const FieldZoo& zoo = *r.root->GetComponent<FieldZoo>();
  EXPECT_EQ(zoo.target.get(), &r.root->transform().Find("Body/Muzzle")->gameObject());
  EXPECT_EQ(zoo.marker->number, 1) << "a component reference takes the object's first of that type";
  EXPECT_EQ(zoo.muzzle.get(), &r.root->transform());
  EXPECT_EQ(zoo.prefab.get(), pop);

  SceneFixture f;
  SceneObject& copy = f.scene.Instantiate(*r.root);
  const FieldZoo& copied = *copy.GetComponent<FieldZoo>();
  EXPECT_EQ(copied.target.get(), &copy.transform().Find("Body/Muzzle")->gameObject()) << "inside: into the copy";
  EXPECT_EQ(copied.muzzle.get(), &copy.transform());
  EXPECT_EQ(copied.marker->number, 1);
  // The number is 1 in both the template and the copy, so it cannot tell them apart; only the
  // differing pointers show that the reference was moved to the copy's own Marker.
  EXPECT_NE(copied.marker.get(), zoo.marker.get());
  EXPECT_EQ(copied.prefab.get(), pop) << "another template: the same template, not a copy";
}

TEST(Templates, CopiesOfLiveCopiesKeepTheirRuntimeValues) {
  TemplateDir d;
  d.Write("unit.json", R"({ "name": "Unit",
    "components": [ { "type": "FieldZoo", "count": 1, "target": "Head" } ],
    "children": [ { "name": "Head" } ] })");
  TemplateResult r = d.Load("unit.json");
  ASSERT_TRUE(r);
  SceneFixture f;
  // An object of the scene that belongs to neither the template nor its copies, used below as a
  // reference target that copying must leave alone.
  SceneObject& outside = f.scene.CreateObject("Fortress");
  SceneObject& first = f.scene.Instantiate(*r.root, Vec3{1, 0, 0}, kIdentityRotation);
  f.Frames(1);
  FieldZoo& live = *first.GetComponent<FieldZoo>();
  live.count = 5;  // what a unit has become by the time it reaches a gate
  // The list is empty in the template, so a clone built from the template instead of from the live
  // copy would show a size of 0 below.
  live.batches.push_back({});
  live.prefab = &outside;
  first.transform().SetPosition({4, 0, 2});

  // The source has moved from (1, 0, 0) to (4, 0, 2) since it was made, and the clone is placed
  // where it stands now.
  SceneObject& clone = f.scene.Instantiate(first, first.transform().position(), first.transform().rotation());
  const FieldZoo& cloned = *clone.GetComponent<FieldZoo>();
  EXPECT_EQ(cloned.count, 5);
  EXPECT_EQ(cloned.batches.size(), 1u);
  // target and prefab show the two halves of the copying rule: a reference to something inside the
  // copied tree moves to the matching object in the clone, while one to something outside keeps
  // pointing at the same object.
  EXPECT_EQ(cloned.target.get(), &clone.transform().Find("Head")->gameObject());
  EXPECT_EQ(cloned.prefab.get(), &outside);
  EXPECT_EQ(clone.transform().position(), Vec3(4, 0, 2));
  EXPECT_EQ(r.root->GetComponent<FieldZoo>()->count, 1) << "the template is untouched";
}

TEST(Templates, InstancesCopyAnotherTemplateWithOverridesOnTheirRoot) {
  TemplateDir d;
  d.Write("fx/coin_pop.json", R"({ "name": "Coin Pop", "tag": "FX",
    "transform": { "position": [0, 5, 0] },
    "components": [ { "type": "Marker", "number": 1 }, { "type": "FieldZoo", "count": 1, "target": "Sparks" },
                    { "type": "Marker", "number": 2 } ],
    "children": [ { "name": "Sparks" } ] })");
  // Override entries are matched by type and then by order within that type. The FieldZoo entry
  // comes first here although the template has a Marker before it, which does no harm. The bare
  // Marker entry is needed as a placeholder: without it, the number 20 would land on the first
  // Marker instead of the second.
  d.Write("unit.json", R"({ "name": "Unit", "children": [
    { "instance": "fx/coin_pop.json", "name": "CoinPop", "active": false,
      "transform": { "position": [0, 1, 0] },
      "components": [ { "type": "FieldZoo", "count": 9 }, { "type": "Marker" }, { "type": "Marker", "number": 20 },
                      { "type": "Derived", "radius": 2 } ],
      "children": [ { "name": "Extra" } ] },
    { "instance": "fx/coin_pop.json" }
  ] })");
  TemplateResult r = d.Load("unit.json");
  ASSERT_TRUE(r);
  SceneObject& pop = r.root->transform().GetChild(0)->gameObject();
  EXPECT_EQ(pop.name(), "CoinPop");
  EXPECT_EQ(pop.tag(), "FX") << "what the entry leaves out comes from the template";
  EXPECT_FALSE(pop.activeSelf());
  // The override replaces the template's (0, 5, 0); adding the two would give a height of 6.
  EXPECT_EQ(pop.transform().localPosition(), Vec3(0, 1, 0));
  std::vector<Marker*> markers;
  pop.GetComponents(markers);
  // Still two: the Marker entries changed the components already there and added none.
  ASSERT_EQ(markers.size(), 2u);
  EXPECT_EQ(markers[0]->number, 1) << "an entry with only a type changes nothing";
  EXPECT_EQ(markers[1]->number, 20) << "the second entry of a type applies to the second component";
  EXPECT_EQ(pop.GetComponent<FieldZoo>()->count, 9);
  EXPECT_EQ(pop.GetComponent<FieldZoo>()->target.get(), &pop.transform().Find("Sparks")->gameObject())
      << "the copy's references point into the copy";
  ASSERT_NE(pop.GetComponent<Derived>(), nullptr) << "a type the template lacks is added";
  // The added component gets its OnValidate call as well, so radius 2 gives 4.
  EXPECT_EQ(pop.GetComponent<Derived>()->radiusSquared, 4.0f);
  // Sparks from the template comes first and the entry's own Extra is appended after it, so an
  // instance's children add to the template's and do not replace them.
  ASSERT_EQ(pop.transform().childCount(), 2);
  EXPECT_EQ(pop.transform().GetChild(1)->gameObject().name(), "Extra");

  // The second instance gives no overrides, so it must show the template's own name and position,
  // untouched by what the first one changed.
  SceneObject& plain = r.root->transform().GetChild(1)->gameObject();
  EXPECT_EQ(plain.name(), "Coin Pop");
  EXPECT_EQ(plain.transform().localPosition(), Vec3(0, 5, 0));
  EXPECT_EQ(d.store.Find("fx/coin_pop.json")->GetComponent<FieldZoo>()->count, 1) << "the source is untouched";
}

TEST(Templates, AVariantIsAnInstanceAtTheRootOfItsFile) {
  TemplateDir d;
  // The base points target at its own Body. The variant below says nothing about target, so
  // whatever it holds there has to come from copying the base.
  d.Write("units/npc_blue.json", R"({ "name": "NPC Blue", "tag": "Allied",
    "components": [ { "type": "FieldZoo", "speed": 2, "target": "Body" } ], "children": [ { "name": "Body" } ] })");
  d.Write("units/npc_blue_fast.json", R"({ "instance": "units/npc_blue.json", "name": "NPC Blue Fast",
    "components": [ { "type": "FieldZoo", "speed": 4 } ] })");
  TemplateResult r = d.Load("units/npc_blue_fast.json");
  ASSERT_TRUE(r);
  EXPECT_EQ(r.root->name(), "NPC Blue Fast");
  EXPECT_EQ(r.root->tag(), "Allied");
  EXPECT_EQ(r.root->GetComponent<FieldZoo>()->speed, 4.0f);
  // Not the base's Body but the variant's: the inherited reference is moved into the new tree even
  // though the same component entry overrides speed.
  EXPECT_EQ(r.root->GetComponent<FieldZoo>()->target.get(), &r.root->transform().GetChild(0)->gameObject());
}

TEST(TemplateErrors, NameTheFileObjectComponentAndField) {
  struct Case {
    const char* text;
    const char* object;
    const char* component;
    const char* field;
    const char* message;
  };
  // Nested objects are named by a slash-separated path, with (unnamed) standing in where no usable
  // name was given. Fields use dots and zero-based indexes, so a bad third number is position[2].
  // Errors under the transform key report Transform as their component. Layer 32 is the first
  // number past the allowed range. In the case with the name given twice the object is reported as
  // B, the later of the two values.
  const Case cases[] = {
      {R"({ "name": "A", "components": [ { "type": "NoSuchThing" } ] })", "A", "NoSuchThing", "", "unknown component type"},
      {R"({ "name": "A", "components": [ { "type": "marker" } ] })", "A", "marker", "", "did you mean 'Marker'?"},
      {R"({ "name": "A", "components": [ { "type": "Transform" } ] })", "A", "Transform", "", "\"transform\" key"},
      {R"({ "name": "A", "components": [ { "type": "AbstractPart" } ] })", "A", "AbstractPart", "", "abstract"},
      {R"({ "name": "A", "components": [ { "number": 1 } ] })", "A", "", "components", "needs a \"type\""},
      {R"({ "name": "A", "components": { "type": "Marker" } })", "A", "", "components", "expected a list of components"},
      {R"({ "name": "A", "children": [ { "name": "B", "components": [ { "type": "Marker", "nubmer": 1 } ] } ] })", "A/B",
       "Marker", "nubmer", "unknown field (Marker has enabled, number)"},
      {R"({ "name": "A", "children": [ { "name": "B", "layer": "Enemy" } ] })", "A/B", "", "layer", "unknown layer 'Enemy'"},
      {R"({ "name": "A", "layer": 32 })", "A", "", "layer", "a number from 0 to 31"},
      {R"({ "name": "A", "tag": 3 })", "A", "", "tag", "expected a string"},
      {R"({ "name": "A", "active": "yes" })", "A", "", "active", "expected true or false"},
      {R"({ "name": "A", "colour": [1, 1, 1] })", "A", "", "colour", "unknown key"},
      {R"({ "name": 5 })", "(unnamed)", "", "name", "expected a string"},
      {R"({ "name": "A", "children": [ { "tag": "x" } ] })", "A/(unnamed)", "", "name", "every object needs a name"},
      {R"({ "name": "A", "children": [ 3 ] })", "A", "", "children[0]", "expected an object"},
      {R"({ "name": "A", "transform": { "position": [0, 0, "up"] } })", "A", "Transform", "position[2]", "expected a number"},
      {R"({ "name": "A", "transform": { "enabled": false } })", "A", "Transform", "enabled", "unknown key"},
      {R"({ "name": "A", "transform": [0, 0, 0] })", "A", "Transform", "", "expected an object of position"},
      {R"({ "name": "A", "children": [ { "instance": "nowhere.json", "name": "B" } ] })", "A/B", "", "instance",
       "cannot use template 'nowhere.json': it has errors"},
      {R"({ "name": "A", "children": [ { "instance": "t.json" } ] })", "A/(unnamed)", "", "instance", "template cycle: t.json -> t.json"},
      {R"({ "name": "A", "components": [ { "type": "Marker", "number": 1, "number": 2 } ] })", "A", "Marker", "number",
       "given twice"},
      {R"({ "name": "A", "name": "B" })", "B", "", "name", "given twice"},
      {R"({ "name": "A", "components": [ { "type": "FieldZoo", "batch": { "count": 1, "count": 2 } } ] })", "A", "FieldZoo",
       "batch.count", "given twice"},
      {R"([ { "name": "A" } ])", "", "", "", "a template is an object"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    // A new store for each case is needed because a store keeps a failed file's errors; with a
    // shared one, t.json could be answered from the case before.
    TemplateDir d;
    const std::vector<TemplateError> errors = d.Errors(c.text);
    ASSERT_FALSE(errors.empty());
    // The last error is the one compared because a template that instances a broken one lists the
    // broken one's errors ahead of its own, which can matter for the nowhere.json case.
    const TemplateError& e = errors.back();
    EXPECT_EQ(e.file, "t.json");
    EXPECT_EQ(e.object, c.object);
    EXPECT_EQ(e.component, c.component);
    EXPECT_EQ(e.field, c.field);
    // Only a part of the message is compared, so the table can leave out lists and hints that
    // would change with the components or layers.
    EXPECT_NE(e.message.find(c.message), std::string::npos) << e.ToString();
  }
}

TEST(TemplateErrors, SyntaxErrorsGiveLineAndColumn) {
  TemplateDir d;
  const std::vector<TemplateError> errors = d.Errors("{\n  \"name\": \"A\",\n  \"tag\": ,\n}");
  ASSERT_EQ(errors.size(), 1u);
  EXPECT_EQ(errors[0].line, 3);
  // Line and column both count from 1. The third line starts with two spaces, the quoted key fills
  // columns 3 to 7, the colon is at 8 and a space at 9, which puts the stray comma at 10.
  EXPECT_EQ(errors[0].column, 10);
  EXPECT_NE(errors[0].message.find("syntax error"), std::string::npos) << errors[0].message;
  // Searching backwards from position 0 can match only at the very start, so this is a test for a
  // prefix.
  EXPECT_EQ(errors[0].ToString().rfind("t.json:3:10: syntax error", 0), 0u) << errors[0].ToString();
}

TEST(TemplateErrors, CommentsAreAllowed) {
  TemplateDir d;
  // Neither comment form is part of standard JSON, so the parser has to be told to skip them.
  d.Write("c.json", "{ // the soldier\n \"name\": \"A\" /* more */ }");
  EXPECT_TRUE(d.Load("c.json"));
}

TEST(TemplateErrors, EveryErrorOfAFileIsReportedAndNothingOfItIsLeft) {
  TemplateDir d;
  // Taken after the TemplateDir exists, so that objects it may hold are in both counts and the
  // comparison below sees only what the failed load left.
  const size_t before = Object::LiveCount();
  const std::vector<TemplateError> errors = d.Errors(R"({ "name": "A",
    "components": [ { "type": "Marker", "number": "one" }, { "type": "Nope" } ],
    "children": [ { "name": "B", "layer": "Nowhere" }, { "name": "C", "components": [ { "type": "FieldZoo", "target": "D" } ] } ] })");
  std::vector<std::string> lines;
  for (const TemplateError& e : errors) lines.push_back(e.ToString());
  // The order is not that of the text. The bad Marker number stands first in the file but third
  // here: unknown types and bad object keys are reported ahead of bad field values and references.
  // An error does not stop the load either, so one edit can mend them all.
  EXPECT_EQ(lines, (std::vector<std::string>{
                       "t.json: A, component Nope: unknown component type",
                       "t.json: A/B, field layer: unknown layer 'Nowhere' (layers: Default, Allied, Enemies, EnemyGiant, "
                       "AlliedGiant, Water, UI, Ignore Raycast, Obstacles, Pickups)",
                       "t.json: A, component Marker, field number: expected a whole number, got a string",
                       "t.json: A/C, component FieldZoo, field target: no object 'D' inside this template",
                   }));
  EXPECT_EQ(Object::LiveCount(), before) << "a template with errors leaves no object behind";
  EXPECT_EQ(d.store.Find("t.json"), nullptr);
  EXPECT_EQ(d.store.Load("t.json").errors.size(), errors.size()) << "and stays failed with the same errors";
}

TEST(TemplateErrors, CyclesThroughOtherTemplatesAreFound) {
  TemplateDir d;
  // The ring mixes both ways of naming a template: a and c use a reference in a field, b uses an
  // instance. Either kind counts as a dependency, so the check cannot look at instances alone.
  d.Write("a.json", R"({ "name": "A", "components": [ { "type": "FieldZoo", "prefab": { "template": "b.json" } } ] })");
  d.Write("b.json", R"({ "name": "B", "children": [ { "instance": "c.json" } ] })");
  d.Write("c.json", R"({ "name": "C", "components": [ { "type": "FieldZoo", "prefab": { "template": "a.json" } } ] })");
  TemplateResult r = d.store.Load("a.json");
  ASSERT_FALSE(r);
  bool found = false;
  // Other errors may stand beside the cycle, since a template that uses a failed one reports that
  // too, so the list is searched instead of expecting a fixed place.
  for (const TemplateError& e : r.errors)
    found |= e.message.find("template cycle: a.json -> b.json -> c.json -> a.json") != std::string::npos;
  EXPECT_TRUE(found) << r.ErrorText();
  EXPECT_FALSE(d.store.Load("b.json")) << "b needs c, which needs a, which is part of the cycle";
}

TEST(TemplateErrors, MissingFilesAndBadPathsAreRefused) {
  TemplateDir d;
  struct Case {
    const char* path;
    const char* message;
  };
  // One store can serve the whole table here, since no path appears twice. The last path stays
  // within the data folder but resolves to the folder itself, which is why it gets a different
  // message from the one that climbs out.
  const Case cases[] = {
      {"units/none.json", "no such file"},
      {"", "the path is empty"},
      {"/etc/passwd", "is absolute"},
      {"../x.json", "leaves the data folder"},
      {"units/..", "names a folder"},
  };
  for (const Case& c : cases) {
    TemplateResult r = d.store.Load(c.path);
    ASSERT_FALSE(r) << c.path;
    // A refused path gives one error and no follow-up ones, which makes reading the first entry
    // enough.
    ASSERT_EQ(r.errors.size(), 1u);
    EXPECT_NE(r.errors[0].message.find(c.message), std::string::npos) << r.errors[0].ToString();
  }
}

TEST(TemplateErrors, ATemplateNamingOneWithErrorsListsThoseToo) {
  TemplateDir d;
  d.Write("bad.json", R"({ "name": "Bad", "layer": "Nope" })");
  // Two instances of the same broken template, to tell errors that belong to the broken file from
  // those that belong to the places using it.
  d.Write("user.json", R"({ "name": "User", "children": [ { "instance": "bad.json", "name": "X" },
                                                          { "instance": "bad.json", "name": "Y" } ] })");
  TemplateResult r = d.store.Load("user.json");
  ASSERT_FALSE(r);
  std::vector<std::string> lines;
  for (const TemplateError& e : r.errors) lines.push_back(e.file + ": " + e.object + ": " + e.field);
  // The layer error of bad.json is listed once although two children need that file, and it comes
  // before the errors it causes. X and Y each add their own, so both places in user.json can be
  // found.
  EXPECT_EQ(lines, (std::vector<std::string>{"bad.json: Bad: layer", "user.json: User/X: instance", "user.json: User/Y: instance"}));
}

TEST(TemplateErrors, DeepNestingIsRefusedWithoutExhaustingTheStack) {
  TemplateDir d;
  std::string deep;
  // 5000 levels is far past the limit of 64. The brackets are closed again below, so the text is
  // well-formed JSON and depth is the only thing wrong with it.
  for (int i = 0; i < 5000; ++i) deep += R"({"name": "n", "children": [)";
  deep += R"({"name": "leaf"})";
  for (int i = 0; i < 5000; ++i) deep += "]}";
  const std::vector<TemplateError> errors = d.Errors(deep);
  // Exactly one error shows that the load gives up at the limit; carrying on would report further
  // levels or recurse through them.
  ASSERT_EQ(errors.size(), 1u);
  EXPECT_NE(errors[0].message.find("nest more than 64 deep"), std::string::npos) << errors[0].ToString();
}
