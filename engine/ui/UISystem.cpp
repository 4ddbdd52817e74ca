#include "engine/ui/UISystem.h"

#include <algorithm>

#include "engine/core/Log.h"
#include "engine/render/Batch2D.h"
#include "engine/render/RenderSystem.h"
#include "engine/ui/Button.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/CanvasGroup.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/RectMask2D.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Shadow.h"

namespace engine {

namespace {

/// The interface components of one object, found in one pass over its components.
struct Parts {
  RectTransform* rect = nullptr;
  const CanvasGroup* group = nullptr;
  const Button* button = nullptr;
  const RectMask2D* mask = nullptr;
  const Shadow* shadow = nullptr;
  bool graphics = false;
};

Parts PartsOf(const SceneObject& o) {
  Parts p;
  const auto& components = o.components();
  for (size_t i = 1; i < components.size(); ++i) {
    Component* c = components[i].get();
    const TypeInfo* type = &c->Type();
    if (type == &RectTransform::StaticType()) p.rect = static_cast<RectTransform*>(c);
    else if (!c->enabled()) continue;
    else if (type == &CanvasGroup::StaticType()) p.group = static_cast<const CanvasGroup*>(c);
    else if (type == &Button::StaticType()) p.button = static_cast<const Button*>(c);
    else if (type == &RectMask2D::StaticType()) p.mask = static_cast<const RectMask2D*>(c);
    else if (type == &Shadow::StaticType()) p.shadow = static_cast<const Shadow*>(c);
    else if (type->IsA(Graphic::StaticType())) p.graphics = true;
  }
  return p;
}

/// The element's rectangle under its parent's; the parent's when it has no RectTransform.
const UiRect* Place(const Parts& p, const UiRect* parent, UiRect& own) {
  if (!p.rect) return nullptr;
  p.rect->SyncWith(parent);
  own = p.rect->RectIn(parent);
  return &own;
}

}  // namespace

UISystem::UISystem(Scene& scene) : SceneSystem(scene) {
  // Input first, so its frame start (this frame's touches) runs before ours.
  Input::Of(scene);
  // The render system is created before this one if it was not already, so it is also
  // destroyed first and never calls the drawer of a system that is gone.
  RenderSystem::Of(scene).AddOverlayDrawer([this](Batch2D& batch) { Draw(batch); });
}

// ---- canvases -------------------------------------------------------------------------------

void UISystem::Add(Canvas& canvas) {
  if (canvas.registryIndex >= 0) return;
  canvas.registryIndex = static_cast<int>(canvases_.size());
  canvases_.push_back(&canvas);
}

void UISystem::Remove(Canvas& canvas) {
  if (canvas.registryIndex < 0) return;
  canvases_.erase(canvases_.begin() + canvas.registryIndex);
  for (size_t i = canvas.registryIndex; i < canvases_.size(); ++i) canvases_[i]->registryIndex = static_cast<int>(i);
  canvas.registryIndex = -1;
}

const std::vector<Canvas*>& UISystem::rootCanvases() {
  roots_.clear();
  for (Canvas* c : canvases_)
    if (c->isRootCanvas()) roots_.push_back(c);
  // By sorting order, ties in registration order; an insertion sort, as std::stable_sort would
  // allocate a buffer every frame for these few canvases.
  for (size_t i = 1; i < roots_.size(); ++i) {
    Canvas* c = roots_[i];
    size_t j = i;
    for (; j > 0 && roots_[j - 1]->sortingOrder > c->sortingOrder; --j) roots_[j] = roots_[j - 1];
    roots_[j] = c;
  }
  return roots_;
}

void UISystem::LayoutAll() {
  for (Canvas* c : rootCanvases()) c->Layout();
}

// ---- presses --------------------------------------------------------------------------------

Graphic* UISystem::RaycastTree(Transform& t, const UiRect* parentRect, Vec2 point) {
  const SceneObject& o = t.gameObject();
  if (!o.activeSelf()) return nullptr;
  const Parts parts = PartsOf(o);
  if (parts.group && (!parts.group->blocksRaycasts || parts.group->alpha <= 0)) return nullptr;
  UiRect own;
  const UiRect* rect = Place(parts, parentRect, own);
  // Where the point lies in this element's own units, worked out once for its graphics and mask.
  Vec2 local{0, 0};
  bool inside = false;
  if (rect && (parts.graphics || parts.mask)) {
    Affine2 inverse;
    if (Affine2::From(t.localToWorldMatrix()).Inverse(inverse)) {
      local = inverse(point);
      inside = rect->Contains(local);
    }
  }
  if (parts.mask && !inside) return nullptr;
  // Later siblings are drawn over earlier ones, and children over their parent.
  const std::vector<Transform*>& children = t.children();
  for (size_t i = children.size(); i-- > 0;)
    if (Graphic* hit = RaycastTree(*children[i], rect, point)) return hit;
  if (!parts.graphics || !inside) return nullptr;
  const auto& components = o.components();
  for (size_t i = components.size(); i-- > 1;) {
    Component& c = *components[i];
    if (c.enabled() && c.Type().IsA(Graphic::StaticType()) && static_cast<Graphic&>(c).raycastTarget) return &static_cast<Graphic&>(c);
  }
  return nullptr;
}

Graphic* UISystem::Raycast(Vec2 screenPoint) {
  const std::vector<Canvas*>& roots = rootCanvases();
  for (size_t i = roots.size(); i-- > 0;) {
    roots[i]->Fit();
    if (Graphic* hit = RaycastTree(roots[i]->transform(), nullptr, screenPoint)) return hit;
  }
  return nullptr;
}

Button* UISystem::HandlerOf(Graphic* hit) {
  if (!hit) return nullptr;
  for (const Transform* t = &hit->transform(); t; t = t->parent()) {
    if (Button* b = t->GetComponent<Button>(); b && b->enabled()) return b;
    if (const Canvas* c = t->GetComponent<Canvas>(); c && c->isRootCanvas()) break;
  }
  return nullptr;
}

UISystem::Pointer* UISystem::FindPointer(int id) {
  for (Pointer& p : pointers_)
    if (p.id == id) return &p;
  return nullptr;
}

bool UISystem::PressBeganOnUi(int pointerId) const {
  for (const Pointer& p : pointers_)
    if (p.id == pointerId) return p.beganOnUi;
  return false;
}

void UISystem::SetOver(Pointer& p, bool over) {
  Button* b = p.pressed.get();
  if (!b || p.over == over) return;
  p.over = over;
  b->pressedOver_ = std::max(0, b->pressedOver_ + (over ? 1 : -1));
}

void UISystem::BeginPress(Pointer& p, Vec2 position) {
  Graphic* hit = Raycast(position);
  p.beganOnUi = hit != nullptr;
  Button* b = HandlerOf(hit);
  if (!b || !b->IsInteractable()) return;  // taken from what lies below, and ignored
  p.pressed = b;
  p.over = false;
  SetOver(p, true);
}

void UISystem::EndPress(Pointer& p, Vec2 position, bool click) {
  Button* b = p.pressed.get();
  if (!b) {
    p.pressed.Reset();
    return;
  }
  const bool over = HandlerOf(Raycast(position)) == b;
  SetOver(p, false);
  p.pressed.Reset();
  if (click && over && b->IsInteractable()) b->Press();
}

void UISystem::HandlePointer(int id, Vec2 position, TouchPhase phase) {
  Pointer* p = FindPointer(id);
  if (!p) {
    if (phase == TouchPhase::Canceled) return;
    pointers_.push_back({});
    p = &pointers_.back();
    p->id = id;
    // A touch first seen already ended (a tap shorter than a frame) still presses, where it is.
    BeginPress(*p, position);
  } else if (phase == TouchPhase::Began) {
    EndPress(*p, position, false);  // the same finger down again: a new press
    BeginPress(*p, position);
  }
  p->seen = true;
  switch (phase) {
    case TouchPhase::Moved:
    case TouchPhase::Stationary:
      if (p->pressed) SetOver(*p, HandlerOf(Raycast(position)) == p->pressed.get());
      break;
    case TouchPhase::Ended: EndPress(*p, position, true); break;
    case TouchPhase::Canceled: EndPress(*p, position, false); break;
    default: break;
  }
}

void UISystem::OnFrameStart() {
  LayoutAll();
  const Input& in = Input::Of(scene());
  for (Pointer& p : pointers_) p.seen = false;
  for (const Touch& t : in.touches()) HandlePointer(t.fingerId, t.position, t.phase);
  if (in.touchCount() == 0 && (in.GetMouseButton(0) || in.GetMouseButtonDown(0) || in.GetMouseButtonUp(0))) {
    // The mouse, once a touch device has been used, presses as a pointer of its own.
    const Vec2 at = in.mousePosition();
    if (in.GetMouseButtonDown(0)) HandlePointer(kMousePointer, at, TouchPhase::Began);
    if (in.GetMouseButtonUp(0)) HandlePointer(kMousePointer, at, TouchPhase::Ended);
    else HandlePointer(kMousePointer, at, TouchPhase::Moved);
  }
  // Pointers gone from the input (lifted last frame) are forgotten, releasing what they held.
  for (Pointer& p : pointers_)
    if (!p.seen && p.pressed) EndPress(p, {}, false);
  std::erase_if(pointers_, [](const Pointer& p) { return !p.seen; });

  running_.swap(queued_);
  queued_.clear();
  for (const Ref<Button>& r : running_)
    if (Button* b = r.get(); b && b->IsInteractable()) b->Press();
  running_.clear();

  const float dt = scene().time().unscaledDeltaTime;
  scene().ForEachObjectOfType<Button>([dt](Button& b) {
    if (b.enabled()) b.UpdateVisual(dt);
  });
}

// ---- buttons --------------------------------------------------------------------------------

void UISystem::BindAction(const std::string& name, std::function<void(Button&)> action) {
  actions_[name] = std::move(action);
}

void UISystem::UnbindAction(const std::string& name) { actions_.erase(name); }

bool UISystem::RunAction(const std::string& name, Button& button) {
  auto it = actions_.find(name);
  if (it == actions_.end() || !it->second) {
    if (!warnedActions_[name])
      Log::Warning("button '" + button.name() + "': no action named '" + name + "' is bound");
    warnedActions_[name] = true;
    return false;
  }
  auto action = it->second;  // the action may rebind itself
  action(button);
  return true;
}

void UISystem::QueueClick(Button& button) { queued_.emplace_back(button); }

// ---- drawing --------------------------------------------------------------------------------

void UISystem::DrawTree(Transform& t, const UiRect* parentRect, float alpha, const Affine2& post, Batch2D& batch) {
  SceneObject& o = t.gameObject();
  if (!o.activeSelf()) return;
  const Parts parts = PartsOf(o);
  if (parts.group) {
    alpha *= Mathf::Clamp01(parts.group->alpha);
    if (alpha <= 0) return;
  }
  UiRect own;
  const UiRect* rect = Place(parts, parentRect, own);
  Affine2 here = post;
  if (parts.button && parts.button->drawScale() != 1.0f) {
    const Vec2 pivot = post(Affine2::From(t.localToWorldMatrix()).origin);
    here = post.Then(Affine2::ScaleAbout(pivot, parts.button->drawScale()));
  }
  const bool clipped = parts.mask && rect;
  if (clipped) {
    const Affine2 m = Affine2::From(t.localToWorldMatrix());
    const Vec2 c[4] = {m(rect->min), m({rect->max().x, rect->min.y}), m(rect->max()), m({rect->min.x, rect->max().y})};
    Vec2 lo = c[0], hi = c[0];
    for (const Vec2& p : c) lo = glm::min(lo, p), hi = glm::max(hi, p);
    batch.PushClip(lo, hi);
  }
  if (parts.graphics && rect) {
    const auto& components = o.components();
    for (size_t i = 1; i < components.size(); ++i) {
      Component& c = *components[i];
      if (!c.enabled() || !c.Type().IsA(Graphic::StaticType())) continue;
      UiDrawContext ctx{batch, alpha, here, scratch_, parts.shadow};
      static_cast<Graphic&>(c).Render(ctx, *rect);
    }
  }
  for (Transform* child : t.children()) DrawTree(*child, rect, alpha, here, batch);
  if (clipped) batch.PopClip();
}

void UISystem::Draw(Batch2D& batch) {
  // The walk down places every element on its way, so what is drawn is laid out this moment.
  for (Canvas* c : rootCanvases()) {
    c->Fit();
    DrawTree(c->transform(), nullptr, 1.0f, Affine2{}, batch);
  }
}

}  // namespace engine
