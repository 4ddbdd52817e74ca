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

namespace engine {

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
  std::stable_sort(roots_.begin(), roots_.end(), [](const Canvas* a, const Canvas* b) { return a->sortingOrder < b->sortingOrder; });
  return roots_;
}

void UISystem::LayoutAll() {
  for (Canvas* c : rootCanvases()) c->Layout();
}

// ---- presses --------------------------------------------------------------------------------

Graphic* UISystem::RaycastTree(Transform& t, Vec2 point) {
  const SceneObject& o = t.gameObject();
  if (!o.activeSelf()) return nullptr;
  if (const CanvasGroup* g = o.GetComponent<CanvasGroup>(); g && g->enabled() && (!g->blocksRaycasts || g->alpha <= 0))
    return nullptr;
  if (const RectMask2D* m = o.GetComponent<RectMask2D>(); m && m->enabled())
    if (const RectTransform* rt = o.GetComponent<RectTransform>(); rt && !rt->ContainsScreenPoint(point)) return nullptr;
  // Later siblings are drawn over earlier ones, and children over their parent.
  const std::vector<Transform*>& children = t.children();
  for (size_t i = children.size(); i-- > 0;)
    if (Graphic* hit = RaycastTree(*children[i], point)) return hit;
  const auto& components = o.components();
  for (size_t i = components.size(); i-- > 1;) {
    Component& c = *components[i];
    if (!c.Type().IsA(Graphic::StaticType()) || !c.enabled()) continue;
    Graphic& g = static_cast<Graphic&>(c);
    if (!g.raycastTarget) continue;
    if (const RectTransform* rt = g.rectTransform(); rt && rt->ContainsScreenPoint(point)) return &g;
  }
  return nullptr;
}

Graphic* UISystem::Raycast(Vec2 screenPoint) {
  const std::vector<Canvas*>& roots = rootCanvases();
  for (size_t i = roots.size(); i-- > 0;)
    if (Graphic* hit = RaycastTree(roots[i]->transform(), screenPoint)) return hit;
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
  ++b->pressedBy_;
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
  b->pressedBy_ = std::max(0, b->pressedBy_ - 1);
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
    // A touch first seen after it began (a tap shorter than a frame ends in the frame it
    // began) still presses where it went down.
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

void UISystem::DrawTree(Transform& t, float alpha, const Affine2& post, Batch2D& batch) {
  SceneObject& o = t.gameObject();
  if (!o.activeSelf()) return;
  if (const CanvasGroup* g = o.GetComponent<CanvasGroup>(); g && g->enabled()) {
    alpha *= Mathf::Clamp01(g->alpha);
    if (alpha <= 0) return;
  }
  Affine2 here = post;
  if (const Button* b = o.GetComponent<Button>(); b && b->enabled() && b->drawScale() != 1.0f) {
    const Vec2 pivot = post(Affine2::From(t.localToWorldMatrix()).origin);
    here = post.Then(Affine2::ScaleAbout(pivot, b->drawScale()));
  }
  bool clipped = false;
  if (const RectMask2D* m = o.GetComponent<RectMask2D>(); m && m->enabled()) {
    if (const RectTransform* rt = o.GetComponent<RectTransform>()) {
      const UiRect r = rt->screenRect();
      batch.PushClip(r.min, r.max());
      clipped = true;
    }
  }
  const auto& components = o.components();
  for (size_t i = 1; i < components.size(); ++i) {
    Component& c = *components[i];
    if (!c.Type().IsA(Graphic::StaticType()) || !c.enabled()) continue;
    UiDrawContext ctx{batch, alpha, here, scratch_};
    static_cast<Graphic&>(c).Render(ctx);
  }
  for (Transform* child : t.children()) DrawTree(*child, alpha, here, batch);
  if (clipped) batch.PopClip();
}

void UISystem::Draw(Batch2D& batch) {
  LayoutAll();
  for (Canvas* c : roots_) DrawTree(c->transform(), 1.0f, Affine2{}, batch);
}

}  // namespace engine
