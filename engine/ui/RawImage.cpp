/*
 * Fills the shared scratch list with the rectangle's geometry and passes it to Emit; a uvRect of
 * {0.5, 0, 0.5, 1} becomes texture corners (0.5, 0) and (1, 1).
 */
#include "engine/ui/RawImage.h"

#include "engine/render/RenderAssets.h"

namespace engine {

HW_REGISTER_COMPONENT(RawImage);

void RawImage::DeclareFields(Fields<RawImage>& f) {
  f.Add("texture", &RawImage::texture);
  f.Add("uvRect", &RawImage::uvRect);
}

void RawImage::Populate(UiDrawContext& ctx, const Affine2& toPixels, const UiRect& rect, const Color& c) {
  ctx.scratch.clear();
  uigeo::Simple(rect, {uvRect.x, uvRect.y}, {uvRect.x + uvRect.z, uvRect.y + uvRect.w}, ctx.scratch);
  Emit(ctx, ctx.scratch, toPixels, texture.get(), c);
}

}  // namespace engine
