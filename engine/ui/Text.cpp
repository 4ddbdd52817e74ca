/*
 * Breaks a string into lines, places its glyphs in the element's rectangle and draws them, with an
 * optional shadow pass. Populate, PopulateShadow and layout all go through LayoutFor, which reruns
 * Relayout only when an input has changed. Relayout picks the font size, has BreakLines split the
 * text, then shifts each line's glyph quads into place. Measuring and placing share scratch_, so
 * its contents last only until the next Width or Layout call.
 */
#include "engine/ui/Text.h"

#include <algorithm>

#include "engine/render/Batch2D.h"
#include "engine/render/RenderAssets.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Shadow.h"

namespace engine {

HW_REGISTER_COMPONENT(Text);

void Text::DeclareFields(Fields<Text>& f) {
  f.Add("text", &Text::text);
  f.Add("font", &Text::font);
  f.Add("fontSize", &Text::fontSize);
  f.Add("alignment", &Text::alignment);
  f.Add("horizontalOverflow", &Text::horizontalOverflow);
  f.Add("verticalOverflow", &Text::verticalOverflow);
  f.Add("lineSpacing", &Text::lineSpacing);
  f.Add("outlineColor", &Text::outlineColor);
  f.Add("outlineWidth", &Text::outlineWidth);
  f.Add("resizeTextForBestFit", &Text::resizeTextForBestFit);
  f.Add("resizeTextMinSize", &Text::resizeTextMinSize);
  f.Add("resizeTextMaxSize", &Text::resizeTextMaxSize);
}

Text::Text() {
  // Labels sit on buttons and panels: they let presses through to what carries them unless a
  // designer makes one a target.
  raycastTarget = false;
}

Font* Text::resolvedFont() {
  if (font) return font.get();
  // The default font is looked for once per component, so a failed load is not repeated on each
  // draw. A successful one is stored in the font field itself.
  if (!defaultFontTried_) {
    defaultFontTried_ = true;
    font = LoadAsset<Font>("DejaVuSans");
  }
  return font.get();
}

float Text::Width(Font& f, std::string_view s, float size) {
  f.Layout(s, size, TextAlignment::Left, scratch_);
  return scratch_.size.x;
}

// The result tells whether the text fits in both directions without cutting a word, which the
// best-fit search relies on; lines is filled either way.
bool Text::BreakLines(Font& f, float size, const UiRect& rect, std::vector<std::string>& lines) {
  lines.clear();
  bool fits = true;
  const float width = rect.size.x;
  std::string_view all = text;
  // The test is <= so that empty text still gives one empty line and a final newline opens
  // another: "a\n" becomes "a" and "".
  for (size_t start = 0; start <= all.size();) {
    size_t end = all.find('\n', start);
    if (end == std::string_view::npos) end = all.size();
    const std::string_view paragraph = all.substr(start, end - start);
    start = end + 1;
    if (horizontalOverflow == HorizontalWrapMode::Overflow) {
      lines.emplace_back(paragraph);
      // Such a line is kept whole, but being too wide still counts as not fitting, so best fit
      // shrinks it. The 0.01 absorbs rounding in the measured width.
      fits &= Width(f, paragraph, size) <= width + 0.01f;
      if (end == all.size()) break;
      continue;
    }
    std::string line;
    // A word wider than the whole line is cut where it must be.
    auto placeLongWord = [&](std::string_view word) {
      // Cutting a word counts as not fitting, so best fit prefers a smaller size that keeps words
      // whole.
      fits = false;
      std::string piece;
      for (size_t i = 0; i < word.size();) {
        const size_t at = i;
        // Moves i past a whole code point, so a multi-byte character is never split between lines.
        NextCodepoint(word, i);
        const std::string_view ch = word.substr(at, i - at);
        // The test for an empty piece lets one character through however narrow the box, which
        // avoids pushing empty lines.
        if (!piece.empty() && Width(f, piece + std::string(ch), size) > width) {
          lines.push_back(piece);
          piece.clear();
        }
        piece += ch;
      }
      // The last piece stays open, so the next word may join it.
      line = piece;
    };
    for (size_t w = 0; w <= paragraph.size();) {
      size_t space = paragraph.find(' ', w);
      if (space == std::string_view::npos) space = paragraph.size();
      const std::string_view word = paragraph.substr(w, space - w);
      w = space + 1;
      // Empty words come from repeated, leading or trailing spaces; skipping them means wrapped
      // text shows "a  b" as "a b".
      if (!word.empty()) {
        const std::string candidate = line.empty() ? std::string(word) : line + " " + std::string(word);
        if (Width(f, candidate, size) <= width + 0.01f) {
          line = candidate;
        } else {
          if (!line.empty()) lines.push_back(line);
          line.clear();
          if (Width(f, word, size) <= width + 0.01f) line = std::string(word);
          else placeLongWord(word);
        }
      }
      if (space == paragraph.size()) break;
    }
    lines.push_back(line);
    if (end == all.size()) break;
  }
  const float lineHeight = f.LineHeight(size) * lineSpacing;
  // A box 100 high with lines of 30 has room for 3, and a box of 20 still for 1. A line height of
  // zero or less sets no limit.
  const size_t room = lineHeight > 0 ? static_cast<size_t>(std::max(1.0f, std::floor((rect.size.y + 0.01f) / lineHeight))) : lines.size();
  if (lines.size() > room) {
    fits = false;
    // The first line always shows: a label a little too small for its text still says something.
    if (verticalOverflow == VerticalWrapMode::Truncate) lines.resize(room);
  }
  return fits;
}

void Text::Relayout(Font& f, const UiRect& rect) {
  float size = std::max(0.0f, fontSize);
  if (resizeTextForBestFit) {
    // The largest whole size from min to max that fits; the smallest when none does.
    int lo = std::max(1, resizeTextMinSize), hi = std::max(lo, resizeTextMaxSize);
    int best = lo;
    // A binary search, which assumes that a size fits if a larger one does. From 10 to 40 it tries
    // 25 first, then 33 if that fits or 17 if not.
    while (lo <= hi) {
      const int mid = (lo + hi) / 2;
      if (BreakLines(f, float(mid), rect, laid_.lines)) {
        best = mid;
        lo = mid + 1;
      } else {
        hi = mid - 1;
      }
    }
    size = float(best);
  }
  // Needed after the search as well, because laid_.lines then holds the last size tried, which may
  // not be the best one.
  BreakLines(f, size, rect, laid_.lines);
  laid_.fontSize = size;
  laid_.quads.clear();
  const float lineHeight = f.LineHeight(size) * lineSpacing;
  const float blockHeight = lineHeight * laid_.lines.size();
  const int a = static_cast<int>(alignment);
  // Relies on the enum running in rows of three, top to bottom and left to right: value 5 gives
  // row 1, column 2, which is middle right.
  const int row = a / 3, column = a % 3;
  // Y grows upward, so this is the block's upper edge, and each later line is placed by
  // subtracting.
  const float top = row == 0 ? rect.max().y : row == 1 ? rect.center().y + blockHeight * 0.5f : rect.min.y + blockHeight;
  // Extra spacing is shared above and below each line, so spaced lines stay centred.
  const float firstBaseline = top - f.Ascent(size) - (lineHeight - f.LineHeight(size)) * 0.5f;
  float widest = 0;
  for (size_t i = 0; i < laid_.lines.size(); ++i) {
    f.Layout(laid_.lines[i], size, TextAlignment::Left, scratch_);
    const float w = scratch_.size.x;
    widest = std::max(widest, w);
    const float x = column == 0 ? rect.min.x : column == 1 ? rect.center().x - w * 0.5f : rect.max().x - w;
    const Vec2 shift{x, firstBaseline - lineHeight * float(i)};
    for (GlyphQuad q : scratch_.quads) {
      q.min += shift;
      q.max += shift;
      laid_.quads.push_back(q);
    }
  }
  laid_.size = {widest, blockHeight};
}

const Text::Laid& Text::layout() {
  const RectTransform* rt = rectTransform();
  // Without a RectTransform the text is laid out in a default UiRect.
  return LayoutFor(rt ? rt->rect() : UiRect{});
}

const Text::Laid& Text::LayoutFor(const UiRect& rect) {
  Font* f = resolvedFont();
  if (!f) {
    laid_ = {};
    return laid_;
  }
  // A new field that affects layout has to join both this comparison and the copies below, or
  // changing it would leave old glyphs in place. Colours and outline width are left out because
  // they are applied when drawing.
  if (f != laidFont_ || rect != laidRect_ || fontSize != laidSize_ || lineSpacing != laidSpacing_ || alignment != laidAlignment_ ||
      horizontalOverflow != laidHorizontal_ || verticalOverflow != laidVertical_ || resizeTextForBestFit != laidBestFit_ ||
      resizeTextMinSize != laidMin_ || resizeTextMaxSize != laidMax_ || text != laidText_) {
    Relayout(*f, rect);
    laidFont_ = f;
    laidRect_ = rect;
    laidSize_ = fontSize;
    laidSpacing_ = lineSpacing;
    laidAlignment_ = alignment;
    laidHorizontal_ = horizontalOverflow;
    laidVertical_ = verticalOverflow;
    laidBestFit_ = resizeTextForBestFit;
    laidMin_ = resizeTextMinSize;
    laidMax_ = resizeTextMaxSize;
    laidText_ = text;
  }
  return laid_;
}

void Text::Populate(UiDrawContext& ctx, const Affine2& toPixels, const UiRect& rect, const Color& c) {
  const Laid& l = LayoutFor(rect);
  // Quads exist only when LayoutFor found a font, so past this test resolvedFont can be
  // dereferenced.
  if (l.quads.empty()) return;
  ctx.batch.Glyphs(*resolvedFont(), l.quads.data(), l.quads.size(), toPixels.origin, toPixels.axisX, toPixels.axisY, c,
                   outlineWidth > 0 ? outlineColor : Color{0, 0, 0, 0}, outlineWidth);
}

// Reuses the glyphs laid out for the text itself. Neither effectDistance nor softness is read
// here, so an offset has to arrive in toPixels.
void Text::PopulateShadow(UiDrawContext& ctx, const Affine2& toPixels, const UiRect& rect, const Shadow& shadow, float alpha) {
  const Laid& l = LayoutFor(rect);
  if (l.quads.empty()) return;
  Color c = shadow.effectColor;
  c.a *= alpha;
  // The shadow takes the outline's width too, so an outlined title casts its whole shape.
  ctx.batch.Glyphs(*resolvedFont(), l.quads.data(), l.quads.size(), toPixels.origin, toPixels.axisX, toPixels.axisY, c,
                   outlineWidth > 0 ? shadow.effectColor : Color{0, 0, 0, 0}, outlineWidth);
}

}  // namespace engine
