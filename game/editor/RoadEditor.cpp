#include "game/editor/RoadEditor.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "engine/assets/PrototypeTree.h"
#include "engine/core/Log.h"
#include "engine/platform/Input.h"
#include "engine/render/Camera.h"
#include "engine/render/Light.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/RenderAssets.h"
#include "engine/render/TextMesh.h"
#include "game/level/RoadNode.h"
#include "game/road/NPCMultipliers.h"

using engine::SceneObject;
using engine::Vec2;
using engine::Vec3;

namespace {

constexpr float kDragStartPixels = 6.0f;   ///< a press that moves less is a click
constexpr float kMarkerSize = 0.3f;        ///< metres; the box shown for objects that draw nothing
constexpr float kPickDepth = 1.0f;         ///< metres behind the nearest hit that still compete
// Where the game's battle camera stands from a node's standing point, and what it looks at
// (the rig's battle framing).
constexpr Vec3 kPlayOffset{0, 9.5f, -8.5f};
constexpr Vec3 kPlayAim{0, 0, 8};

// What the view keeps running: drawing only.
bool KeptInView(const engine::Component& c) {
  return c.Type().IsA(engine::MeshRenderer::StaticType()) || c.Type().IsA(engine::TextMesh::StaticType());
}

void Corners(const engine::Bounds& b, const engine::Mat4& m, Vec3& min, Vec3& max) {
  for (int i = 0; i < 8; ++i) {
    const Vec3 local{i & 1 ? b.max.x : b.min.x, i & 2 ? b.max.y : b.min.y, i & 4 ? b.max.z : b.min.z};
    const Vec3 w = Vec3(m * glm::vec4(local, 1.0f));
    min = glm::min(min, w);
    max = glm::max(max, w);
  }
}

// Slab test: the distance along the ray to the box, or a negative value for a miss.
float HitBox(const Vec3& origin, const Vec3& dir, const Vec3& min, const Vec3& max) {
  float near = 0.0f, far = std::numeric_limits<float>::max();
  for (int a = 0; a < 3; ++a) {
    if (std::fabs(dir[a]) < 1e-8f) {
      if (origin[a] < min[a] || origin[a] > max[a]) return -1.0f;
      continue;
    }
    float t0 = (min[a] - origin[a]) / dir[a], t1 = (max[a] - origin[a]) / dir[a];
    if (t0 > t1) std::swap(t0, t1);
    near = std::max(near, t0);
    far = std::min(far, t1);
    if (near > far) return -1.0f;
  }
  return near;
}

// The nearest pickable at or above a view object.
const SceneObject* Up(const SceneObject* o) {
  return o->transform().parent() ? &o->transform().parent()->gameObject() : nullptr;
}

}  // namespace

RoadEditor::RoadEditor(engine::Scene& scene, RoadDocument& document) : scene_(scene), document_(document) {
  SceneObject& sun = scene.CreateObject("Editor Light");
  sun.transform().SetEulerAngles({52, -35, 0});
  sun.AddComponent<engine::Light>();
  light_ = sun;
  SceneObject& cam = scene.CreateObject("Editor Camera");
  cam.SetTag("MainCamera");
  engine::Camera& camera = cam.AddComponent<engine::Camera>();
  camera.fieldOfView = 50.0f;
  camera.backgroundColor = engine::Color::Hex(0x9fb7c9);
  camera.skyColor = engine::Color::Hex(0x6f8fa8);
  cameraObject_ = cam;
  SceneObject& holder = scene.CreateObject("Editor View");
  holder_ = holder;
  Rebuild();
}

RoadEditor::~RoadEditor() {
  for (const auto& r : {cameraObject_, light_, holder_})
    if (r) scene_.Destroy(r.get());
}

engine::Camera* RoadEditor::camera() const {
  return cameraObject_ ? cameraObject_->GetComponent<engine::Camera>() : nullptr;
}

void RoadEditor::SetVisible(bool visible) {
  for (const auto& r : {cameraObject_, light_, holder_})
    if (r) r->SetActive(visible);
}

// ---- the view ----------------------------------------------------------------------------------

