/*
 * Checks how component fields are read from template JSON and written back, using one FieldZoo
 * component. In the table tests each row becomes a small template in a fresh folder with its own
 * store, so no row sees files or loaded templates left by another. Good values are loaded,
 * inspected and saved again for comparison; bad ones must yield an error that names the exact
 * field.
 */
#include <functional>

#include <gtest/gtest.h>

#include "TemplateDir.h"
#include "TemplateTestComponents.h"

using namespace engine;

namespace {

// A template with one FieldZoo on its root, its fields given by `fields` (a JSON object body),
// next to a child to point at and another template to name.
std::string ZooTemplate(const std::string& fields) {
  // The comma goes in only when there are fields, since JSON allows no trailing comma: an empty
  // string leaves an object holding just the type.
  return R"({ "name": "Zoo", "components": [ { "type": "Marker", "number": 1 }, { "type": "FieldZoo" )" +
         std::string(fields.empty() ? "" : ", ") + fields +
         R"( } ],
      "children": [ { "name": "Child", "components": [ { "type": "Marker", "number": 2 } ] } ] })";
}

// Adds what the reference fields point at, a second template for "prefab" and "prefabs" and a text
// file for "clip", so that both are on disk before a zoo is loaded.
struct ZooFile : TemplateDir {
  ZooFile() {
    Write("other.json", R"({ "name": "Other", "components": [ { "type": "Marker", "number": 9 } ] })");
    Write("clips/beep.txt", "beep");
  }
  // Returns null, with a failure recorded, when the template does not load, so callers assert on
  // the result. The pointer is used after the local result is gone and relies on the store keeping
  // the template.
  FieldZoo* LoadZoo(const std::string& fields) {
    Write("zoo.json", ZooTemplate(fields));
    TemplateResult r = store.LoadText("zoo.json", ZooTemplate(fields));
    EXPECT_TRUE(r) << r.ErrorText();
    return r ? r.root->GetComponent<FieldZoo>() : nullptr;
  }
  // Needs a successful LoadZoo first, because the template is looked up by name and dereferenced.
  Json SavedZooFields() {
    Json saved = store.Save(*store.Find("zoo.json"));
    // Index 1 is the FieldZoo; the Marker comes before it in ZooTemplate.
    return saved["components"][1];
  }
};

}  // namespace

