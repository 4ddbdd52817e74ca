/*
 * Works out an element's rectangle from its parent's and keeps its anchored position and its
 * Transform in agreement. Rectangles are computed on demand by asking up the parents, while
 * positions are reconciled lazily: SyncWith compares the Transform with what it last recorded and
 * decides which side wins. Screen queries go through toScreen, which syncs the parents before the
 * element. A canvas-driven element ends both walks, and its Canvas is asked to fit it first.
 */
#include "engine/ui/RectTransform.h"

#include "engine/ui/Canvas.h"

namespace engine {

HW_REGISTER_COMPONENT(RectTransform);

void RectTransform::DeclareFields(Fields<RectTransform>& f) {
  f.Add("anchorMin", &RectTransform::anchorMin);
  f.Add("anchorMax", &RectTransform::anchorMax);
  f.Add("pivot", &RectTransform::pivot);
  f.Add("anchoredPosition", &RectTransform::anchoredPosition_);
  f.Add("sizeDelta", &RectTransform::sizeDelta);
}

bool RectTransform::ParentRect(UiRect& out) const {
  if (drivenByCanvas_) return false;
  const Transform* parent = transform().parent();
  if (!parent) return false;
  const RectTransform* p = parent->GetComponent<RectTransform>();
  if (!p) return false;
  out = p->rect();
  return true;
}

// In a parent 400 wide, anchors 0 to 1 with a sizeDelta of -20 give a width of 380, and a pivot of
// 0.5 puts the left edge at -190. Without a parent rectangle, sizeDelta is the whole size.
UiRect RectTransform::RectIn(const UiRect* parent) const {
  const Vec2 s = parent ? parent->size * (anchorMax - anchorMin) + sizeDelta : sizeDelta;
  return {-pivot * s, s};
}

Vec2 RectTransform::size() const { return rect().size; }

UiRect RectTransform::rect() const {
  // A root canvas is as big as the screen is now, whenever it is asked.
  if (drivenByCanvas_)
    if (Canvas* c = GetComponent<Canvas>()) c->Fit();
  UiRect parent;
  return RectIn(ParentRect(parent) ? &parent : nullptr);
}

void RectTransform::SyncWith(const UiRect* parent) const {
  if (drivenByCanvas_) return;
  Transform& t = transform();
  const Vec3 local = t.localPosition();
  // With a parent from -100 to 100 and both anchors at 1, ref is 100, so an anchored position of
  // -20 puts the Transform at 80. Code moving it to 60 changes the anchored position to -40. The
  // move is tested before the parent's change, so it wins when both happened.
  const Vec2 ref = parent ? parent->min + parent->size * (anchorMin + (anchorMax - anchorMin) * pivot) : Vec2{0, 0};
  auto place = [&](Vec2 p) {
    t.SetLocalPosition({p.x, p.y, local.z});
    syncedLocal_ = p;
  };
  if (!synced_) {
    place(ref + anchoredPosition_);
  } else if (Vec2{local.x, local.y} != syncedLocal_) {
    // Code moved the Transform (in pixels, say): the element stays where it was put.
    anchoredPosition_ = Vec2{local.x, local.y} - ref;
    syncedLocal_ = {local.x, local.y};
  } else if (ref != syncedRef_) {
    place(ref + anchoredPosition_);  // the parent changed size: keep the anchored position
  }
  syncedRef_ = ref;
  synced_ = true;
}

void RectTransform::SyncChain() const {
  // Parents first: each one's place depends only on its own parent's rectangle.
  if (drivenByCanvas_) {
    if (Canvas* c = GetComponent<Canvas>()) c->Fit();
    return;
  }
  if (const Transform* parent = transform().parent())
    if (const RectTransform* p = parent->GetComponent<RectTransform>()) p->SyncChain();
  UiRect pr;
  SyncWith(ParentRect(pr) ? &pr : nullptr);
}

Vec2 RectTransform::anchoredPosition() const {
  UiRect pr;
  SyncWith(ParentRect(pr) ? &pr : nullptr);
  return anchoredPosition_;
}

void RectTransform::SetAnchoredPosition(Vec2 position) {
  UiRect pr;
  const bool hasParent = ParentRect(pr);
  // A move made by code must be adopted before the comparison, or a stale anchored position could
  // equal the new one and leave the Transform where it was.
  SyncWith(hasParent ? &pr : nullptr);
  if (anchoredPosition_ == position) return;
  anchoredPosition_ = position;
  // Forces the placing branch: with neither the Transform nor the reference point changed,
  // SyncWith would otherwise do nothing.
  synced_ = false;
  SyncWith(hasParent ? &pr : nullptr);
}

void RectTransform::SetSizeWithCurrentAnchors(int axis, float value) {
  UiRect pr;
  // Anchors 0.25 to 0.75 in a parent 400 wide span 200, so asking for 260 stores a sizeDelta of
  // 60.
  const float spanned = ParentRect(pr) ? pr.size[axis] * (anchorMax[axis] - anchorMin[axis]) : 0.0f;
  sizeDelta[axis] = value - spanned;
}

Affine2 RectTransform::toScreen() const {
  SyncChain();
  return Affine2::From(transform().localToWorldMatrix());
}

void RectTransform::GetWorldCorners(Vec2 out[4]) const {
  const Affine2 m = toScreen();
  const UiRect r = rect();
  out[0] = m(r.min);
  out[1] = m({r.max().x, r.min.y});
  out[2] = m(r.max());
  out[3] = m({r.min.x, r.max().y});
}

UiRect RectTransform::screenRect() const {
  Vec2 c[4];
  GetWorldCorners(c);
  Vec2 lo = c[0], hi = c[0];
  for (const Vec2& p : c) lo = glm::min(lo, p), hi = glm::max(hi, p);
  return {lo, hi - lo};
}

bool RectTransform::ScreenToLocal(Vec2 screenPoint, Vec2& local) const {
  Affine2 inverse;
  if (!toScreen().Inverse(inverse)) return false;
  local = inverse(screenPoint);
  return true;
}

bool RectTransform::ContainsScreenPoint(Vec2 screenPoint) const {
  Vec2 local;
  return ScreenToLocal(screenPoint, local) && rect().Contains(local);
}

Canvas* RectTransform::rootCanvas() const {
  Canvas* found = nullptr;
  // The walk goes on past the first canvas, so the last one found is the outermost.
  for (const Transform* t = &transform(); t; t = t->parent())
    if (Canvas* c = t->GetComponent<Canvas>()) found = c;
  return found;
}

}  // namespace engine
