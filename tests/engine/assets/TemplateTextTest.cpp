// Template text laid out like the file it replaces, and the checked save to disk.

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "TemplateDir.h"
#include "TemplateTestComponents.h"
#include "engine/assets/TemplateFile.h"
#include "engine/assets/TemplateText.h"

using namespace engine;

namespace {

// The text mixes styles on purpose: comments before the first brace, after a value, between
// entries and after the end, with some entries on one line and others spread out. The tests
// compare against these exact bytes, so even a change of spacing here matters.
constexpr const char* kHandWritten = R"(// The pop a coin makes.
{
  "name": "Pop",
  /* shown in front of the cannon */
  "components": [
    {
      "type": "FieldZoo",
      "speed": 8.0, // fast on purpose
      "range": [1.5, 2.5],
      "label": "Pop"
    },
    { "type": "Marker", "number": 3 }
  ],
  "children": [
    // the first spark burns longest
    { "name": "Spark A", "transform": { "position": [0, 1, 0] } },
    // goes when the pop is quiet
    { "name": "Spark B" },
    { "name": "Spark C" }
  ]
}
// end
)";

std::string ReadAll(const std::filesystem::path& p) {
  // Binary mode keeps line ends as they are on disk, which the byte-for-byte comparisons with
  // kHandWritten rely on.
  std::ifstream in(p, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

}  // namespace

TEST(TemplateText, AnUnchangedTemplateIsWrittenBackAsItWas) {
  TemplateDir d;
  d.Write("fx/pop.json", kHandWritten);
  TemplateResult r = d.Load("fx/pop.json");
  ASSERT_TRUE(r);
  // The saved Json holds values only, so comments and spacing can come from nowhere but the second
  // argument. Even the spelling 8.0 has to survive.
  EXPECT_EQ(FormatTemplateText(d.store.Save(*r.root), kHandWritten), kHandWritten);
}

TEST(TemplateText, EditsKeepCommentsWithTheirEntriesAndPutNewKeysWhereTheyBelong) {
  TemplateDir d;
  d.Write("fx/pop.json", kHandWritten);
  TemplateResult r = d.Load("fx/pop.json");
  ASSERT_TRUE(r);
  Json saved = d.store.Save(*r.root);
  // A designer's edits: one value changed, a key added, one entry removed, one moved up, one added.
  saved["components"][0]["speed"] = 9.5;
  saved["components"][0]["count"] = 7;
  saved["tag"] = "FX";
  Json& kids = saved["children"];
  // Starting from A, B, C, the erase leaves A, C, the swap makes C, A and the append ends with C,
  // A, D.
  kids.erase(kids.begin() + 1);                       // Spark B and its comment go
  std::swap(kids[0], kids[1]);                         // Spark C before Spark A
  kids.push_back(Json{{"name", "Spark D"}, {"transform", {{"scale", {2, 2, 2}}}}});
  const std::string text = FormatTemplateText(saved, kHandWritten);

  // The last argument lets the parser skip comments. Whatever the layout does, the text must still
  // hold exactly the edited values.
  EXPECT_EQ(Json::parse(text, nullptr, true, true), saved) << text;
  EXPECT_NE(text.find("// The pop a coin makes.\n{"), std::string::npos) << text;
  EXPECT_NE(text.find("\"speed\": 9.5, // fast on purpose"), std::string::npos) << text;
  // count is declared before speed, so it goes before it; tag goes after name.
  EXPECT_LT(text.find("\"count\": 7"), text.find("\"speed\""));
  // Together with the next check this pins the order name, tag, block comment, so the new key does
  // not come between the comment and the components it describes.
  EXPECT_LT(text.find("\"name\": \"Pop\""), text.find("\"tag\": \"FX\""));
  EXPECT_LT(text.find("\"tag\": \"FX\""), text.find("/* shown in front"));
  EXPECT_LT(text.find("\"Spark C\""), text.find("// the first spark"));
  EXPECT_LT(text.find("// the first spark"), text.find("\"Spark A\""));
  EXPECT_EQ(text.find("goes when the pop is quiet"), std::string::npos);
  // An entry nobody edited stays on its single line.
  EXPECT_NE(text.find("{ \"type\": \"Marker\", \"number\": 3 }"), std::string::npos) << text;
  EXPECT_NE(text.find("\"scale\": [2, 2, 2]"), std::string::npos) << text;
  EXPECT_NE(text.find("}\n// end\n"), std::string::npos) << text;
}

TEST(TemplateText, ANewFileGetsTheUsualLayout) {
  // The keys come in an unusual order (children before name, number before type, scale before
  // position), so the expected text shows that the formatter orders them itself. With no earlier
  // text to follow, 4.0 is written as 4.
  const Json v = Json::parse(R"({"children": [{"name": "A", "transform": {"scale": [1, 2, 3], "position": [0.5, 0, 4.0]}}],
                                 "name": "Root", "components": [{"number": 2, "type": "Marker"}]})");
  const std::string text = FormatTemplateText(v);
  EXPECT_EQ(text, R"({
  "name": "Root",
  "components": [
    {
      "type": "Marker",
      "number": 2
    }
  ],
  "children": [
    {
      "name": "A",
      "transform": {
        "position": [0.5, 0, 4],
        "scale": [1, 2, 3]
      }
    }
  ]
}
)");
}