// The numbers are ones a lossy path would change: 9007199254740993 is 2^53 + 1, which a double
// cannot hold, and the float 0.1 must be saved as 0.1, not as its widened value 0.10000000149.
TEST(TemplateFields, EachTypeLoadsAndSavesBackUnchanged) {
  struct Case {
    const char* field;
    const char* json;
    // May be null, which leaves only the round trip to test. The ZooFile is passed so that a check
    // can compare a reference with what the store finds.
    std::function<void(const FieldZoo&, ZooFile&)> check;
  };
  // The mood 42 has no declared name, so it is kept and saved as a number. An empty target path
  // means the object that holds the component.
  const Case cases[] = {
      {"flag", "true", [](const FieldZoo& z, ZooFile&) { EXPECT_TRUE(z.flag); }},
      {"count", "-7", [](const FieldZoo& z, ZooFile&) { EXPECT_EQ(z.count, -7); }},
      {"small", "255", [](const FieldZoo& z, ZooFile&) { EXPECT_EQ(z.small, 255); }},
      {"big", "9007199254740993", [](const FieldZoo& z, ZooFile&) { EXPECT_EQ(z.big, 9007199254740993LL); }},
      {"speed", "0.1", [](const FieldZoo& z, ZooFile&) { EXPECT_EQ(z.speed, 0.1f); }},
      {"precise", "0.1", [](const FieldZoo& z, ZooFile&) { EXPECT_EQ(z.precise, 0.1); }},
      {"label", R"("Tap to play")", [](const FieldZoo& z, ZooFile&) { EXPECT_EQ(z.label, "Tap to play"); }},
      {"mood", R"("Happy")", [](const FieldZoo& z, ZooFile&) { EXPECT_EQ(z.mood, Mood::Happy); }},
      {"mood", "42", [](const FieldZoo& z, ZooFile&) { EXPECT_EQ(static_cast<int>(z.mood), 42); }},
      {"range", "[1.5, 2]", [](const FieldZoo& z, ZooFile&) { EXPECT_EQ(z.range, Vec2(1.5f, 2.0f)); }},
      {"offset", "[0, 1.25, -3]", [](const FieldZoo& z, ZooFile&) { EXPECT_EQ(z.offset, Vec3(0, 1.25f, -3)); }},
      {"plane", "[0, 0, 1, 2.5]", [](const FieldZoo& z, ZooFile&) { EXPECT_EQ(z.plane, Vec4(0, 0, 1, 2.5f)); }},
      {"turn", "[0, 62.5, 0]",
       [](const FieldZoo& z, ZooFile&) { EXPECT_LT(AngleBetween(z.turn, EulerToQuat({0, 62.5f, 0})), 1e-3f); }},
      {"turn", "[10, 300, 45]", nullptr},
      {"color", "[0.2, 0.4, 1, 0.5]", [](const FieldZoo& z, ZooFile&) { EXPECT_EQ(z.color, Color(0.2f, 0.4f, 1, 0.5f)); }},
      {"weights", "[1, 2.5, 0.3]", [](const FieldZoo& z, ZooFile&) { EXPECT_EQ(z.weights, (std::vector<float>{1, 2.5f, 0.3f})); }},
      {"triple", "[4, 5, 6]", [](const FieldZoo& z, ZooFile&) { EXPECT_EQ(z.triple, (std::array<int, 3>{4, 5, 6})); }},
      {"batch", R"({"count": 4, "delay": 1.5, "mood": "Angry", "ids": [7, 8]})",
       [](const FieldZoo& z, ZooFile&) {
         // The delay is covered only by the round trip below.
         EXPECT_EQ(z.batch.count, 4);
         EXPECT_EQ(z.batch.mood, Mood::Angry);
         EXPECT_EQ(z.batch.ids, (std::vector<int>{7, 8}));
       }},
      {"batches", R"([{"count": 2, "delay": 0.5, "mood": "Calm", "ids": []}, {"count": 3, "delay": 2, "mood": "Happy", "ids": [1]}])",
       [](const FieldZoo& z, ZooFile&) {
         ASSERT_EQ(z.batches.size(), 2u);
         EXPECT_EQ(z.batches[1].count, 3);
       }},
      {"target", R"("Child")", [](const FieldZoo& z, ZooFile&) { EXPECT_EQ(z.target->name(), "Child"); }},
      {"target", R"("")", [](const FieldZoo& z, ZooFile&) { EXPECT_EQ(z.target.get(), &z.gameObject()); }},
      {"muzzle", R"("Child")", [](const FieldZoo& z, ZooFile&) { EXPECT_EQ(z.muzzle->name(), "Child"); }},
      {"marker", R"("Child")", [](const FieldZoo& z, ZooFile&) { EXPECT_EQ(z.marker->number, 2); }},
      {"prefab", R"({"template": "other.json"})",
       [](const FieldZoo& z, ZooFile& d) { EXPECT_EQ(z.prefab.get(), d.store.Find("other.json")); }},
      {"prefabs", R"([{"template": "other.json"}, null])",
       [](const FieldZoo& z, ZooFile& d) {
         ASSERT_EQ(z.prefabs.size(), 2u);
         // The same JSON form gives the template's root object in "prefab" but that root's
         // transform here.
         EXPECT_EQ(z.prefabs[0].get(), &d.store.Find("other.json")->transform());
         // A null entry keeps its place in the list and is saved as null again.
         EXPECT_FALSE(z.prefabs[1]);
       }},
      {"clip", R"("clips/beep.txt")", [](const FieldZoo& z, ZooFile&) { EXPECT_EQ(z.clip->text, "beep"); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.field) + " = " + c.json);
    ZooFile d;
    FieldZoo* zoo = d.LoadZoo("\"" + std::string(c.field) + "\": " + c.json);
    // A failed ASSERT leaves the whole test, so later rows do not run; a failed EXPECT carries on.
    ASSERT_NE(zoo, nullptr);
    if (c.check) c.check(*zoo, d);
    const Json saved = d.SavedZooFields();
    // The lookups below need the key to be present, as a const Json cannot add it.
    ASSERT_TRUE(saved.contains(c.field)) << saved.dump();
    if (std::string(c.field) == "turn") {
      // Rotations go through a quaternion: the same rotation, within rounding.
      const Json& e = saved[c.field];
      const Quat back = EulerToQuat({e[0].get<float>(), e[1].get<float>(), e[2].get<float>()});
      EXPECT_LT(AngleBetween(back, zoo->turn), 1e-3f) << e.dump();
      // Both "turn" rows are compared exactly, 62.5 included, so the saved angles must be free of
      // the small errors the conversion brings.
      EXPECT_EQ(saved[c.field], Json::parse(c.json)) << "whole angles in 0..360 come back as written";
    } else {
      EXPECT_EQ(saved[c.field], Json::parse(c.json));
    }
  }
}

