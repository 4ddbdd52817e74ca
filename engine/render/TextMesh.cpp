#include "engine/render/TextMesh.h"

#include "engine/render/RenderSystem.h"

namespace engine {

HW_REGISTER_COMPONENT(TextMesh);

void TextMesh::DeclareFields(Fields<TextMesh>& f) {
  f.Add("text", &TextMesh::text);
  f.Add("font", &TextMesh::font);
  f.Add("fontSize", &TextMesh::fontSize);
  f.Add("color", &TextMesh::color);
  f.Add("outlineColor", &TextMesh::outlineColor);
  f.Add("outlineWidth", &TextMesh::outlineWidth);
  f.Add("anchor", &TextMesh::anchor);
  f.Add("alignment", &TextMesh::alignment);
  f.Add("billboard", &TextMesh::billboard);
}

void TextMesh::OnEnable() { RenderSystem::Of(scene()).Add(*this); }
void TextMesh::OnDisable() {
  if (RenderSystem* rs = scene().FindSystem<RenderSystem>()) rs->Remove(*this);
}

Font* TextMesh::resolvedFont() {
  if (font) return font.get();
  if (!defaultFontTried_) {
    defaultFontTried_ = true;
    font = LoadAsset<Font>("DejaVuSans-Bold");
  }
  return font.get();
}

const TextLayout& TextMesh::layout() {
  Font* f = resolvedFont();
  if (!f) {
    layout_ = {};
    return layout_;
  }
  if (f == laidFont_ && fontSize == laidSize_ && anchor == laidAnchor_ && alignment == laidAlignment_ && text == laidText_)
    return layout_;
  // Lay out at the atlas size, then scale to world units: the line height becomes fontSize.
  f->Layout(text, Font::kAtlasPixelSize, alignment, layout_);
  const float k = fontSize / f->LineHeight(Font::kAtlasPixelSize);
  const int a = static_cast<int>(anchor);
  const int row = a / 3, column = a % 3;
  // Alignment already placed each line about x = 0 (left, centre or right); the anchor puts
  // the block's matching edge on the object.
  const float blockLeft = alignment == TextAlignment::Left ? 0.0f : alignment == TextAlignment::Center ? -layout_.size.x / 2 : -layout_.size.x;
  const float wantLeft = column == 0 ? 0.0f : column == 1 ? -layout_.size.x / 2 : -layout_.size.x;
  const float dx = wantLeft - blockLeft;
  const float top = layout_.ascent;  // the block's top, above the first baseline
  const float blockHeight = layout_.size.y;
  const float wantTop = row == 0 ? 0.0f : row == 1 ? blockHeight / 2 : blockHeight;
  const float dy = wantTop - top;
  for (GlyphQuad& q : layout_.quads) {
    q.min = (q.min + Vec2{dx, dy}) * k;
    q.max = (q.max + Vec2{dx, dy}) * k;
  }
  layout_.size *= k;
  layout_.ascent *= k;
  laidText_ = text;
  laidSize_ = fontSize;
  laidFont_ = f;
  laidAnchor_ = anchor;
  laidAlignment_ = alignment;
  return layout_;
}

}  // namespace engine
