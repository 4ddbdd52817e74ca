// What images draw: fills, slices and sprites.

#include <gtest/gtest.h>

#include "UiTestSupport.h"
#include "engine/render/RenderAssets.h"
#include "engine/ui/RawImage.h"
#include "engine/ui/RectMask2D.h"
#include "engine/ui/Sprite.h"

using namespace engine;

namespace {
// Half the length of the cross product of two edges. The absolute value makes winding irrelevant,
// and a triangle with two equal corners counts as zero.
float TriangleArea(Vec2 a, Vec2 b, Vec2 c) { return std::fabs((b.x - a.x) * (c.y - a.y) - (c.x - a.x) * (b.y - a.y)) * 0.5f; }

struct Coverage {
  float area = 0;
  Vec2 centroid{0, 0};
};
// Splits each quad along its 0-2 diagonal and adds up the two triangles. Quads that overlap are
// counted twice, so comparing the area with the expected share shows double drawing as well as
// gaps.
Coverage Cover(const std::vector<UiQuad>& quads) {
  Coverage c;
  for (const UiQuad& q : quads) {
    for (const auto& t : {std::array<int, 3>{0, 1, 2}, std::array<int, 3>{0, 2, 3}}) {
      const float a = TriangleArea(q.p[t[0]], q.p[t[1]], q.p[t[2]]);
      c.area += a;
      // A triangle's centre is the mean of its corners. Weighting it by area lets large and small
      // pieces combine into the centre of the whole shape.
      c.centroid += a * (q.p[t[0]] + q.p[t[1]] + q.p[t[2]]) / 3.0f;
    }
  }
  // With nothing drawn the centroid stays at zero instead of becoming 0/0.
  if (c.area > 0) c.centroid /= c.area;
  return c;
}
}  // namespace

TEST(ImageGeometry, FillsCoverTheirShareFromTheirOrigin) {
  const UiRect r{{0, 0}, {200, 100}};
  // share is the part of the rectangle that should be covered. At 0.8 a radial fill sweeps 288
  // degrees: three whole quarters and 18 degrees more. That last triangle is tan(18) / 2 of a
  // quarter, so tan(18) / 8 of the whole, about 0.041.
  struct Case {
    FillSettings fill;
    float share;
    Vec2 centroid;
  } cases[] = {
      {{FillMethod::Horizontal, 0, 0.25f, true}, 0.25f, {25, 50}},
      {{FillMethod::Horizontal, 1, 0.25f, true}, 0.25f, {175, 50}},
      {{FillMethod::Vertical, 1, 0.5f, true}, 0.5f, {100, 75}},
      // A pie from the top, a quarter clockwise: the upper-right quarter of the rectangle.
      {{FillMethod::Radial360, 2, 0.25f, true}, 0.25f, {150, 75}},
      {{FillMethod::Radial360, 2, 0.25f, false}, 0.25f, {50, 75}},
      {{FillMethod::Radial360, 0, 0.5f, true}, 0.5f, {50, 50}},  // from the bottom, clockwise: the left half
      // The edge sweeps like a clock hand: by angle, so past three quarters it is 18 degrees into
      // the last quarter's first half, a thin triangle.
      {{FillMethod::Radial360, 1, 0.8f, true}, 0.75f + std::tan(18 * Mathf::Deg2Rad) / 8, {-1, -1}},
      {{FillMethod::Radial360, 0, 1.0f, true}, 1.0f, {100, 50}},
      {{FillMethod::Horizontal, 0, 0.0f, true}, 0.0f, {-1, -1}},
      {{FillMethod::Radial360, 3, -0.5f, true}, 0.0f, {-1, -1}},
  };
  for (const Case& c : cases) {
    std::vector<UiQuad> quads;
    uigeo::Filled(r, {0, 0}, {1, 1}, c.fill, quads);
    const Coverage cover = Cover(quads);
    const std::string what = EnumName(c.fill.method) + " from " + std::to_string(c.fill.origin) + " at " + std::to_string(c.fill.amount);
    EXPECT_NEAR(cover.area, c.share * 200 * 100, 0.5f) << what;
    // A negative expected centre means that only the area is checked.
    if (c.centroid.x >= 0) {
      EXPECT_NEAR(cover.centroid.x, c.centroid.x, 0.1f) << what;
      EXPECT_NEAR(cover.centroid.y, c.centroid.y, 0.1f) << what;
    }
    for (const UiQuad& q : quads)
      for (int i = 0; i < 4; ++i) {
        EXPECT_TRUE(r.Contains(q.p[i])) << what;
        // Texture coordinates run from 0 to 1 across the 200 units, so a fill cuts the picture off
        // rather than squeezing it into the filled part.
        EXPECT_NEAR(q.uv[i].x, q.p[i].x / 200, 1e-5f) << "the texture follows the rectangle: " << what;
      }
  }
}

