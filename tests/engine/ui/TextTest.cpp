/*
 * Checks how labels are broken into lines, aligned, truncated and resized, and then what they
 * draw. Most tests set fields on a Text and call layout() again, with no refresh step between, so
 * a layout has to reflect the fields as they are at the call. The last two draw into a batch and
 * read its vertices instead.
 */
#include <gtest/gtest.h>

#include "UiTestSupport.h"
#include "engine/ui/Text.h"

using namespace engine;

namespace {
// Starts inside out, so the first quad replaces both corners. Without any quads it stays that way.
struct Extent {
  Vec2 min{1e9f, 1e9f}, max{-1e9f, -1e9f};
};
// The box around the glyph quads, which is where the letters are, as opposed to the layout's own
// size.
Extent Ink(const Text::Laid& l) {
  Extent e;
  for (const GlyphQuad& q : l.quads) e.min = glm::min(e.min, q.min), e.max = glm::max(e.max, q.max);
  return e;
}

Text& Label(UiFixture& f, const std::string& s, Vec2 size, TextAnchor alignment = TextAnchor::UpperLeft) {
  Text& t = f.Box("Label", {0, 0}, size).gameObject().AddComponent<Text>();
  t.text = s;
  // The best-fit test relies on this 40: long text must come out smaller and short text larger.
  t.fontSize = 40;
  t.alignment = alignment;
  return t;
}
}  // namespace

TEST(Text, WrapsAtItsWidthAndBreaksWordsThatCannotFit) {
  UiFixture f;
  Text& t = Label(f, "Your army broke through three fortresses", {400, 400});
  const Text::Laid& l = t.layout();
  ASSERT_TRUE(t.resolvedFont());
  ASSERT_GE(l.lines.size(), 2u);
  for (const std::string& line : l.lines) EXPECT_NE(line.front(), ' ') << "no line starts with the space it broke at";
  EXPECT_LE(l.size.x, 400.01f);
  EXPECT_GT(l.size.x, 250) << "lines are filled before breaking";
  std::string joined;
  for (const std::string& line : l.lines) joined += (joined.empty() ? "" : " ") + line;
  // Joining the lines with single spaces gives back the text, so each break used up exactly one
  // space and lost no letters.
  EXPECT_EQ(joined, t.text);

  t.text = "Unbreakablewordthatistoolongforanylabel";
  EXPECT_GE(t.layout().lines.size(), 2u) << "cut where it must be";
  EXPECT_LE(t.layout().size.x, 400.01f);
  // With overflow the width no longer breaks anything, not even a word wider than the label.
  t.horizontalOverflow = HorizontalWrapMode::Overflow;
  EXPECT_EQ(t.layout().lines.size(), 1u);
  EXPECT_GT(t.layout().size.x, 400);
  t.text = "one\n\nthree";
  EXPECT_EQ(t.layout().lines, (std::vector<std::string>{"one", "", "three"})) << "line breaks and empty lines are kept";
}

TEST(Text, AlignmentPlacesTheBlockInsideItsRectangle) {
  UiFixture f;
  Text& t = Label(f, "LV. 12", {600, 300});
  struct Case {
    TextAnchor anchor;
    int column, row;  // 0 left/top, 1 centre, 2 right/bottom
  } cases[] = {{TextAnchor::UpperLeft, 0, 0}, {TextAnchor::MiddleCenter, 1, 1}, {TextAnchor::LowerRight, 2, 2}};
  for (const Case& c : cases) {
    t.alignment = c.anchor;
    const Extent e = Ink(t.layout());
    const std::string what = EnumName(c.anchor);
    // The rectangle runs from -300 to 300 across and -150 to 150 up; ink sits a little inside
    // the edge it aligns to.
    const float dx = c.column == 0 ? e.min.x + 300 : c.column == 1 ? (e.min.x + e.max.x) / 2 : e.max.x - 300;
    // y points up, so the top row is measured from +150 and the bottom row from -150.
    const float dy = c.row == 0 ? e.max.y - 150 : c.row == 1 ? (e.min.y + e.max.y) / 2 : e.min.y + 150;
    EXPECT_NEAR(dx, 0, 8) << what;
    EXPECT_NEAR(dy, 0, 14) << what;
  }
}

TEST(Text, TruncationDropsLinesAndBestFitShrinksUntilTheTextFits) {
  UiFixture f;
  Text& t = Label(f, "one two three four five six seven eight", {200, 100});
  t.verticalOverflow = VerticalWrapMode::Truncate;
  // Remembered so that the overflowing layout can show that truncation really dropped lines.
  const size_t kept = t.layout().lines.size();
  EXPECT_GE(kept, 1u);
  EXPECT_LE(t.layout().size.y, 100.01f);
  t.verticalOverflow = VerticalWrapMode::Overflow;
  EXPECT_GT(t.layout().lines.size(), kept);

  t.resizeTextForBestFit = true;
  t.resizeTextMinSize = 8;
  t.resizeTextMaxSize = 60;
  const Text::Laid& l = t.layout();
  EXPECT_LT(l.fontSize, 40);
  EXPECT_GE(l.fontSize, 8);
  EXPECT_LE(l.size.y, 100.01f);
  EXPECT_LE(l.size.x, 200.01f);
  t.text = "Hi";
  // 60 is above the label's own size of 40, so with best fit that size is no upper limit;
  // resizeTextMaxSize is.
  EXPECT_EQ(t.layout().fontSize, 60) << "short text grows to the largest size";
}

TEST(Text, ScalesWithItsTransformWhenDrawn) {
  UiFixture f(540, 960);  // half a pixel per canvas unit
  Text& t = Label(f, "X", {200, 200}, TextAnchor::MiddleCenter);
  t.color = {1, 0.5f, 0, 1};
  Batch2D a;
  f.ui().Draw(a);
  // One letter is one quad, drawn as two triangles of three vertices.
  ASSERT_EQ(a.vertices().size(), 6u);
  const float w = a.vertices()[1].position.x - a.vertices()[0].position.x;
  t.transform().SetLocalScale({2, 2, 1});
  Batch2D b;
  f.ui().Draw(b);
  EXPECT_NEAR(b.vertices()[1].position.x - b.vertices()[0].position.x, 2 * w, 1e-3f);
  EXPECT_EQ(b.vertices()[0].color, (Vec4{1, 0.5f, 0, 1}));
}

TEST(Text, AnUnoutlinedLabelsEdgesFadeInItsOwnColour) {
  UiFixture f;
  Text& t = Label(f, "a", {200, 200});
  t.color = {0.2f, 0.6f, 1, 1};
  Batch2D b;
  f.ui().Draw(b);
  ASSERT_FALSE(b.vertices().empty());
  // The colour the edge fades towards: the label's own red, green and blue with zero alpha. Black
  // here would darken the rim of light text.
  const Vec4& aux = b.vertices()[0].aux;
  EXPECT_EQ(Vec3(aux), (Vec3{0.2f, 0.6f, 1})) << "not through black";
  EXPECT_EQ(aux.w, 0);
}
