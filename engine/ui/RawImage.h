#pragma once
// RawImage: a texture shown as it is over its rectangle: a picture file, or one made at run
// time (a render target, a generated preview) set from code.

#include <memory>

#include "engine/assets/AssetStore.h"
#include "engine/render/Texture.h"
#include "engine/ui/Graphic.h"

namespace engine {

class RawImage final : public Graphic {
  HW_COMPONENT(RawImage, Graphic)
 public:
  static void DeclareFields(Fields<RawImage>& f);

  AssetRef<Texture> texture;     ///< none: plain colour
  Vec4 uvRect{0, 0, 1, 1};       ///< x, y, width, height of the part shown, in texture fractions

  /// Shows a texture made in code (kept alive by the image).
  void SetTexture(std::shared_ptr<Texture> t) { texture = AssetRef<Texture>(std::move(t), ""); }

 protected:
  void Populate(UiDrawContext& ctx, const Affine2& toPixels, const UiRect& rect, const Color& color) override;
};

}  // namespace engine