TEST(ImageGeometry, SlicedSpritesKeepTheirBorderAndShareItWhenTooSmall) {
  std::vector<UiQuad> quads;
  // Borders of 20 leave columns of 20, 260 and 20 and rows of 20, 60 and 20. The nine quads start
  // at the lower left, so 4 is the middle and 8 the upper-right corner, which begins at (280, 80).
  uigeo::Sliced({{0, 0}, {300, 100}}, {0, 0}, {1, 1}, {20, 20, 20, 20}, {0.25f, 0.25f, 0.25f, 0.25f}, quads);
  ASSERT_EQ(quads.size(), 9u);
  EXPECT_EQ(quads[0].p[2], (Vec2{20, 20})) << "the lower-left corner stays 20 x 20";
  EXPECT_EQ(quads[8].p[0], (Vec2{280, 80}));
  EXPECT_EQ(quads[4].uv[0], (Vec2{0.25f, 0.25f})) << "the middle stretches the middle of the texture";
  quads.clear();
  // Two borders of 20 need 40 but only 30 is there, so each gets 15 and the middle column
  // vanishes: two columns of three rows.
  uigeo::Sliced({{0, 0}, {30, 100}}, {0, 0}, {1, 1}, {20, 20, 20, 20}, {0.25f, 0.25f, 0.25f, 0.25f}, quads);
  EXPECT_EQ(quads.size(), 6u) << "no room for a middle column";
  EXPECT_FLOAT_EQ(quads[0].p[2].x, 15) << "the borders share the width";
}

TEST(Image, ARoundedBarFilledSidewaysKeepsItsRoundEnds) {
  UiFixture f;
  Image& bar = f.ImageBox("Bar", {0, 0}, {400, 40});
  bar.sprite = LoadAsset<Sprite>("circle");
  ASSERT_TRUE(bar.sprite);
  bar.imageType = ImageType::Filled;
  bar.pixelsPerUnitMultiplier = 64.0f / 20;  // ends 20 units round: half the bar's height
  bar.fillAmount = 0.5f;
  std::vector<UiQuad> quads;
  bar.BuildQuads(bar.rectTransform()->rect(), quads);
  ASSERT_EQ(quads.size(), 6u) << "drawn sliced (the circle's centre has no room, so three columns of two)";
  float right = -1e9f;
  for (const UiQuad& q : quads)
    for (const Vec2& p : q.p) right = std::max(right, p.x);
  EXPECT_NEAR(right, 0, 1e-3f) << "half of 400, from the left edge at -200";
  // Corners 0 and 1 of the last quad span its width. A full 20 here shows that the bar is
  // shortened to 200 first and sliced afterwards; cutting the finished shape would leave a flat
  // end.
  EXPECT_NEAR(quads.back().p[1].x - quads.back().p[0].x, 20, 1e-3f) << "the right end is a whole round cap";
  bar.fillAmount = 0;
  quads.clear();
  bar.BuildQuads(bar.rectTransform()->rect(), quads);
  EXPECT_TRUE(quads.empty());
}

TEST(Sprite, BuiltInsFilesAndBadFilesLoadAsExpected) {
  for (const char* name : {"white", "circle", "rounded-rect", "soft-shadow", "ring"}) {
    AssetRef<Sprite> s = LoadAsset<Sprite>(name);
    ASSERT_TRUE(s) << name;
    EXPECT_GT(s->size.x, 0) << name;
  }
  EXPECT_TRUE(LoadAsset<Sprite>("circle")->hasBorder()) << "a disc sliced at its radius makes pills";
  std::string error;
  // A misspelt name must fail to load, and the error must list the names that exist.
  EXPECT_FALSE(AssetStore::Load(Sprite::kAssetKind, "sqaure", error));
  EXPECT_NE(error.find("known: white, circle"), std::string::npos) << error;
}

TEST(RawImage, ShowsItsTexturePartAndAMaskCutsWhatLiesOutside) {
  UiFixture f;
  RectTransform& window = f.Box("Window", {0, 0}, {200, 200});
  window.gameObject().AddComponent<RectMask2D>();
  // The picture spans 50 to 250 across and the window -100 to 100, so only the strip from 50 to
  // 100 shows.
  auto& picture = f.Box("Picture", {150, 0}, {200, 200}, &window.transform()).gameObject().AddComponent<RawImage>();
  auto texture = std::make_shared<Texture>(8, 8);
  picture.SetTexture(texture);
  picture.uvRect = {0.5f, 0, 0.5f, 1};
  Batch2D b;
  f.ui().Draw(b);
  ASSERT_EQ(b.batches().size(), 1u);
  EXPECT_EQ(b.batches()[0].texture, texture.get());
  EXPECT_TRUE(b.batches()[0].clipped);
  // The clip holds the lower-left and then the upper-right corner. The canvas centre is at pixel
  // (540, 960), and the window reaches 100 to each side of it.
  EXPECT_EQ(b.batches()[0].clip, (Vec4{440, 860, 640, 1060})) << "the window's rectangle, in pixels";
  EXPECT_FLOAT_EQ(b.vertices()[0].uv.x, 0.5f) << "the right half of the texture";
  // Presses only reach it inside the window.
  EXPECT_EQ(f.ui().Raycast(f.At({90, 0})), &picture);
  // 200 is inside the picture but outside the window, so the mask has to stop the press as well as
  // the drawing.
  EXPECT_EQ(f.ui().Raycast(f.At({200, 0})), nullptr);
}
