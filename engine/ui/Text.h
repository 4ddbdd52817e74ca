#pragma once
// Text: a label over its rectangle, in any font at any size (one distance-field atlas per font).
// Lines wrap at the rectangle's width (or run on), lines that do not fit its height are dropped
// (or run on), and best fit shrinks the size until the text fits. Aligned by one of nine
// anchors. An outline, and a Shadow component on the object, keep it readable over the game.
// The layout is made again only when the text, the font, a setting or the rectangle change.

#include <string>
#include <vector>

#include "engine/assets/AssetStore.h"
#include "engine/render/Font.h"
#include "engine/render/TextMesh.h"
#include "engine/ui/Graphic.h"

namespace engine {

HW_ENUM(HorizontalWrapMode, Wrap, Overflow)
HW_ENUM(VerticalWrapMode, Truncate, Overflow)

class Text final : public Graphic {
  HW_COMPONENT(Text, Graphic)
 public:
  static void DeclareFields(Fields<Text>& f);
  Text();

  std::string text;
  AssetRef<Font> font;                        ///< none: DejaVu Sans
  float fontSize = 40.0f;                     ///< canvas units (an em)
  TextAnchor alignment = TextAnchor::MiddleCenter;
  HorizontalWrapMode horizontalOverflow = HorizontalWrapMode::Wrap;
  VerticalWrapMode verticalOverflow = VerticalWrapMode::Overflow;
  float lineSpacing = 1.0f;                   ///< multiplies the font's line height
  Color outlineColor{0, 0, 0, 1};
  float outlineWidth = 0.0f;                  ///< 0..0.4 of the glyph field; 0: none
  bool resizeTextForBestFit = false;
  int resizeTextMinSize = 10;
  int resizeTextMaxSize = 40;

  struct Laid {
    std::vector<GlyphQuad> quads;  ///< in its own units, relative to its pivot
    std::vector<std::string> lines;
    Vec2 size{0, 0};               ///< width of the widest line, height of all lines
    float fontSize = 0;            ///< the size used (best fit may shrink it)
  };
  /// The current layout for its current rectangle.
  const Laid& layout();
  /// The layout for `rect` (its own units, relative to its pivot).
  const Laid& LayoutFor(const UiRect& rect);
  Font* resolvedFont();

 protected:
  void Populate(UiDrawContext& ctx, const Affine2& toPixels, const UiRect& rect, const Color& color) override;
  void PopulateShadow(UiDrawContext& ctx, const Affine2& toPixels, const UiRect& rect, const Shadow& shadow,
                      float alpha) override;

 private:
  void Relayout(Font& f, const UiRect& rect);
  /// Breaks the text into lines at `size`; false when it does not fit the rectangle.
  bool BreakLines(Font& f, float size, const UiRect& rect, std::vector<std::string>& lines);
  float Width(Font& f, std::string_view s, float size);

  Laid laid_;
  TextLayout scratch_;
  // What the layout was made from.
  std::string laidText_;
  const Font* laidFont_ = nullptr;
  UiRect laidRect_;
  float laidSize_ = -1, laidSpacing_ = 0;
  TextAnchor laidAlignment_ = TextAnchor::MiddleCenter;
  HorizontalWrapMode laidHorizontal_ = HorizontalWrapMode::Wrap;
  VerticalWrapMode laidVertical_ = VerticalWrapMode::Overflow;
  bool laidBestFit_ = false;
  int laidMin_ = 0, laidMax_ = 0;
  bool defaultFontTried_ = false;
};

}  // namespace engine
