#include <gtest/gtest.h>

#include "engine/core/Log.h"
#include "engine/render/Font.h"

using namespace engine;

namespace {
std::shared_ptr<Font> OpenBuiltin(const FontRaster& raster) {
  std::string error;
  std::shared_ptr<Font> font = Font::Open(Font::BuiltinFile("DejaVuSans"), error, raster);
  EXPECT_TRUE(font) << error;
  return font;
}

bool Overlap(const GlyphQuad& a, const GlyphQuad& b) {
  return a.uvMin.x < b.uvMax.x && b.uvMin.x < a.uvMax.x && a.uvMin.y < b.uvMax.y && b.uvMin.y < a.uvMax.y;
}
}  // namespace

// The atlas bounds what a font can draw, whatever the font claims: a glyph larger than the whole
// atlas and glyphs past a full one are left out with a warning, and what is drawn stays apart.
TEST(Font, GlyphsTheAtlasCannotHoldAreLeftOutAndTheRestPackApart) {
  {
    std::shared_ptr<Font> font = OpenBuiltin({96, 100});
    ASSERT_TRUE(font);
    LogCapture log;
    TextLayout layout;
    font->Layout("W.W", 96, TextAlignment::Left, layout);
    ASSERT_EQ(layout.quads.size(), 1u) << "only the full stop fits";
    EXPECT_GT(layout.size.x, 150) << "the glyph left out still advances the pen";
    EXPECT_EQ(log.Count("larger than the font atlas", LogLevel::Warning), 1) << "said once per character";
  }
  std::shared_ptr<Font> font = OpenBuiltin({12, 64});
  ASSERT_TRUE(font);
  LogCapture log;
  TextLayout layout;
  font->Layout("ABCDEFGHIJ", 12, TextAlignment::Left, layout);
  ASSERT_GE(layout.quads.size(), 2u);
  EXPECT_LT(layout.quads.size(), 10u);
  for (size_t i = 0; i < layout.quads.size(); ++i) {
    const GlyphQuad& q = layout.quads[i];
    EXPECT_TRUE(q.uvMin.x >= 0 && q.uvMin.y >= 0 && q.uvMax.x <= 1 && q.uvMax.y <= 1) << i;
    for (size_t j = 0; j < i; ++j) EXPECT_FALSE(Overlap(q, layout.quads[j])) << i << " and " << j;
  }
  font->Layout("KLMNOP", 12, TextAlignment::Left, layout);
  EXPECT_EQ(log.Count("is full", LogLevel::Warning), 1);

  std::string error;
  EXPECT_FALSE(Font::Open(Font::BuiltinFile("DejaVuSans"), error, {0, 1024}));
  EXPECT_NE(error.find("DejaVuSans.ttf"), std::string::npos) << error;
}
