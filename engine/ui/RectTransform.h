#pragma once
// RectTransform: where an interface element sits in its parent's rectangle, and how big it is.
//
// Anchors are fractions of the parent's rectangle (0,0 its lower-left corner, 1,1 its upper
// right). The element's size is what the anchors span plus `sizeDelta`; its `pivot` (a fraction
// of its own rectangle) is placed at the anchors' reference point plus `anchoredPosition`.
// Units are canvas units: reference pixels of the canvas (1080 x 1920), whatever the window.
//
// The object's Transform carries the result: its local position is the pivot's place in the
// parent's units, and its world position is the pivot in window pixels (a canvas puts its own
// Transform at the screen's middle, scaled from canvas units to pixels). So rotation, scale
// (animated localScale, a "pop") and code that moves the Transform in screen pixels (an element
// following a world object, a flying coin) all work; a Transform moved by code is adopted: the
// anchored position becomes whatever places the element there. A freshly loaded or copied
// element is placed by its anchored position, not by its template's transform position.
//
// Children are drawn, and receive presses, in sibling order: a later sibling is drawn over an
// earlier one (Transform::SetSiblingIndex reorders them).

#include "engine/core/Scene.h"
#include "engine/ui/UiGeometry.h"

namespace engine {

class Canvas;

class RectTransform final : public Component {
  HW_COMPONENT(RectTransform, Component)
 public:
  static void DeclareFields(Fields<RectTransform>& f);

  Vec2 anchorMin{0.5f, 0.5f};  ///< where the lower-left corner is anchored in the parent, 0..1
  Vec2 anchorMax{0.5f, 0.5f};  ///< where the upper-right corner is anchored in the parent, 0..1
  Vec2 pivot{0.5f, 0.5f};      ///< the point of its own rectangle that the position places, 0..1
  Vec2 sizeDelta{100, 100};    ///< size beyond what the anchors span, canvas units
  // anchoredPosition is a field too (declared with the others), read and written below.

  /// The pivot's offset from the anchors' reference point, canvas units.
  Vec2 anchoredPosition() const;
  void SetAnchoredPosition(Vec2 position);
  /// Width and height in its own (unscaled) units.
  Vec2 size() const;
  /// Its rectangle in its own units, relative to its pivot.
  UiRect rect() const;
  /// Sets the size along one axis (0 x, 1 y) whatever the anchors span.
  void SetSizeWithCurrentAnchors(int axis, float size);

  /// Corners in window pixels, counter-clockwise from the lower-left (rotation and scale
  /// included). Brings the element and its parents up to date first, so it is right at any time.
  void GetWorldCorners(Vec2 out[4]) const;
  /// The smallest window-pixel rectangle holding the corners.
  UiRect screenRect() const;
  /// Window pixels to its own units (relative to its pivot); false when it is scaled to nothing.
  bool ScreenToLocal(Vec2 screenPoint, Vec2& local) const;
  bool ContainsScreenPoint(Vec2 screenPoint) const;
  /// Its own units to window pixels.
  Affine2 toScreen() const;

  /// The outermost canvas above (or on) this element, or nullptr.
  Canvas* rootCanvas() const;

  /// Data set the fields: the anchored position places the element again.
  void OnValidate() override { synced_ = false; }

  // For walks down the tree that carry each parent's rectangle (nullptr: the parent has none),
  // so nothing is worked out twice.
  /// Its rectangle under that parent rectangle.
  UiRect RectIn(const UiRect* parent) const;
  /// Reconciles anchored position and Transform under that parent rectangle.
  void SyncWith(const UiRect* parent) const;

 private:
  friend class Canvas;
  /// The parent's rectangle in the parent's units, or false when the parent has none.
  bool ParentRect(UiRect& out) const;
  /// Every element from the canvas down to this one.
  void SyncChain() const;

  mutable Vec2 anchoredPosition_{0, 0};  ///< adopted from the Transform when code moves it
  mutable Vec2 syncedLocal_{0, 0};  ///< the Transform's x-y as last written or adopted
  mutable Vec2 syncedRef_{0, 0};    ///< the anchors' reference point at that time
  mutable bool synced_ = false;     ///< false: the anchored position places the Transform next
  bool drivenByCanvas_ = false;     ///< a root canvas sets this one's Transform and size itself
};

}  // namespace engine
