#pragma once
// Image: a sprite, or a plain colour, over its rectangle. Simple stretches the sprite; Sliced
// keeps the sprite's border at its size (rounded panels, pills); Filled shows part of it, from
// one side or as a pie (bars, timers). A sliced sprite filled horizontally or vertically is drawn
// sliced over the filled part, so a rounded bar keeps its round ends as it grows.

#include "engine/assets/AssetStore.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/Sprite.h"

namespace engine {

HW_ENUM(ImageType, Simple, Sliced, Filled)

class Image final : public Graphic {
  HW_COMPONENT(Image, Graphic)
 public:
  static void DeclareFields(Fields<Image>& f);

  AssetRef<Sprite> sprite;                 ///< none: plain colour
  ImageType imageType = ImageType::Simple;   ///< (templates name the component by "type")
  FillMethod fillMethod = FillMethod::Horizontal;
  int fillOrigin = 0;                      ///< see FillSettings
  float fillAmount = 1.0f;                 ///< 0..1, for Filled
  bool fillClockwise = true;               ///< for radial fills
  bool preserveAspect = false;             ///< Simple and Filled: keep the sprite's shape, centred
  float pixelsPerUnitMultiplier = 1.0f;    ///< Sliced: border drawn at border / this, canvas units

  /// The sprite drawn now: a button's state sprite, else `sprite`.
  const Sprite* activeSprite() const;
  /// What it draws, in its own units; for tests and hit shapes.
  void BuildQuads(const UiRect& rect, std::vector<UiQuad>& out) const;

 protected:
  void Populate(UiDrawContext& ctx, const Affine2& toPixels, const UiRect& rect, const Color& color) override;
  float CornerRadius(const UiRect& rect) const override;

 private:
  /// Drawn nine-sliced: a bordered sprite, sliced or filled sideways.
  bool DrawsSliced() const;
};

}  // namespace engine
