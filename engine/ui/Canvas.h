#pragma once
// Canvas: the root of a screen-space interface, drawn over the 3D scene. Its elements are laid
// out in canvas units on a reference resolution (1080 x 1920, portrait) that is scaled to the
// window: by its width, its height or a blend (matchWidthOrHeight), or so that the whole
// reference fits (Expand) or fills (Shrink) the window. The layout needs no window: headless
// runs and tests ask elements where they are exactly as a window run would draw them.
//
// Canvases below another canvas are plain elements of the outer one. Root canvases are drawn in
// sortingOrder (then in the order they were enabled); the highest one takes presses first.

#include "engine/core/Scene.h"
#include "engine/ui/RectTransform.h"

namespace engine {

class Input;

HW_ENUM(ScreenMatchMode, MatchWidthOrHeight, Expand, Shrink)

class Canvas final : public Component {
  HW_COMPONENT(Canvas, Component)
 public:
  static void DeclareFields(Fields<Canvas>& f);

  Vec2 referenceResolution{1080, 1920};  ///< canvas units the layout is designed in
  ScreenMatchMode screenMatchMode = ScreenMatchMode::MatchWidthOrHeight;
  float matchWidthOrHeight = 0.0f;       ///< 0: keep the reference width, 1: its height; between, a blend
  int sortingOrder = 0;                  ///< root canvases: higher is drawn later, on top

  /// Window pixels per canvas unit for a screen of that size.
  static float ScaleFor(Vec2 screen, Vec2 reference, ScreenMatchMode mode, float match);
  /// As of the latest layout.
  float scaleFactor() const { return scale_; }
  /// The canvas's own size in canvas units (the screen divided by the scale).
  Vec2 size() const { return size_; }
  /// The screen size the canvas fits, in pixels (Input's screen size).
  Vec2 screenSize() const;
  /// Outermost canvas: sized by the screen, drawn by the interface system.
  bool isRootCanvas() const;

  /// Fits itself to the screen and brings every active element below up to date.
  void Layout();
  /// Fits only itself: scale, size and place on screen.
  void Fit();

  void Awake() override;
  void OnEnable() override;
  void OnDisable() override;

  int registryIndex = -1;  ///< position in the UISystem's list

 private:
  void LayoutTree(Transform& t, const UiRect* parent);

  float scale_ = 1.0f;
  Vec2 size_{1080, 1920};
  mutable Input* input_ = nullptr;
  // What the latest fit was made for.
  bool fitted_ = false;
  Vec2 fittedScreen_{0, 0}, fittedReference_{0, 0}, fittedPivot_{0, 0};
  ScreenMatchMode fittedMode_ = ScreenMatchMode::MatchWidthOrHeight;
  float fittedMatch_ = 0;
  uint64_t fittedVersion_ = 0;
  float fittedReserved_ = 0;
};

/// A new object below `parent` with a RectTransform, for building interfaces in code.
SceneObject& CreateUiObject(Scene& scene, std::string name, Transform* parent);
/// A new root canvas object (Canvas and RectTransform).
Canvas& CreateCanvas(Scene& scene, std::string name = "Canvas");

}  // namespace engine
