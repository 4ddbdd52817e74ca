#include <gtest/gtest.h>

#include "UiTestSupport.h"

using namespace engine;

namespace {
void ExpectRect(const UiRect& r, Vec2 min, Vec2 size, const char* what) {
  EXPECT_NEAR(r.min.x, min.x, 0.01f) << what;
  EXPECT_NEAR(r.min.y, min.y, 0.01f) << what;
  EXPECT_NEAR(r.size.x, size.x, 0.01f) << what;
  EXPECT_NEAR(r.size.y, size.y, 0.01f) << what;
}
}  // namespace

TEST(Canvas, ScaleFollowsTheMatchSetting) {
  struct Case {
    Vec2 screen;
    ScreenMatchMode mode;
    float match;
    float scale;
  } cases[] = {
      {{1080, 1920}, ScreenMatchMode::MatchWidthOrHeight, 0, 1},
      {{540, 1170}, ScreenMatchMode::MatchWidthOrHeight, 0, 0.5f},        // a tall phone, by width
      {{540, 1170}, ScreenMatchMode::MatchWidthOrHeight, 1, 1170.0f / 1920},
      {{2160, 1920}, ScreenMatchMode::MatchWidthOrHeight, 0.5f, std::sqrt(2.0f)},  // halfway in log space
      {{1920, 1080}, ScreenMatchMode::Expand, 0, 1080.0f / 1920},         // the whole reference fits
      {{1920, 1080}, ScreenMatchMode::Shrink, 0, 1920.0f / 1080},
  };
  for (const Case& c : cases)
    EXPECT_NEAR(Canvas::ScaleFor(c.screen, {1080, 1920}, c.mode, c.match), c.scale, 1e-4f) << c.screen.x << "x" << c.screen.y;
}

TEST(RectTransform, AnchoredElementsKeepTheirPlaceAtTwoWindowSizes) {
  UiFixture f;
  // A badge in the top-right corner, a bar stretched along the bottom, a panel in the middle
  // and a button anchored to the panel's top edge.
  RectTransform& badge = f.Box("Badge", {-20, -30}, {200, 100});
  badge.anchorMin = badge.anchorMax = badge.pivot = {1, 1};
  RectTransform& bar = f.Box("Bar", {0, 40}, {-40, 150});
  bar.anchorMin = {0, 0};
  bar.anchorMax = {1, 0};
  bar.pivot = {0.5f, 0};
  RectTransform& panel = f.Box("Panel", {0, 100}, {800, 600});
  RectTransform& close = f.Box("Close", {0, -10}, {80, 80}, &panel.transform());
  close.anchorMin = close.anchorMax = {1, 1};
  close.pivot = {1, 1};

  struct Size {
    int w, h;
    float scale;  // by width: 1080 reference units across
  } sizes[] = {{1080, 1920, 1}, {540, 1170, 0.5f}};
  for (const Size& s : sizes) {
    f.Screen(s.w, s.h);
    f.Frames(1);
    const float k = s.scale;
    const Vec2 screen{float(s.w), float(s.h)};
    ExpectRect(badge.screenRect(), {screen.x - (20 + 200) * k, screen.y - (30 + 100) * k}, Vec2{200, 100} * k, "badge");
    ExpectRect(bar.screenRect(), {20 * k, 40 * k}, {screen.x - 40 * k, 150 * k}, "bar");
    const Vec2 panelMin = screen * 0.5f + Vec2{-400, 100 - 300} * k;
    ExpectRect(panel.screenRect(), panelMin, Vec2{800, 600} * k, "panel");
    ExpectRect(close.screenRect(), panelMin + Vec2{800 - 80, 600 - 10 - 80} * k, Vec2{80, 80} * k, "close");
    EXPECT_EQ(bar.anchoredPosition(), (Vec2{0, 40})) << "resizing keeps anchored positions";
  }
}

TEST(RectTransform, ATransformMovedByCodeIsAdoptedAsItsAnchoredPosition) {
  UiFixture f(540, 960);  // half the reference: half a pixel per canvas unit
  RectTransform& marker = f.Box("Marker", {0, 0}, {50, 50});
  marker.anchorMin = marker.anchorMax = {0, 0};
  f.Frames(1);
  // A follower puts it on a screen point, in pixels.
  marker.transform().SetPosition({100, 200, 0});
  EXPECT_EQ(marker.anchoredPosition(), (Vec2{200, 400})) << "canvas units from the lower-left anchor";
  f.Frames(2);
  EXPECT_NEAR(marker.transform().position().x, 100, 1e-3f) << "the layout left it where code put it";
  // The parent growing moves it with its anchor; the screen doubling keeps it in canvas units.
  f.Screen(1080, 1920);
  f.Frames(1);
  EXPECT_NEAR(marker.transform().position().x, 200, 1e-3f);
  EXPECT_NEAR(marker.transform().position().y, 400, 1e-3f);
  marker.SetAnchoredPosition({10, 20});
  EXPECT_NEAR(marker.transform().position().y, 20, 1e-3f) << "and setting the anchored position moves the Transform at once";
}

TEST(RectTransform, ScaleAndRotationOfTheTransformShapeTheElement) {
  UiFixture f;
  RectTransform& r = f.Box("Card", {0, 0}, {200, 100});
  r.transform().SetLocalScale({2, 2, 1});
  Vec2 c[4];
  r.GetWorldCorners(c);
  EXPECT_NEAR(c[2].x - c[0].x, 400, 1e-3f);
  r.transform().SetLocalScale({1, 1, 1});
  r.transform().SetLocalEulerAngles({0, 0, 90});
  const UiRect turned = r.screenRect();
  EXPECT_NEAR(turned.size.x, 100, 1e-3f) << "a quarter turn swaps width and height";
  EXPECT_NEAR(turned.size.y, 200, 1e-3f);
  EXPECT_TRUE(r.ContainsScreenPoint({540 + 40, 960 + 90}));
  EXPECT_FALSE(r.ContainsScreenPoint({540 + 90, 960 + 40}));
}