TEST(TemplateFields, OtherSpellingsLoadTheSameValueAndSaveInTheUsualForm) {
  struct Case {
    const char* field;
    const char* json;
    // Null when there is no saved form to compare: the field must then be absent, with "amount"
    // handled apart.
    const char* saved;
  };
  // Hex colours are read in pairs, each divided by 255: in #33669980, 0x33 = 51 gives 0.2, 0x66 =
  // 102 gives 0.4, 0x99 = 153 gives 0.6 and 0x80 = 128 gives an alpha of about 0.50196.
  const Case cases[] = {
      {"mood", "6", R"("Happy")"},                       // a declared number saves as its name
      {"color", R"("#3366FF")", "[0.2, 0.4, 1, 1]"},
      {"color", R"("#33669980")", "[0.2, 0.4, 0.6, 0.50196081]"},
      {"color", "[1, 0, 0]", "[1, 0, 0, 1]"},           // alpha defaults to opaque
      {"count", "4.0", "4"},                             // a whole number written as a float
      {"amount", "5", nullptr},                          // a former name of "count"
      {"target", R"("./Child")", R"("Child")"},
      {"target", "null", nullptr},                       // null is the default: nothing is saved
      {"clip", R"("")", nullptr},
      {"prefab", R"({"template": "./other.json"})", R"({"template": "other.json"})"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.field) + " = " + c.json);
    ZooFile d;
    ASSERT_NE(d.LoadZoo("\"" + std::string(c.field) + "\": " + c.json), nullptr);
    const Json saved = d.SavedZooFields();
    // The old name is accepted on loading, but the value is saved under the current one.
    const std::string field = std::string(c.field) == "amount" ? "count" : c.field;
    if (!c.saved) {
      // 5 differs from the default of 3, so it has to appear in the saved fields.
      if (field == "count") EXPECT_EQ(saved["count"], 5);
      else EXPECT_FALSE(saved.contains(field)) << saved.dump();
      continue;
    }
    ASSERT_TRUE(saved.contains(field)) << saved.dump();
    // Lists get a tolerance because the expected decimals are rounded, such as 0.50196081 for
    // 128/255. Other values must match exactly.
    if (saved[field].is_array()) {
      const Json want = Json::parse(c.saved);
      ASSERT_EQ(saved[field].size(), want.size());
      for (size_t i = 0; i < want.size(); ++i) EXPECT_NEAR(saved[field][i].get<double>(), want[i].get<double>(), 1e-6);
    } else {
      EXPECT_EQ(saved[field], Json::parse(c.saved));
    }
  }
}

// The defaults checked are not zero or empty, so a loader that cleared unmentioned fields would
// fail here. Saving drops fields equal to their default, which leaves only the type.
TEST(TemplateFields, FieldsLeftOutKeepTheirDefaultsAndAreNotSaved) {
  ZooFile d;
  FieldZoo* zoo = d.LoadZoo("");
  ASSERT_NE(zoo, nullptr);
  EXPECT_EQ(zoo->count, 3);
  EXPECT_EQ(zoo->range, Vec2(1.8f, 2.2f));
  EXPECT_EQ(zoo->label, "X2");
  EXPECT_EQ(d.SavedZooFields(), Json({{"type", "FieldZoo"}}));
}

TEST(TemplateFields, BadValuesNameTheFieldAndWhatWasExpected) {
  struct Case {
    const char* fields;
    // List items are named by index and nested fields by a dot, so "batches[1].ids[1]" is the
    // second id of the second batch.
    const char* field;    // as the error names it
    const char* message;  // a part of the message
  };
  // Several rows sit just past a limit: 256 for a field that takes 255, 2^63 for "big", and 1e39
  // against a float's maximum of about 3.4e38. The mood 4294967296 is 2^32, which would turn into
  // 0 if cut to 32 bits. "#-1-1-1" has the length of a valid colour, but its pairs are signed
  // numbers rather than hex digits.
  const Case cases[] = {
      {R"("flag": 1)", "flag", "expected true or false, got a whole number"},
      {R"("count": 2.5)", "count", "expected a whole number, got 2.5"},
      {R"("count": 3000000000)", "count", "out of range"},
      {R"("small": -1)", "small", "out of range"},
      {R"("small": 256)", "small", "out of range"},
      {R"("big": 9223372036854775808.0)", "big", "out of range"},
      {R"("speed": "fast")", "speed", "expected a number, got a string"},
      {R"("speed": 1e39)", "speed", "out of range for a 32-bit float"},
      {R"("label": 5)", "label", "expected a string"},
      {R"("mood": "Sad")", "mood", "'Sad' is not a Mood (Calm, Angry, Happy)"},
      {R"("mood": 4294967296)", "mood", "out of range for Mood"},
      {R"("range": [1, "x"])", "range[1]", "expected a number, got a string"},
      {R"("range": [1, 2, 3])", "range", "expected a list of 2 numbers, got 3 values"},
      {R"("offset": [0, 1e300, 0])", "offset[1]", "out of range"},
      {R"("turn": [0, 90])", "turn", "expected Euler angles in degrees"},
      {R"("color": "#12345G")", "color", "expected a colour"},
      {R"("color": "#-1-1-1")", "color", "expected a colour"},
      {R"("color": [1, 2])", "color", "expected a colour"},
      {R"("weights": {"a": 1})", "weights", "expected a list, got an object"},
      {R"("weights": [1, null])", "weights[1]", "expected a number, got null"},
      {R"("triple": [1, 2])", "triple", "expected a list of 3 values, got 2 values"},
      {R"("batch": {"cuont": 1})", "batch.cuont", "Batch has no field 'cuont' (fields: count, delay, mood, ids)"},
      {R"("batches": [{}, {"ids": [1, "x"]}])", "batches[1].ids[1]", "expected a whole number, got a string"},
      {R"("batch": [1])", "batch", "expected an object (Batch), got a list"},
      {R"("target": "Nobody")", "target", "no object 'Nobody' inside this template"},
      {R"("target": 3)", "target", "expected a path string, {\"template\": path} or null"},
      {R"("marker": "Child/Deeper")", "marker", "no object 'Child/Deeper'"},
      {R"("prefab": {"template": "missing.json"})", "prefab", "cannot use template 'missing.json': it has errors"},
      {R"("prefab": {"template": "/etc/passwd"})", "prefab", "is absolute"},
      {R"("prefab": {"template": "../outside.json"})", "prefab", "leaves the data folder"},
      {R"("prefab": {"template": "other.json", "extra": 1})", "prefab", "expected a path string"},
      {R"("clip": "clips/none.txt")", "clip", "cannot load testclip 'clips/none.txt': no such file"},
      {R"("clip": "../../etc/passwd")", "clip", "leaves the data folder"},
      {R"("clip": 7)", "clip", "expected the path of an asset of kind 'testclip'"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.fields);
    ZooFile d;
    // The path is given because the file name is checked below and the default would be "t.json".
    const std::vector<TemplateError> errors = d.Errors(ZooTemplate(c.fields), "zoo.json");
    // Must stop here when the list is empty, since back() on an empty vector is undefined.
    ASSERT_FALSE(errors.empty());
    const TemplateError& e = errors.back();  // a missing template reports its own error first
    EXPECT_EQ(e.file, "zoo.json");
    EXPECT_EQ(e.object, "Zoo");
    EXPECT_EQ(e.component, "FieldZoo");
    EXPECT_EQ(e.field, c.field);
    EXPECT_NE(e.message.find(c.message), std::string::npos) << e.ToString();
  }
}
