/*
 * Loads templates, rewrites their files and calls ReloadChanged, then checks what became of the
 * objects already loaded. The rule behind these tests is that a reload edits the existing tree in
 * place, so pointers to a root and to the parts that still have a counterpart stay good.
 * ReloadChanged returns the paths it reloaded, while failures go to the log and leave the earlier
 * version in use. LogCapture is therefore set up before the call whose messages are counted.
 */
#include <gtest/gtest.h>

#include "TemplateDir.h"
#include "TemplateTestComponents.h"
#include "engine/core/Log.h"
#include "support/SceneFixture.h"

using namespace engine;

namespace {
// Builds the same small unit from three numbers: count is a plain field, height moves the root and
// so the Head below it, and radius feeds OnValidate. Equal arguments give equal text, which the
// test on rewriting the same content depends on.
std::string Unit(int count, float height, float radius) {
  return R"({ "name": "Unit", "transform": { "position": [0, )" + std::to_string(height) + R"(, 0] },
    "components": [ { "type": "FieldZoo", "count": )" + std::to_string(count) + R"(, "target": "Head" },
                    { "type": "Derived", "radius": )" + std::to_string(radius) + R"( } ],
    "children": [ { "name": "Head", "transform": { "position": [0, 1, 0] } } ] })";
}
}  // namespace

TEST(TemplateReload, AChangedFileReloadsInPlaceAndTheNextCopyUsesTheNewValues) {
  TemplateDir d;
  d.Write("units/unit.json", Unit(1, 0, 1));
  SceneObject* root = d.Load("units/unit.json").root;
  ASSERT_NE(root, nullptr);
  // A Ref turns false once its target is destroyed, so these show whether the reload kept the
  // objects or built new ones in their place.
  Ref<FieldZoo> zoo(root->GetComponent<FieldZoo>());
  Ref<SceneObject> head(root->transform().Find("Head")->gameObject());
  EXPECT_EQ(head->transform().position().y, 1.0f);  // the world cache is now filled
  SceneFixture f;
  SceneObject& before = f.scene.Instantiate(*root);

  d.Write("units/unit.json", Unit(2, 5, 2));
  LogCapture log;
  EXPECT_EQ(d.store.ReloadChanged(), (std::vector<std::string>{"units/unit.json"}));
  EXPECT_EQ(log.Count("reloaded units/unit.json"), 1);
  EXPECT_EQ(d.store.Find("units/unit.json"), root) << "the root keeps its identity";
  ASSERT_TRUE(zoo);
  ASSERT_TRUE(head);
  EXPECT_EQ(zoo->count, 2);
  EXPECT_EQ(zoo->target.get(), head.get()) << "references inside point at the kept objects";
  // 5 from the root plus the Head's own 1. A cached value left over from the read before the edit
  // would still say 1.
  EXPECT_EQ(head->transform().position().y, 6.0f) << "world values follow the new local ones";
  EXPECT_EQ(root->GetComponent<Derived>()->radiusSquared, 4.0f) << "OnValidate ran again";

  EXPECT_EQ(before.GetComponent<FieldZoo>()->count, 1) << "copies made before keep what they had";
  SceneObject& after = f.scene.Instantiate(*root);
  EXPECT_EQ(after.GetComponent<FieldZoo>()->count, 2);
  EXPECT_EQ(after.transform().Find("Head")->position().y, 6.0f);
  EXPECT_TRUE(d.store.ReloadChanged().empty()) << "nothing changed since";
}

TEST(TemplateReload, ABadEditIsLoggedAndThePreviousVersionKept) {
  TemplateDir d;
  d.Write("unit.json", Unit(1, 0, 1));
  SceneObject* root = d.Load("unit.json").root;
  d.Write("unit.json", R"({ "name": "Unit", "components": [ { "type": "FieldZoo", "count": "many" } ] })");
  {
    LogCapture log;
    // The result lists only files that were really reloaded, so a failed one leaves it empty and
    // has to be looked for in the log.
    EXPECT_TRUE(d.store.ReloadChanged().empty());
    EXPECT_EQ(log.Count("unit.json: Unit, component FieldZoo, field count: expected a whole number", LogLevel::Error), 1);
    EXPECT_EQ(log.Count("kept the previous version of unit.json", LogLevel::Error), 1);
  }
  EXPECT_EQ(d.store.Find("unit.json"), root);
  EXPECT_EQ(root->GetComponent<FieldZoo>()->count, 1);
  // The tree is checked as well as the field, since a reload that began changing objects before it
  // had found the error could lose the Head.
  EXPECT_EQ(root->transform().childCount(), 1);
  EXPECT_TRUE(d.store.ReloadChanged().empty()) << "a bad file is reported once, not every second";

  // Having been reported once does not shut the file out: a further edit is tried again, and it
  // lands in the same root.
  d.Write("unit.json", Unit(3, 0, 1));
  EXPECT_EQ(d.store.ReloadChanged().size(), 1u);
  EXPECT_EQ(root->GetComponent<FieldZoo>()->count, 3);
}