void RoadEditor::Rebuild() {
  builtRevision_ = document_.revision();
  pickables_.clear();
  pickableOf_.clear();
  if (viewRoot_) scene_.Destroy(viewRoot_.get());
  viewRoot_ = nullptr;
  SceneObject* root = document_.root();
  if (!root || !holder_) return;
  // Copied under an inactive holder, so nothing of the game wakes up before it is switched off.
  const bool wasActive = holder_->activeSelf();
  holder_->SetActive(false);
  SceneObject& copy = scene_.Instantiate(*root, &holder_->transform());
  viewRoot_ = copy;
  std::vector<const SceneObject*> docTree, viewTree;
  engine::CollectTree(*root, docTree);
  engine::CollectTree(copy, viewTree);
  const size_t copied = viewTree.size();  // the edited node's objects, before the previews
  // An ordinary node's fortress is placed by the game when the node starts: shown where it
  // will stand, to be seen but not picked.
  if (const RoadNode* node = root->GetComponent<RoadNode>();
      node && node->levelType == LevelType::Level && node->fortressTransform && node->attachmentTransform) {
    SceneObject& fort = scene_.Instantiate(node->fortressTransform->gameObject(), &copy.transform());
    fort.transform().SetLocalPosition(node->attachmentTransform->localPosition() + node->fortAttachmentOffset);
    fort.transform().SetLocalRotation(node->attachmentTransform->localRotation());
    engine::CollectTree(fort, viewTree);
  }
  for (const SceneObject* v : viewTree)
    for (const auto& c : v->components())
      if (&c->Type() != &engine::Transform::StaticType() && !KeptInView(*c)) c->SetEnabled(false);
  // A gate shows its factor, or its skull, as it will in the game, though it never starts here.
  std::vector<NPCMultipliers*> gates;
  copy.GetComponentsInChildren(gates, true);
  for (NPCMultipliers* gate : gates) gate->ShowKind();

  // The copy has the edited tree's shape, object for object.
  std::unordered_map<const SceneObject*, SceneObject*> docToView;
  for (size_t i = 0; i < std::min(docTree.size(), copied); ++i)
    docToView[docTree[i]] = const_cast<SceneObject*>(viewTree[i]);
  for (const SceneObject* d : docTree) {
    if (d == root) continue;
    std::optional<EntryPath> entry = document_.EntryOf(*d);
    if (!entry || document_.ObjectAt(*entry) != d) continue;  // inside a copied template
    pickableOf_[docToView[d]] = pickables_.size();
    pickables_.push_back({*entry, docToView[d]});
  }
  // A marker for what draws nothing of its own.
  const auto box = engine::LoadAsset<engine::Mesh>("box");
  const auto marker = engine::LoadAsset<engine::Material>("materials/hint.json");
  for (const Pickable& p : pickables_) {
    Vec3 min, max;
    if (Bounds(p, min, max)) continue;
    SceneObject& m = scene_.CreateObject("Editor Marker", &p.view->transform());
    m.transform().SetLocalScale(Vec3(kMarkerSize) / glm::max(p.view->transform().lossyScale(), Vec3(1e-3f)));
    auto& r = m.AddComponent<engine::MeshRenderer>();
    r.mesh = box;
    r.SetSharedMaterial(marker);
  }
  holder_->SetActive(wasActive);
  if (selection_ && !ViewOf(*selection_)) selection_.reset();
  PlaceCamera();
}

SceneObject* RoadEditor::ViewOf(const EntryPath& entry) const {
  for (const Pickable& p : pickables_)
    if (p.entry == entry) return p.view.get();
  return nullptr;
}

float RoadEditor::RoadLength() const {
  if (const SceneObject* root = document_.root())
    if (const RoadNode* node = root->GetComponent<RoadNode>(); node && node->attachmentTransform)
      return std::max(4.0f, node->attachmentTransform->localPosition().z);
  return 16.0f;
}

void RoadEditor::ToggleView() { SetView(view_ == EditorView::TopDown ? EditorView::Play : EditorView::TopDown); }

void RoadEditor::SetView(EditorView view) {
  view_ = view;
  PlaceCamera();
}

void RoadEditor::PlaceCamera() {
  if (!cameraObject_) return;
  engine::Transform& t = cameraObject_->transform();
  engine::Camera& cam = *cameraObject_->GetComponent<engine::Camera>();
  const float length = RoadLength();
  if (view_ == EditorView::TopDown) {
    // High enough that the whole road, and a margin, fits the shorter way of the view.
    const float halfFov = 0.5f * cam.fieldOfView * engine::Mathf::Deg2Rad;
    const float aspect = std::max(0.1f, cam.aspect());
    const float visible = std::max(0.2f, 1.0f - panelFraction_);
    // Past the far end too, where the fortresses stand.
    const float halfAlong = 0.5f * length + 3.0f, halfAcross = 4.5f;
    const float height = std::max(halfAlong / std::tan(halfFov), halfAcross / (std::tan(halfFov) * aspect * visible));
    // The road in the middle of what the panel leaves free.
    const float worldWidth = 2.0f * height * std::tan(halfFov) * aspect;
    t.SetPosition({0.5f * panelFraction_ * worldWidth, height, 0.5f * length + 1.5f});
    t.SetEulerAngles({90, 0, 0});
  } else {
    Vec3 target{0, 0, 1.5f};
    if (const SceneObject* root = document_.root())
      if (const RoadNode* node = root->GetComponent<RoadNode>(); node && node->startPosition)
        target = node->startPosition->transform().localPosition();
    t.SetPosition(target + kPlayOffset);
    t.SetForward(glm::normalize(target + kPlayAim - (target + kPlayOffset)));

  }
}