TEST(TemplateFile, ASaveThatWouldNotLoadIsRefusedNamingTheFieldAndLeavesTheFile) {
  TemplateDir d;
  d.Write("fx/pop.json", kHandWritten);
  TemplateResult r = d.Load("fx/pop.json");
  ASSERT_TRUE(r);
  const Json good = d.store.Save(*r.root);

  // Each case breaks the FieldZoo entry in one way and names a piece of the message that must
  // point to it.
  struct Case {
    const char* what;
    Json change;  ///< merged into the first component entry
    const char* expected;
  };
  const Case cases[] = {
      {"a number where a vector goes", Json{{"range", 3}}, "component FieldZoo, field range"},
      {"a path to nothing", Json{{"target", "No Such Child"}}, "field target"},
      {"an unknown field", Json{{"sped", 2}}, "sped"},
  };
  for (const Case& c : cases) {
    // A fresh copy for each case keeps one broken field from showing up in the next.
    Json broken = good;
    broken["components"][0].update(c.change);
    const TemplateFileSave save = SaveTemplateFile(d.root.string(), "fx/pop.json", broken);
    EXPECT_FALSE(save.ok) << c.what;
    ASSERT_FALSE(save.errors.empty()) << c.what;
    EXPECT_NE(save.errors.front().find(c.expected), std::string::npos) << c.what << ": " << save.errors.front();
    // A refused save must leave the old file byte for byte as it was.
    EXPECT_EQ(ReadAll(d.root / "fx/pop.json"), kHandWritten) << c.what;
  }

  Json changed = good;
  changed["components"][1]["number"] = 4;
  const TemplateFileSave save = SaveTemplateFile(d.root.string(), "fx/pop.json", changed);
  // The message is only built when the check fails, so front() is not called on the empty list of
  // a good save.
  ASSERT_TRUE(save.ok) << save.errors.front();
  const std::string written = ReadAll(d.root / "fx/pop.json");
  EXPECT_NE(written.find("{ \"type\": \"Marker\", \"number\": 4 }"), std::string::npos) << written;
  EXPECT_NE(written.find("// fast on purpose"), std::string::npos);
  // After a successful save no file with the .saving suffix may remain beside the target.
  EXPECT_FALSE(std::filesystem::exists(d.root / "fx/pop.json.saving"));

  // The content is the valid template from before, so the path climbing out of the root is the
  // reason for the refusal.
  EXPECT_FALSE(SaveTemplateFile(d.root.string(), "../outside.json", good).ok);
}