TEST(TemplateReload, ObjectsAndComponentsWithACounterpartSurviveAStructuralEdit) {
  TemplateDir d;
  d.Write("t.json", R"({ "name": "T",
    "components": [ { "type": "Marker", "number": 1 }, { "type": "FieldZoo", "target": "B" } ],
    "children": [ { "name": "A" }, { "name": "B" }, { "name": "C", "children": [ { "name": "Leaf" } ] } ] })");
  SceneObject* root = d.Load("t.json").root;
  ASSERT_NE(root, nullptr);
  Ref<Marker> marker(root->GetComponent<Marker>());
  Ref<FieldZoo> zoo(root->GetComponent<FieldZoo>());
  Ref<SceneObject> a(root->transform().Find("A")->gameObject()), b(root->transform().Find("B")->gameObject()),
      c(root->transform().Find("C")->gameObject()), leaf(root->transform().Find("C/Leaf")->gameObject());

  // Children are matched by name and components by type, not by position. B and C survive though C
  // moves to the front, A has no counterpart and goes, and Leaf goes because C is kept but no
  // longer lists it. FieldZoo stays although it moves from second entry to first.
  d.Write("t.json", R"({ "name": "T2",
    "components": [ { "type": "FieldZoo", "target": "C" }, { "type": "Derived" } ],
    "children": [ { "name": "C" }, { "name": "B" }, { "name": "D" } ] })");
  ASSERT_EQ(d.store.ReloadChanged().size(), 1u);
  EXPECT_EQ(root->name(), "T2");
  EXPECT_FALSE(marker) << "a component the file no longer has is gone";
  EXPECT_TRUE(zoo);
  EXPECT_FALSE(a);
  EXPECT_FALSE(leaf);
  EXPECT_TRUE(b && c);
  EXPECT_EQ(zoo->target.get(), c.get());
  std::vector<std::string> children;
  for (const Transform* t : root->transform().children()) children.push_back(t->gameObject().name());
  EXPECT_EQ(children, (std::vector<std::string>{"C", "B", "D"}));
  // One more than the file lists: the entries from the file start at index 1, in file order.
  ASSERT_EQ(root->components().size(), 3u);
  EXPECT_EQ(root->components()[1].get(), zoo.get());
  EXPECT_EQ(&root->components()[2]->Type(), &Derived::StaticType());
  EXPECT_EQ(d.store.Save(*root), Json::parse(R"({ "name": "T2",
    "components": [ { "type": "FieldZoo", "target": "C" }, { "type": "Derived" } ],
    "children": [ { "name": "C" }, { "name": "B" }, { "name": "D" } ] })"))
      << "the edited tree is exactly what a fresh load would give";
}

TEST(TemplateReload, TemplatesThatUseAChangedOneFollowIt) {
  TemplateDir d;
  d.Write("fx/pop.json", R"({ "name": "Pop", "components": [ { "type": "Marker", "number": 1 } ] })");
  d.Write("unit.json", R"({ "name": "Unit",
    "components": [ { "type": "FieldZoo", "prefab": { "template": "fx/pop.json" } } ],
    "children": [ { "instance": "fx/pop.json" } ] })");
  d.Write("unrelated.json", R"({ "name": "Alone" })");
  SceneObject* unit = d.Load("unit.json").root;
  SceneObject* pop = d.store.Find("fx/pop.json");
  ASSERT_TRUE(d.Load("unrelated.json"));

  d.Write("fx/pop.json", R"({ "name": "Pop", "components": [ { "type": "Marker", "number": 2 } ] })");
  // unit.json was not rewritten but is reloaded because it uses fx/pop.json, and it comes after
  // the file it depends on so that it copies the new values. unrelated.json was loaded too and
  // must not be listed.
  EXPECT_EQ(d.store.ReloadChanged(), (std::vector<std::string>{"fx/pop.json", "unit.json"}));
  EXPECT_EQ(unit->transform().GetChild(0)->GetComponent<Marker>()->number, 2) << "the instance is copied anew";
  // Works without touching the reference, because the reload keeps the root object of fx/pop.json.
  EXPECT_EQ(unit->GetComponent<FieldZoo>()->prefab.get(), pop) << "the reference still holds the same root";
}

TEST(TemplateReload, AFileThatFailedLoadsOnceItIsFixed) {
  TemplateDir d;
  d.Write("user.json", R"({ "name": "User", "children": [ { "instance": "part.json" } ] })");
  EXPECT_FALSE(d.store.Load("user.json"));
  d.Write("part.json", R"({ "name": "Part" })");
  // Only user.json was asked for, yet part.json is picked up as soon as it appears: the store has
  // to remember a file that was missing as well as one that had errors, and then retry what needed
  // it.
  EXPECT_EQ(d.store.ReloadChanged(), (std::vector<std::string>{"part.json", "user.json"}));
  TemplateResult r = d.store.Load("user.json");
  ASSERT_TRUE(r);
  EXPECT_EQ(r.root->transform().GetChild(0)->gameObject().name(), "Part");
}

TEST(TemplateReload, RewritingTheSameContentDoesNotReload) {
  TemplateDir d;
  d.Write("unit.json", Unit(1, 0, 1));
  ASSERT_TRUE(d.Load("unit.json"));
  d.Write("unit.json", Unit(1, 0, 1));
  // A rewrite alone is not a change; the content has to differ, or saving an unedited file would
  // disturb the templates that use it.
  EXPECT_TRUE(d.store.ReloadChanged().empty());
}

TEST(TemplateReload, AnEditThatWouldMakeACycleIsRefused) {
  TemplateDir d;
  d.Write("a.json", R"({ "name": "A", "components": [ { "type": "FieldZoo", "prefab": { "template": "b.json" } } ] })");
  d.Write("b.json", R"({ "name": "B" })");
  ASSERT_TRUE(d.Load("a.json"));
  // a.json already refers to b.json, so this instance closes the ring. No single file is wrong on
  // its own, which is why the check must follow dependencies during a reload too.
  d.Write("b.json", R"({ "name": "B", "children": [ { "instance": "a.json" } ] })");
  LogCapture log;
  EXPECT_TRUE(d.store.ReloadChanged().empty());
  EXPECT_EQ(log.Count("template cycle: b.json -> a.json -> b.json", LogLevel::Error), 1);
  // b.json keeps its earlier version, which had no children.
  EXPECT_EQ(d.store.Find("b.json")->transform().childCount(), 0);
}
