/*
 * Turns an image's sprite and settings into quads: sliced, filled or simple. DrawsSliced makes the
 * choice both for BuildQuads and for CornerRadius, so the shadow's corners follow the shape that
 * is drawn. Populate collects the quads in the scratch list and emits them with the sprite's
 * texture.
 */
#include "engine/ui/Image.h"

#include <algorithm>

namespace engine {

HW_REGISTER_COMPONENT(Image);

void Image::DeclareFields(Fields<Image>& f) {
  f.Add("sprite", &Image::sprite);
  f.Add("imageType", &Image::imageType);
  f.Add("fillMethod", &Image::fillMethod);
  f.Add("fillOrigin", &Image::fillOrigin);
  f.Add("fillAmount", &Image::fillAmount);
  f.Add("fillClockwise", &Image::fillClockwise);
  f.Add("preserveAspect", &Image::preserveAspect);
  f.Add("pixelsPerUnitMultiplier", &Image::pixelsPerUnitMultiplier);
}

// The button's state sprite wins while it is set, and every size, border and texture below comes
// from the sprite chosen here.
const Sprite* Image::activeSprite() const { return stateSprite ? stateSprite.get() : sprite.get(); }

// A radial fill draws even a bordered sprite whole, without slicing.
bool Image::DrawsSliced() const {
  const Sprite* s = activeSprite();
  return s && s->hasBorder() &&
         (imageType == ImageType::Sliced || (imageType == ImageType::Filled && fillMethod != FillMethod::Radial360));
}

float Image::CornerRadius(const UiRect& rect) const {
  const Sprite* s = activeSprite();
  if (!s || !s->hasBorder() || s->size.x <= 0 || s->size.y <= 0) return 0.0f;
  const Vec4 b = s->border;
  if (!DrawsSliced()) {
    // Stretched whole, a bordered sprite's round (a disc, a rounded square) stretches with it.
    const Vec2 k = rect.size / s->size;
    // A 64 x 64 sprite with borders of 32 drawn at 128 x 64 stretches by 2 and 1, so the radii are
    // 64 and 32 and the smaller is used.
    return std::min({b.x * k.x, b.z * k.x, b.y * k.y, b.w * k.y});
  }
  const Vec4 drawn = b / (pixelsPerUnitMultiplier > 0 ? pixelsPerUnitMultiplier : 1.0f);
  // Borders wider than the rectangle are drawn shrunk; so is the round.
  const float fit = std::min({1.0f, drawn.x + drawn.z > 0 ? rect.size.x / (drawn.x + drawn.z) : 1.0f,
                              drawn.y + drawn.w > 0 ? rect.size.y / (drawn.y + drawn.w) : 1.0f});
  // Borders of 32 in a rectangle 40 high need 64, so fit is 0.625 and the radius 20.
  return std::min({drawn.x, drawn.y, drawn.z, drawn.w}) * fit;
}

void Image::BuildQuads(const UiRect& rect, std::vector<UiQuad>& out) const {
  const Sprite* s = activeSprite();
  const Vec2 uvMin = s ? s->uvMin : Vec2{0, 0};
  const Vec2 uvMax = s ? s->uvMax : Vec2{1, 1};
  FillSettings fill{fillMethod, fillOrigin, fillAmount, fillClockwise};
  if (DrawsSliced()) {
    const float k = pixelsPerUnitMultiplier > 0 ? 1.0f / pixelsPerUnitMultiplier : 1.0f;
    const Vec2 uvSize = uvMax - uvMin;
    // Borders in sprite pixels become shares of its texture region: 16 of 64 pixels in a region
    // 0.5 wide is 0.125.
    const Vec4 uvBorder{s->border.x / s->size.x * uvSize.x, s->border.y / s->size.y * uvSize.y,
                        s->border.z / s->size.x * uvSize.x, s->border.w / s->size.y * uvSize.y};
    // The rectangle is cut to the filled part before slicing, so the end border is drawn at the
    // fill's edge instead of being cut off.
    const UiRect r = imageType == ImageType::Filled ? uigeo::FillRect(rect, fill) : rect;
    if (imageType == ImageType::Filled && fillAmount <= 0) return;
    uigeo::Sliced(r, uvMin, uvMax, s->border * k, uvBorder, out);
    return;
  }
  // preserveAspect counts only here; sliced images have returned above and take the whole
  // rectangle.
  const UiRect r = preserveAspect && s && s->size.y > 0 ? uigeo::FitAspect(rect, s->size.x / s->size.y) : rect;
  if (imageType == ImageType::Filled) uigeo::Filled(r, uvMin, uvMax, fill, out);
  else uigeo::Simple(r, uvMin, uvMax, out);
}

void Image::Populate(UiDrawContext& ctx, const Affine2& toPixels, const UiRect& rect, const Color& c) {
  // BuildQuads only adds to the list, so quads left by the previous graphic must go first.
  ctx.scratch.clear();
  BuildQuads(rect, ctx.scratch);
  const Sprite* s = activeSprite();
  // Without a sprite the quads carry a null texture and the full 0 to 1 range.
  Emit(ctx, ctx.scratch, toPixels, s ? s->texture.get() : nullptr, c);
}

}  // namespace engine