bool RoadEditor::Bounds(const Pickable& p, Vec3& min, Vec3& max) const {
  min = Vec3(std::numeric_limits<float>::max());
  max = Vec3(std::numeric_limits<float>::lowest());
  bool any = false;
  std::vector<const SceneObject*> tree;
  engine::CollectTree(*p.view, tree);
  for (const SceneObject* o : tree) {
    if (!o->activeInHierarchy()) continue;
    // What a deeper entry draws is that entry's.
    const SceneObject* owner = o;
    while (owner && !pickableOf_.count(owner)) owner = Up(owner);
    if (owner != p.view.get()) continue;
    const auto* r = o->GetComponent<engine::MeshRenderer>();
    if (!r || !r->mesh) continue;
    Corners(r->mesh->bounds(), o->transform().localToWorldMatrix(), min, max);
    any = true;
  }
  return any;
}

// ---- the pointer -------------------------------------------------------------------------------

bool RoadEditor::Ray(Vec2 screen, Vec3& origin, Vec3& direction) const {
  const engine::Camera* cam = camera();
  if (!cam) return false;
  origin = cameraObject_->transform().position();
  const Vec3 far = cam->ScreenToWorldPoint({screen.x, screen.y, 10.0f});
  direction = glm::normalize(far - origin);
  return true;
}

std::optional<EntryPath> RoadEditor::Pick(Vec2 screen) const {
  Vec3 origin, dir;
  if (!Ray(screen, origin, dir)) return std::nullopt;
  struct Hit {
    const Pickable* p;
    float t, volume;
  };
  std::vector<Hit> hits;
  float nearest = std::numeric_limits<float>::max();
  for (const Pickable& p : pickables_) {
    if (!p.view || !p.view->activeInHierarchy()) continue;
    Vec3 min, max;
    if (!Bounds(p, min, max)) continue;
    const float t = HitBox(origin, dir, min, max);
    if (t < 0) continue;
    const Vec3 size = glm::max(max - min, Vec3(0.01f));
    hits.push_back({&p, t, size.x * size.y * size.z});
    nearest = std::min(nearest, t);
  }
  // Of what the ray meets first (within a short depth: a marker inside a ring, a mine on a
  // belt), the smallest: the thing you aimed at rather than the one it stands in.
  const Hit* best = nullptr;
  for (const Hit& h : hits)
    if (h.t <= nearest + kPickDepth && (!best || h.volume < best->volume)) best = &h;
  if (!best) return std::nullopt;
  return best->p->entry;
}

bool RoadEditor::RoadPoint(Vec2 screen, Vec3& world) const {
  Vec3 origin, dir;
  if (!Ray(screen, origin, dir) || std::fabs(dir.y) < 1e-5f) return false;
  const float t = -origin.y / dir.y;  // the road's surface is the node's y = 0
  if (t <= 0) return false;
  world = origin + dir * t;
  return true;
}

Vec3 RoadEditor::Snapped(Vec3 local) const {
  if (!snap.on) return local;
  auto to = [](float v, float step) { return step > 0 ? std::round(v / step) * step : v; };
  return {to(local.x, snap.lane), local.y, to(local.z, snap.row)};
}

void RoadEditor::Select(std::optional<EntryPath> entry) {
  selection_ = std::move(entry);
  dragging_ = false;
}

