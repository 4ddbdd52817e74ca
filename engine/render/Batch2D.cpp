/*
 * Turns rectangles, images and text into one growing list of triangle vertices, split into batches
 * that each cover a contiguous run of it. Every drawing call first goes through Begin, which
 * continues the last batch or opens a new one, and then through Push, which adds a vertex and
 * counts it there. The clip stack is read in Begin, so a clip affects only what is added after it.
 */
#include "engine/render/Batch2D.h"

#include <algorithm>

namespace engine {
namespace {
// The shader blends a glyph's edge from the outline colour to the fill; without an outline the
// "outline" is the fill itself, or every edge would fade through black.
Vec4 TextAux(const Color& color, const Color& outline, float width) {
  if (outline.a > 0 && width > 0) return {outline.r, outline.g, outline.b, width};
  return {color.r, color.g, color.b, 0.0f};
}
}  // namespace

void Batch2D::Clear() {
  // The clip stack is emptied too, so a PushClip left without its PopClip cannot cut what is added
  // afterwards.
  vertices_.clear();
  batches_.clear();
  clips_.clear();
}

void Batch2D::PushClip(Vec2 min, Vec2 max) {
  Vec4 c{min.x, min.y, max.x, max.y};
  if (!clips_.empty()) {
    const Vec4& outer = clips_.back();
    // Keeps the overlap with the enclosing clip: (50, 50)-(200, 80) inside (0, 0)-(100, 100)
    // becomes (50, 50)-(100, 80).
    c = {std::max(c.x, outer.x), std::max(c.y, outer.y), std::min(c.z, outer.z), std::min(c.w, outer.w)};
  }
  // Rectangles that do not meet would give a maximum below the minimum. Raising it leaves an empty
  // clip: x from 150 to 100 becomes 150 to 150.
  c.z = std::max(c.z, c.x);
  c.w = std::max(c.w, c.y);
  clips_.push_back(c);
}

void Batch2D::PopClip() {
  if (!clips_.empty()) clips_.pop_back();
}

void Batch2D::Begin(const Texture* texture, SpriteKind kind, RenderMode blend) {
  const bool clipped = !clips_.empty();
  const Vec4 clip = clipped ? clips_.back() : Vec4{0, 0, 0, 0};
  if (!batches_.empty()) {
    SpriteBatch& last = batches_.back();
    // Only the last batch is tried, since joining an earlier one would change the drawing order
    // and break its contiguous run. Unclipped batches carry an all-zero clip, so the comparison
    // holds for them as well.
    if (last.texture == texture && last.kind == kind && last.blend == blend && last.clipped == clipped && last.clip == clip) return;
  }
  SpriteBatch b;
  b.texture = texture;
  b.kind = kind;
  b.blend = blend;
  b.clipped = clipped;
  b.clip = clip;
  b.first = static_cast<uint32_t>(vertices_.size());
  batches_.push_back(b);
}

void Batch2D::Push(Vec2 p, Vec2 uv, const Vec4& color, const Vec4& aux) {
  vertices_.push_back({{p.x, p.y, 0}, uv, color, aux});
  // Needs a batch to count into, so Begin must have run first.
  ++batches_.back().count;
}

void Batch2D::Rect(Vec2 min, Vec2 max, const Color& color) { Image(min, max, nullptr, {0, 0}, {1, 1}, color); }

void Batch2D::Image(Vec2 min, Vec2 max, const Texture* texture, Vec2 uvMin, Vec2 uvMax, const Color& tint) {
  const Vec2 corners[4] = {min, {max.x, min.y}, max, {min.x, max.y}};
  const Vec2 uvs[4] = {uvMin, {uvMax.x, uvMin.y}, uvMax, {uvMin.x, uvMax.y}};
  Quad(corners, texture, uvs, tint);
}

void Batch2D::Quad(const Vec2 corners[4], const Texture* texture, const Vec2 uvs[4], const Color& tint) {
  Begin(texture, SpriteKind::Plain, RenderMode::Transparent);
  const Vec4 c = tint.ToVec4();
  // Two triangles sharing the diagonal from corner 0 to corner 2; there is no index list, so those
  // two corners are stored twice.
  const int order[6] = {0, 1, 2, 0, 2, 3};
  for (int i : order) Push(corners[i], uvs[i], c, {0, 0, 0, 0});
}

Vec2 Batch2D::Text(Font& font, std::string_view text, Vec2 origin, float pixelSize, const Color& color, TextAlignment align,
                   const Color& outline, float outlineWidth) {
  // Layout comes first because it can add new glyphs to the atlas; it overwrites the scratch
  // layout, whose quads are relative to `origin`.
  font.Layout(text, pixelSize, align, scratch_);
  Begin(&font.atlas(), SpriteKind::DistanceField, RenderMode::Transparent);
  const Vec4 c = color.ToVec4();
  const Vec4 aux = TextAux(color, outline, outlineWidth);
  for (const GlyphQuad& q : scratch_.quads) {
    const Vec2 p[4] = {origin + q.min, origin + Vec2{q.max.x, q.min.y}, origin + q.max, origin + Vec2{q.min.x, q.max.y}};
    const Vec2 uv[4] = {q.uvMin, {q.uvMax.x, q.uvMin.y}, q.uvMax, {q.uvMin.x, q.uvMax.y}};
    const int order[6] = {0, 1, 2, 0, 2, 3};
    for (int i : order) Push(p[i], uv[i], c, aux);
  }
  return scratch_.size;
}

void Batch2D::Glyphs(const Font& font, const GlyphQuad* quads, size_t count, Vec2 origin, Vec2 axisX, Vec2 axisY,
                     const Color& color, const Color& outline, float outlineWidth) {
  if (count == 0) return;
  Begin(&font.atlas(), SpriteKind::DistanceField, RenderMode::Transparent);
  const Vec4 c = color.ToVec4();
  const Vec4 aux = TextAux(color, outline, outlineWidth);
  // With axisX (0, 1) and axisY (-1, 0) the text turns a quarter counter-clockwise: the point (3,
  // 1) lands at origin + (-1, 3). The outline width is passed on unchanged, whatever the axes
  // scale by.
  auto map = [&](Vec2 p) { return origin + p.x * axisX + p.y * axisY; };
  for (size_t g = 0; g < count; ++g) {
    const GlyphQuad& q = quads[g];
    const Vec2 p[4] = {map(q.min), map({q.max.x, q.min.y}), map(q.max), map({q.min.x, q.max.y})};
    const Vec2 uv[4] = {q.uvMin, {q.uvMax.x, q.uvMin.y}, q.uvMax, {q.uvMin.x, q.uvMax.y}};
    const int order[6] = {0, 1, 2, 0, 2, 3};
    for (int i : order) Push(p[i], uv[i], c, aux);
  }
}

}  // namespace engine
