#pragma once
// Graphic: the base of everything the interface draws (Image, RawImage, Text). It has a colour,
// says whether it takes presses, and draws itself over its RectTransform's rectangle.

#include <memory>
#include <vector>

#include "engine/core/Scene.h"
#include "engine/ui/UiGeometry.h"

namespace engine {

class Batch2D;
class RectTransform;
class Shadow;
class Sprite;
class Texture;

/// What drawing a graphic needs beyond the graphic itself.
struct UiDrawContext {
  Batch2D& batch;
  float alpha = 1.0f;            ///< canvas groups above, multiplied
  Affine2 post;                  ///< applied after the graphic's own map (a pressed button shrinking)
  std::vector<UiQuad>& scratch;  ///< reused between graphics, so drawing does not allocate
  const Shadow* shadow = nullptr;  ///< an enabled Shadow on the graphic's object
};

class Graphic : public Component {
  HW_COMPONENT(Graphic, Component)
 public:
  static void DeclareFields(Fields<Graphic>& f);

  Color color{1, 1, 1, 1};     ///< tint; alpha fades it
  bool raycastTarget = true;   ///< takes presses (and hides what lies below from them)

  /// Its RectTransform (added at creation when missing).
  RectTransform* rectTransform() const;
  /// The colour it is drawn with: its colour, its button's state tint and the groups' alpha.
  Color DrawColor(float groupAlpha) const;

  /// Draws its shadow (ctx.shadow) and itself over `rect` (its RectTransform's rectangle, as
  /// the interface system worked it out on its way down the tree).
  void Render(UiDrawContext& ctx, const UiRect& rect);

  // Set each frame by a Button that shows its state through this graphic.
  Color stateTint{1, 1, 1, 1};
  std::shared_ptr<Sprite> stateSprite;  ///< replaces an Image's sprite while set

  void Awake() override;

 protected:
  /// Draws the graphic in its own units (`rect`, relative to its pivot), mapped by `toPixels`.
  virtual void Populate(UiDrawContext& ctx, const Affine2& toPixels, const UiRect& rect, const Color& color) = 0;
  /// How round its corners are drawn, in its own units; shadows follow it.
  virtual float CornerRadius(const UiRect& /*rect*/) const { return 0.0f; }
  /// The default shadow: a blurred copy of its rounded rectangle, or the graphic's own shape in the shadow
  /// colour when the shadow has no softness.
  virtual void PopulateShadow(UiDrawContext& ctx, const Affine2& toPixels, const UiRect& rect, const Shadow& shadow,
                              float alpha);
  /// Pushes quads made in the graphic's units to the 2D layer.
  static void Emit(UiDrawContext& ctx, const std::vector<UiQuad>& quads, const Affine2& toPixels, const Texture* texture,
                   const Color& color);
};

}  // namespace engine
