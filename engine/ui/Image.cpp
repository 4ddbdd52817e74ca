#include "engine/ui/Image.h"

namespace engine {

HW_REGISTER_COMPONENT(Image);

void Image::DeclareFields(Fields<Image>& f) {
  f.Add("sprite", &Image::sprite);
  f.Add("type", &Image::type);
  f.Add("fillMethod", &Image::fillMethod);
  f.Add("fillOrigin", &Image::fillOrigin);
  f.Add("fillAmount", &Image::fillAmount);
  f.Add("fillClockwise", &Image::fillClockwise);
  f.Add("preserveAspect", &Image::preserveAspect);
  f.Add("pixelsPerUnitMultiplier", &Image::pixelsPerUnitMultiplier);
}

const Sprite* Image::activeSprite() const { return stateSprite ? stateSprite.get() : sprite.get(); }

void Image::BuildQuads(const UiRect& rect, std::vector<UiQuad>& out) const {
  const Sprite* s = activeSprite();
  const Vec2 uvMin = s ? s->uvMin : Vec2{0, 0};
  const Vec2 uvMax = s ? s->uvMax : Vec2{1, 1};
  FillSettings fill{fillMethod, fillOrigin, fillAmount, fillClockwise};
  const bool sliced = s && s->hasBorder() &&
                      (type == ImageType::Sliced || (type == ImageType::Filled && fillMethod != FillMethod::Radial360));
  if (sliced) {
    const float k = pixelsPerUnitMultiplier > 0 ? 1.0f / pixelsPerUnitMultiplier : 1.0f;
    const Vec2 uvSize = uvMax - uvMin;
    const Vec4 uvBorder{s->border.x / s->size.x * uvSize.x, s->border.y / s->size.y * uvSize.y,
                        s->border.z / s->size.x * uvSize.x, s->border.w / s->size.y * uvSize.y};
    const UiRect r = type == ImageType::Filled ? uigeo::FillRect(rect, fill) : rect;
    if (type == ImageType::Filled && fillAmount <= 0) return;
    uigeo::Sliced(r, uvMin, uvMax, s->border * k, uvBorder, out);
    return;
  }
  const UiRect r = preserveAspect && s && s->size.y > 0 ? uigeo::FitAspect(rect, s->size.x / s->size.y) : rect;
  if (type == ImageType::Filled) uigeo::Filled(r, uvMin, uvMax, fill, out);
  else uigeo::Simple(r, uvMin, uvMax, out);
}

void Image::Populate(UiDrawContext& ctx, const Affine2& toPixels, const UiRect& rect, const Color& c) {
  ctx.scratch.clear();
  BuildQuads(rect, ctx.scratch);
  const Sprite* s = activeSprite();
  Emit(ctx, ctx.scratch, toPixels, s ? s->texture.get() : nullptr, c);
}

}  // namespace engine
