#pragma once
// The 2D layer drawn over the 3D scene: coloured and textured quads and runs of text in window
// pixels (origin bottom-left, y up, like Input). Whoever draws on screen (the interface, the
// debug overlay) adds to it during the render system's overlay callbacks; it is drawn in the
// order things were added, merging neighbours that share a texture into one draw call.

#include <string_view>
#include <vector>

#include "engine/render/Font.h"
#include "engine/render/FramePlan.h"

namespace engine {

class Batch2D {
 public:
  void Rect(Vec2 min, Vec2 max, const Color& color);
  /// A textured quad; `texture` null draws plain colour.
  void Image(Vec2 min, Vec2 max, const Texture* texture, Vec2 uvMin, Vec2 uvMax, const Color& tint);
  /// A quad with any four corners (rotated images), counter-clockwise from bottom-left.
  void Quad(const Vec2 corners[4], const Texture* texture, const Vec2 uvs[4], const Color& tint);
  /// Text with its first baseline starting at `origin` (aligned about it); returns its size.
  Vec2 Text(Font& font, std::string_view text, Vec2 origin, float pixelSize, const Color& color,
            TextAlignment align = TextAlignment::Left, const Color& outline = {0, 0, 0, 0}, float outlineWidth = 0.0f);

  /// Glyphs already laid out (Font::Layout), each corner mapped to pixels as
  /// origin + x * axisX + y * axisY, so text can scale and turn with what carries it.
  void Glyphs(const Font& font, const GlyphQuad* quads, size_t count, Vec2 origin, Vec2 axisX, Vec2 axisY,
              const Color& color, const Color& outline = {0, 0, 0, 0}, float outlineWidth = 0.0f);

  /// Everything added until the matching PopClip is cut to the rectangle (scroll views, masks);
  /// nested clips intersect.
  void PushClip(Vec2 min, Vec2 max);
  void PopClip();

  void Clear();
  const std::vector<SpriteVertex>& vertices() const { return vertices_; }
  const std::vector<SpriteBatch>& batches() const { return batches_; }

 private:
  void Begin(const Texture* texture, SpriteKind kind, RenderMode blend);
  void Push(Vec2 p, Vec2 uv, const Vec4& color, const Vec4& aux);

  std::vector<SpriteVertex> vertices_;
  std::vector<SpriteBatch> batches_;
  std::vector<Vec4> clips_;  ///< the clip stack, each already cut to the one below
  TextLayout scratch_;  ///< reused between Text calls: no allocation per frame once warm
};

}  // namespace engine