void RoadEditor::Update() {
  if (builtRevision_ != document_.revision()) Rebuild();
  PlaceCamera();  // the window may have changed shape
  if (!holder_ || !holder_->activeInHierarchy()) return;
  engine::Input& input = engine::Input::Of(scene_);
  const Vec2 at = input.mousePosition();
  if (input.GetMouseButtonDown(0)) {
    Select(Pick(at));
    pressed_ = selection_.has_value();
    pressAt_ = at;
    Vec3 road;
    if (pressed_ && RoadPoint(at, road)) {
      grabOffset_ = ViewOf(*selection_)->transform().position() - road;
      grabOffset_.y = 0;
    } else {
      pressed_ = false;
    }
  }
  if (pressed_ && input.GetMouseButton(0)) {
    if (!dragging_ && glm::length(at - pressAt_) >= kDragStartPixels) dragging_ = true;
    Vec3 road;
    SceneObject* v = selection_ ? ViewOf(*selection_) : nullptr;
    if (dragging_ && v && RoadPoint(at, road)) {
      const engine::Transform* parent = v->transform().parent();
      Vec3 world = road + grabOffset_;
      world.y = v->transform().position().y;
      Vec3 local = parent ? Vec3(parent->worldToLocalMatrix() * glm::vec4(world, 1.0f)) : world;
      local = Snapped(local);
      local.y = v->transform().localPosition().y;
      dragLocal_ = local;
      v->transform().SetLocalPosition(local);
    }
  }
  if (pressed_ && !input.GetMouseButtonUp(0) && !input.GetMouseButton(0)) {
    // A cancelled press (focus lost) is no release: the drag is abandoned, the view put back.
    pressed_ = dragging_ = false;
    builtRevision_ = -1;
  }
  if (pressed_ && input.GetMouseButtonUp(0)) {
    pressed_ = false;
    if (dragging_ && selection_) {
      dragging_ = false;
      std::string error;
      if (!document_.Move(*selection_, dragLocal_, error)) message_ = error;
      else message_.clear();
    }
    dragging_ = false;
  }
}

bool RoadEditor::SelectionRect(Vec2& min, Vec2& max) const {
  if (!selection_) return false;
  const engine::Camera* cam = camera();
  for (const Pickable& p : pickables_) {
    if (p.entry != *selection_) continue;
    Vec3 lo, hi;
    if (!cam || !Bounds(p, lo, hi)) return false;
    min = Vec2(std::numeric_limits<float>::max());
    max = Vec2(std::numeric_limits<float>::lowest());
    for (int i = 0; i < 8; ++i) {
      const Vec3 s = cam->WorldToScreenPoint({i & 1 ? hi.x : lo.x, i & 2 ? hi.y : lo.y, i & 4 ? hi.z : lo.z});
      if (s.z <= 0) return false;
      min = glm::min(min, Vec2(s));
      max = glm::max(max, Vec2(s));
    }
    return true;
  }
  return false;
}

// ---- commands ----------------------------------------------------------------------------------

bool RoadEditor::RotateSelected(float degrees) {
  if (!selection_) return (message_ = "nothing selected"), false;
  std::string error;
  if (!document_.Rotate(*selection_, degrees, error)) return (message_ = error), false;
  message_.clear();
  return true;
}

bool RoadEditor::DuplicateSelected() {
  if (!selection_) return (message_ = "nothing selected"), false;
  std::string error;
  EntryPath copy;
  // One row further up the road, so the copy is not hidden in the original.
  if (!document_.Duplicate(*selection_, {0, 0, std::max(snap.row, 0.5f)}, copy, error)) return (message_ = error), false;
  selection_ = copy;
  message_.clear();
  return true;
}

bool RoadEditor::DeleteSelected() {
  if (!selection_) return (message_ = "nothing selected"), false;
  std::string error;
  if (!document_.Delete(*selection_, error)) return (message_ = error), false;
  selection_.reset();
  message_.clear();
  return true;
}

bool RoadEditor::AddFromPalette(const std::string& templatePath, bool fortress) {
  // The middle of the view, on the road.
  Vec3 at{0, 0, 0.5f * RoadLength()};
  if (const engine::Camera* cam = camera()) {
    Vec3 road;
    if (RoadPoint({0.5f * cam->pixelWidth(), 0.5f * cam->pixelHeight()}, road)) at = road;
  }
  const EntryPath parent = fortress ? EntryPath{} : document_.MazeEntry();
  Vec3 local = at;
  if (SceneObject* p = document_.ObjectAt(parent))
    local = Vec3(p->transform().worldToLocalMatrix() * glm::vec4(at, 1.0f));
  local = Snapped(local);
  local.y = 0;
  std::string error;
  EntryPath added;
  if (!document_.Add(parent, templatePath, local, added, error)) return (message_ = error), false;
  selection_ = added;
  message_.clear();
  return true;
}

bool RoadEditor::Undo() {
  if (!document_.canUndo()) return (message_ = "nothing to undo"), false;
  message_ = "undid " + document_.undoLabel();
  return document_.Undo();
}

bool RoadEditor::Redo() {
  if (!document_.canRedo()) return (message_ = "nothing to redo"), false;
  message_ = "redid " + document_.redoLabel();
  return document_.Redo();
}
