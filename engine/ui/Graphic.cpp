/*
 * Draws any graphic in its own units and maps it to pixels. Render settles the colour and the
 * mapping, draws the shadow first so that it lies underneath, then leaves the shape to the derived
 * class's Populate. Quads gathered in the shared scratch list go to the 2D batch through Emit.
 */
#include "engine/ui/Graphic.h"

#include <algorithm>

#include "engine/render/Batch2D.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Shadow.h"
#include "engine/ui/Sprite.h"

namespace engine {

void Graphic::DeclareFields(Fields<Graphic>& f) {
  f.Add("color", &Graphic::color);
  f.Add("raycastTarget", &Graphic::raycastTarget);
}

void Graphic::Awake() {
  if (!GetComponent<RectTransform>()) gameObject().AddComponent<RectTransform>();
}

RectTransform* Graphic::rectTransform() const { return GetComponent<RectTransform>(); }

Color Graphic::DrawColor(float groupAlpha) const {
  return {color.r * stateTint.r, color.g * stateTint.g, color.b * stateTint.b, color.a * stateTint.a * groupAlpha};
}

void Graphic::Render(UiDrawContext& ctx, const UiRect& r) {
  const Color c = DrawColor(ctx.alpha);
  // A fully faded graphic draws no shadow either.
  if (c.a <= 0.0f) return;
  const Affine2 toPixels = Affine2::From(transform().localToWorldMatrix()).Then(ctx.post);
  if (const Shadow* s = ctx.shadow; s && s->effectColor.a > 0) {
    Affine2 shifted = toPixels;
    // Mapping the distance as a point moves only the origin, so the shadow's offset scales and
    // turns with the graphic.
    shifted.origin = toPixels(s->effectDistance);
    PopulateShadow(ctx, shifted, r, *s, c.a);
  }
  Populate(ctx, toPixels, r, c);
}

void Graphic::PopulateShadow(UiDrawContext& ctx, const Affine2& toPixels, const UiRect& rect, const Shadow& shadow,
                             float alpha) {
  Color c = shadow.effectColor;
  c.a *= alpha;
  if (shadow.softness <= 0) {
    Populate(ctx, toPixels, rect, c);
    return;
  }
  // The blur runs from `softness` inside the edge to `softness` outside it, round at the
  // corners as the graphic is (a pill casts a pill).
  const float s = shadow.softness;
  const float border = std::max(CornerRadius(rect), s) + s;
  // For radius 10 and softness 4 the border is 14 and the blurred share 8 / 14. A radius below the
  // softness gives border 8 and share 1, so the share does not pass 1.
  const std::shared_ptr<Sprite> soft = Sprite::BlurredCorner(2 * s / border);
  const UiRect grown{rect.min - Vec2{s, s}, rect.size + Vec2{2 * s, 2 * s}};
  ctx.scratch.clear();
  uigeo::Sliced(grown, {0, 0}, {1, 1}, {border, border, border, border}, {0.5f, 0.5f, 0.5f, 0.5f}, ctx.scratch);
  // Sent before returning, because the graphic's own Populate may refill the scratch list.
  Emit(ctx, ctx.scratch, toPixels, soft->texture.get(), c);
}

void Graphic::Emit(UiDrawContext& ctx, const std::vector<UiQuad>& quads, const Affine2& toPixels, const Texture* texture,
                   const Color& color) {
  for (const UiQuad& q : quads) {
    const Vec2 p[4] = {toPixels(q.p[0]), toPixels(q.p[1]), toPixels(q.p[2]), toPixels(q.p[3])};
    ctx.batch.Quad(p, texture, q.uv, color);
  }
}

}  // namespace engine
