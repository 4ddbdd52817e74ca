/*
 * Fits a root canvas to the screen and lays out the elements below it. Fit turns the screen size,
 * less any reserved strip, into a scale, a size in canvas units and a Transform, and remembers
 * what it used so that repeated calls return early. Layout calls Fit first, then walks down the
 * active children, handing each one its parent's rectangle. Enabling and disabling a canvas adds
 * it to and removes it from the UISystem.
 */
#include "engine/ui/Canvas.h"

#include <algorithm>

#include <cmath>

#include "engine/platform/Input.h"
#include "engine/ui/UISystem.h"

namespace engine {

HW_REGISTER_COMPONENT(Canvas);

void Canvas::DeclareFields(Fields<Canvas>& f) {
  f.Add("referenceResolution", &Canvas::referenceResolution);
  f.Add("screenMatchMode", &Canvas::screenMatchMode);
  f.Add("matchWidthOrHeight", &Canvas::matchWidthOrHeight);
  f.Add("sortingOrder", &Canvas::sortingOrder);
}

float Canvas::ScaleFor(Vec2 screen, Vec2 reference, ScreenMatchMode mode, float match) {
  // Sizes of zero or less would reach the divisions and logarithms below; a scale of 1 keeps the
  // result usable.
  if (reference.x <= 0 || reference.y <= 0 || screen.x <= 0 || screen.y <= 0) return 1.0f;
  const float sx = screen.x / reference.x, sy = screen.y / reference.y;
  switch (mode) {
    // A 1080 x 2400 screen on a 1080 x 1920 reference has ratios 1 and 1.25: Expand takes 1,
    // Shrink 1.25.
    case ScreenMatchMode::Expand: return std::min(sx, sy);
    case ScreenMatchMode::Shrink: return std::max(sx, sy);
    default: {
      // Blending in log space makes a half-way match treat doubling width and height alike.
      const float m = Mathf::Clamp01(match);
      // For ratios 2 and 0.5 with m = 0.5 the logarithms 1 and -1 cancel to a scale of 1, where a
      // plain average would give 1.25.
      return std::exp2(std::log2(sx) * (1.0f - m) + std::log2(sy) * m);
    }
  }
}

Vec2 Canvas::screenSize() const {
  if (!input_) {
    Scene* s = sceneOrNull();
    // input_ stays null here, so a later call looks for the scene again.
    if (!s) return referenceResolution;
    input_ = &Input::Of(*s);  // lives as long as the scene, which outlives its canvases
  }
  return {float(input_->screenWidth()), float(input_->screenHeight())};
}

bool Canvas::isRootCanvas() const {
  // Starts at the parent, because the object's own Canvas must not count. A disabled Canvas above
  // still makes this one nested.
  for (const Transform* t = transform().parent(); t; t = t->parent())
    if (t->GetComponent<Canvas>()) return false;
  return true;
}

void Canvas::Fit() {
  RectTransform* rt = GetComponent<RectTransform>();
  if (!rt) return;
  // Worked out on every call, since moving the object in the hierarchy can change whether it is a
  // root.
  rt->drivenByCanvas_ = isRootCanvas();
  if (!rt->drivenByCanvas_) return;
  // Must come before the reserved strip is read, because this call is what fills in input_.
  const Vec2 whole = screenSize();
  // A strip the screen keeps for something else (a banner) is no part of the canvas.
  const float reserved = std::clamp(input_ ? input_->reservedBottom() : 0.0f, 0.0f, whole.y * 0.5f);
  const Vec2 screen{whole.x, whole.y - reserved};
  Transform& t = transform();
  // Asked for by every element's rectangle: most calls find nothing changed.
  if (fitted_ && screen == fittedScreen_ && reserved == fittedReserved_ && referenceResolution == fittedReference_ && screenMatchMode == fittedMode_ &&
      matchWidthOrHeight == fittedMatch_ && rt->pivot == fittedPivot_ && t.version() == fittedVersion_)
    return;
  scale_ = ScaleFor(screen, referenceResolution, screenMatchMode, matchWidthOrHeight);
  // A 540 x 1200 screen at scale 0.5 gives a canvas of 1080 x 2400 units.
  size_ = screen / scale_;
  rt->sizeDelta = size_;
  Vec3 scale{scale_, scale_, 1.0f};
  if (const Transform* parent = t.parent()) {
    const Vec3 ps = parent->lossyScale();
    // Dividing by the parent's world scale cancels it, so one canvas unit still covers scale_
    // pixels.
    scale = {scale.x / ps.x, scale.y / ps.y, scale.z / ps.z};
  }
  // The Transform sits at the pivot: a centred pivot on a 1080 x 1800 area above a 120-pixel strip
  // lands at (540, 1020).
  const Vec3 position{screen.x * rt->pivot.x, reserved + screen.y * rt->pivot.y, 0.0f};
  // Only real changes touch the Transform, so its version (and everything below) stays put.
  if (t.localScale() != scale) t.SetLocalScale(scale);
  if (t.rotation() != kIdentityRotation) t.SetRotation(kIdentityRotation);
  // The tolerance keeps rounding in the world position from counting as a move.
  if (glm::length(t.position() - position) > 1e-4f) t.SetPosition(position);
  fitted_ = true;
  fittedScreen_ = screen;
  fittedReserved_ = reserved;
  fittedReference_ = referenceResolution;
  fittedMode_ = screenMatchMode;
  fittedMatch_ = matchWidthOrHeight;
  fittedPivot_ = rt->pivot;
  // Read after the setters above, so that this fit's own changes do not cause another one, while a
  // later change from elsewhere does.
  fittedVersion_ = t.version();
}

void Canvas::Layout() {
  // The rectangle read below depends on the sizeDelta that Fit sets.
  Fit();
  const RectTransform* rt = GetComponent<RectTransform>();
  if (!rt) return;
  const UiRect own = rt->rect();
  LayoutTree(transform(), &own);
}

void Canvas::LayoutTree(Transform& t, const UiRect* parent) {
  for (Transform* child : t.children()) {
    if (!child->gameObject().activeSelf()) continue;  // placed when it is shown or asked
    if (const RectTransform* rt = child->GetComponent<RectTransform>()) {
      // Parents come before children: each element is synced and measured first, as its rectangle
      // is the base for those below.
      rt->SyncWith(parent);
      const UiRect own = rt->RectIn(parent);
      LayoutTree(*child, &own);
    } else {
      // A plain Transform has no rectangle to offer, so elements under it are laid out without a
      // parent rectangle.
      LayoutTree(*child, nullptr);
    }
  }
}

void Canvas::Awake() {
  if (!GetComponent<RectTransform>()) gameObject().AddComponent<RectTransform>();
  GetComponent<RectTransform>()->drivenByCanvas_ = isRootCanvas();
}

void Canvas::OnEnable() { UISystem::Of(scene()).Add(*this); }
void Canvas::OnDisable() {
  if (UISystem* ui = scene().FindSystem<UISystem>()) ui->Remove(*this);
}

SceneObject& CreateUiObject(Scene& scene, std::string name, Transform* parent) {
  SceneObject& o = scene.CreateObject(std::move(name), parent);
  o.AddComponent<RectTransform>();
  return o;
}

Canvas& CreateCanvas(Scene& scene, std::string name) {
  // The RectTransform is already there when the Canvas is added, so Awake has none to add.
  SceneObject& o = CreateUiObject(scene, std::move(name), nullptr);
  return o.AddComponent<Canvas>();
}

}  // namespace engine
