/*
 * Keeps unordered lists of the components that register themselves, and once per frame turns them
 * into a FramePlan of flat arrays plus batches that index ranges of those arrays. BuildPlan clears
 * the plan, orders the active cameras, and PlanCamera fills one pass for each by running the mesh,
 * trail, particle and text planners in turn. All passes append to the same instance, blob,
 * particle and sprite arrays, so a batch is valid only while its elements stay contiguous. Overlay
 * drawers run after the cameras, and OnDraw then hands the plan to the backend if there is one.
 */
#include "engine/render/RenderSystem.h"

#include <algorithm>

#include <glm/gtc/matrix_transform.hpp>

#include "engine/render/RenderAssets.h"
#include "engine/render/Camera.h"
#include "engine/render/Light.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/ParticleSystem.h"
#include "engine/render/RenderTexture.h"
#include "engine/render/TextMesh.h"
#include "engine/render/TrailRenderer.h"
#include "engine/render/VirtualCamera.h"

namespace engine {

// ---- bookkeeping ------------------------------------------------------------------------------
namespace {
// The item stores its own position in the list, which makes removal constant time. The index must
// be negative while the item is in no list; adding an item twice does nothing.
template <class T>
void AddTo(std::vector<T*>& list, T& item) {
  if (item.registryIndex >= 0) return;
  item.registryIndex = static_cast<int>(list.size());
  list.push_back(&item);
}
// Moves the last element into the freed slot, so order is not kept: removing A from [A, B, C]
// leaves [C, B]. An item that is not at its recorded index is ignored.
template <class T>
void RemoveFrom(std::vector<T*>& list, T& item) {
  const int i = item.registryIndex;
  if (i < 0 || i >= static_cast<int>(list.size()) || list[i] != &item) return;
  list[i] = list.back();
  list[i]->registryIndex = i;
  list.pop_back();
  // Has to come last: when the item is itself the last element, the line that renumbers the moved
  // element has just written `i` back into it.
  item.registryIndex = -1;
}
}  // namespace

void RenderSystem::Add(MeshRenderer& r) { AddTo(renderers_, r); }
void RenderSystem::Remove(MeshRenderer& r) { RemoveFrom(renderers_, r); }
void RenderSystem::Add(Camera& c) { AddTo(cameras_, c); }
void RenderSystem::Remove(Camera& c) { RemoveFrom(cameras_, c); }
void RenderSystem::Add(Light& l) { AddTo(lights_, l); }
void RenderSystem::Remove(Light& l) { RemoveFrom(lights_, l); }
void RenderSystem::Add(ParticleSystem& p) { AddTo(particleSystems_, p); }
void RenderSystem::Remove(ParticleSystem& p) { RemoveFrom(particleSystems_, p); }
void RenderSystem::Add(TrailRenderer& t) { AddTo(trails_, t); }
void RenderSystem::Remove(TrailRenderer& t) { RemoveFrom(trails_, t); }
void RenderSystem::Add(TextMesh& t) { AddTo(texts_, t); }
void RenderSystem::Remove(TextMesh& t) { RemoveFrom(texts_, t); }
void RenderSystem::Add(VirtualCamera& v) { AddTo(rigs_, v); }
void RenderSystem::Remove(VirtualCamera& v) { RemoveFrom(rigs_, v); }

// Clamped to at least one pixel, so a window reporting 0 x 0 still gives a usable aspect ratio
// with no division by zero.
void RenderSystem::SetViewportSize(int width, int height) {
  width_ = std::max(1, width);
  height_ = std::max(1, height);
}

// Negative values become 0. A framebuffer size of 0 is also the initial value, which stands for a
// framebuffer the size of the viewport.
void RenderSystem::SetViewportPlacement(int x, int y, int framebufferWidth, int framebufferHeight) {
  viewportX_ = std::max(0, x);
  viewportY_ = std::max(0, y);
  framebufferWidth_ = std::max(0, framebufferWidth);
  framebufferHeight_ = std::max(0, framebufferHeight);
}

int RenderSystem::AddOverlayDrawer(std::function<void(Batch2D&)> drawer, int layer) {
  // Kept in drawing order: after every drawer of its layer and below.
  auto at = std::find_if(drawers_.begin(), drawers_.end(), [layer](const Drawer& d) { return d.layer > layer; });
  drawers_.insert(at, {nextDrawerId_, std::move(drawer), layer});
  return nextDrawerId_++;
}

// An unknown id, or one already removed, matches nothing and changes nothing.
void RenderSystem::RemoveOverlayDrawer(int id) {
  std::erase_if(drawers_, [id](const Drawer& d) { return d.id == id; });
}

void RenderSystem::OnLateFrame() {
  const float dt = scene().time().deltaTime;
  // A rig may disable itself or others while stepping; walk a snapshot by index.
  for (size_t i = 0; i < rigs_.size(); ++i) rigs_[i]->Step(dt);
}

void RenderSystem::OnDraw() {
  if (!backend_ && !planWithoutBackend) return;
  BuildPlan();
  // Replaces the count BuildPlan predicted with the number the backend reports; without a backend
  // the prediction stands.
  if (backend_) plan_.stats.drawCalls = backend_->Draw(plan_);
}

// ---- planning ---------------------------------------------------------------------------------

int FramePlan::CountDrawCalls() const {
  // One call per batch, one for all blobs of a pass together, and one for the sky when the pass
  // clears and its sky colour is not fully transparent. A clearing pass with a sky, two opaque
  // batches and some blobs, plus one overlay batch, counts 5.
  int n = static_cast<int>(overlayBatches.size());
  for (const CameraPass& p : passes)
    n += static_cast<int>(p.opaque.size() + p.transparent.size() + p.trails.size() + p.particles.size() + p.text.size()) +
         (p.blobCount > 0 ? 1 : 0) + (p.clear && p.skyColor.a > 0 ? 1 : 0);
  return n;
}

// Empties the vectors but generally keeps their capacity, so a steady scene stops allocating after
// the first frames. Every array has to be emptied together, because batches refer to the others by
// index.
void FramePlan::Clear() {
  instances.clear();
  blobs.clear();
  particles.clear();
  sprites.clear();
  passes.clear();
  overlayVertices.clear();
  overlayBatches.clear();
  stats = {};
}

// The returned reference is to the system's own plan, which the next call overwrites. The plan
// holds raw pointers to meshes, materials and textures, so those must outlive its use.
const FramePlan& RenderSystem::BuildPlan() {
  plan_.Clear();
  plan_.width = width_;
  plan_.height = height_;
  plan_.x = viewportX_;
  plan_.y = viewportY_;
  plan_.framebufferWidth = framebufferWidth_;
  plan_.framebufferHeight = framebufferHeight_;
  std::vector<Camera*>& order = cameraOrder_;
  order.clear();
  for (Camera* c : cameras_)
    if (c->isActiveAndEnabled()) order.push_back(c);
  // Cameras drawing into images go first, so the window's passes can show those images.
  std::stable_sort(order.begin(), order.end(), [](const Camera* a, const Camera* b) {
    // Image cameras sort before window cameras whatever their depth; depth decides only within
    // each group, and equal depths keep list order.
    if (bool(a->targetTexture) != bool(b->targetTexture)) return bool(a->targetTexture);
    return a->depth < b->depth;
  });
  bool windowCleared = false;
  for (size_t i = 0; i < order.size(); ++i) {
    PlanCamera(*order[i]);
    // Fetched only after PlanCamera has appended the pass, since growing the vector can move
    // earlier passes.
    CameraPass& pass = plan_.passes.back();
    pass.target = order[i]->targetTexture.get();
    // Each pass into an image clears it, but only the first window pass clears the window, so
    // later window cameras draw on top. An image camera and two window cameras give clear flags
    // true, true, false.
    pass.clear = pass.target || !windowCleared;
    if (!pass.target) windowCleared = true;
  }
  plan_.stats.cameras = static_cast<int>(order.size());
  overlay_.Clear();
  for (size_t i = 0; i < drawers_.size(); ++i) drawers_[i].fn(overlay_);
  plan_.overlayVertices = overlay_.vertices();
  plan_.overlayBatches = overlay_.batches();
  plan_.stats.drawCalls = plan_.CountDrawCalls();
  return plan_;
}

// Appends exactly one pass, which BuildPlan relies on when it reads the last one. The view vectors
// and colours must be set before the planners run, because those read them for culling, billboards
// and blob strength.
void RenderSystem::PlanCamera(const Camera& camera) {
  plan_.passes.emplace_back();
  CameraPass& pass = plan_.passes.back();
  const Transform& ct = camera.transform();
  pass.view = camera.viewMatrix();
  pass.projection = camera.projectionMatrix();
  pass.viewProjection = pass.projection * pass.view;
  pass.position = ct.position();
  pass.right = ct.right();
  pass.up = ct.up();
  pass.forward = ct.forward();
  pass.clearColor = camera.backgroundColor;
  pass.skyColor = camera.skyColor;
  pass.fogColor = camera.fogColor;
  pass.fogStart = camera.fogStart;
  pass.fogEnd = camera.fogEnd;
  const Light* light = nullptr;
  // A pass has one light: the first active one in the list. Removal reorders that list, so with
  // several active lights the chosen one can change when another is removed.
  for (const Light* l : lights_)
    if (l->isActiveAndEnabled()) {
      light = l;
      break;
    }
  if (light) {
    pass.lightDirection = light->transform().forward();
    // Intensity is multiplied in here, so a channel may exceed 1: 0.8 at intensity 2 gives 1.6.
    pass.lightColor = {light->color.r * light->intensity, light->color.g * light->intensity, light->color.b * light->intensity};
    pass.ambientSky = light->ambientSky;
    pass.ambientGround = light->ambientGround;
    pass.shadowStrength = light->shadowStrength;
  } else {
    // With no active light a fixed white light from a tilted direction is used, and the shadow
    // strength keeps the pass's default.
    pass.lightDirection = EulerToQuat({50, 30, 0}) * Vectors::forward;
    pass.lightColor = {1, 1, 1};
    pass.ambientSky = Color::Hex(0xb8d4f0);
    pass.ambientGround = Color::Hex(0x8a8070);
  }
  PlanMeshes(pass);
  PlanTrails(pass);
  PlanParticles(pass);
  PlanText(pass);
}

namespace {
// Six planes taken from a view-projection matrix by adding each of its first three rows to the
// fourth, or subtracting it. A point is inside a plane when its signed distance is not negative.
struct Frustum {
  Vec4 planes[6];
  explicit Frustum(const Mat4& m) {
    // glm matrices are indexed column first, so a row is gathered across the four columns.
    auto row = [&](int i) { return Vec4{m[0][i], m[1][i], m[2][i], m[3][i]}; };
    const Vec4 r0 = row(0), r1 = row(1), r2 = row(2), r3 = row(3);
    planes[0] = r3 + r0;
    planes[1] = r3 - r0;
    planes[2] = r3 + r1;
    planes[3] = r3 - r1;
    planes[4] = r3 + r2;
    planes[5] = r3 - r2;
    // Dividing by the normal's length turns the plane equation into a true distance, which
    // SphereVisible needs to compare it with a radius.
    for (Vec4& p : planes) p /= glm::length(Vec3(p));
  }
  // Rejects a sphere only when it lies wholly behind one plane: at distance -0.5 a radius of 1
  // stays and a radius of 0.4 goes. Spheres just outside a corner may still pass, which costs a
  // draw but loses nothing visible.
  bool SphereVisible(const Vec3& c, float r) const {
    for (const Vec4& p : planes)
      if (glm::dot(Vec3(p), c) + p.w < -r) return false;
    return true;
  }
};

// Compares squared lengths of the three axis columns, so only one square root is needed.
float MaxScale(const Mat4& m) {
  return std::sqrt(std::max({glm::dot(Vec3(m[0]), Vec3(m[0])), glm::dot(Vec3(m[1]), Vec3(m[1])), glm::dot(Vec3(m[2]), Vec3(m[2]))}));
}
}  // namespace

// First culls and sorts renderer indices into opaque and transparent lists, adding blobs on the
// way, then emits instances in sorted order. Renderers without a mesh, material or indices are
// skipped and not counted as culled.
void RenderSystem::PlanMeshes(CameraPass& pass) {
  const Frustum frustum(pass.viewProjection);
  const double now = scene().time().timeAsDouble;
  sort_.clear();
  transparentSort_.clear();
  pass.blobFirst = static_cast<uint32_t>(plan_.blobs.size());
  for (uint32_t i = 0; i < renderers_.size(); ++i) {
    const MeshRenderer& r = *renderers_[i];
    const Mesh* mesh = r.mesh.get();
    const Material* material = r.drawnMaterial();
    if (!mesh || !material || mesh->indices.empty()) continue;
    const Mat4& m = r.transform().localToWorldMatrix();
    const Bounds& b = mesh->bounds();
    const Vec3 centre = Vec3(m * Vec4(b.center(), 1.0f));
    // Half the box diagonal times the largest axis scale, so the sphere encloses the mesh in any
    // rotation. A 1 x 1 x 1 box at scale 2 gives about 0.866 * 2 = 1.73.
    const float radius = glm::length(b.size()) * 0.5f * MaxScale(m);
    if (!frustum.SphereVisible(centre, radius)) {
      ++plan_.stats.culled;
      continue;
    }
    if (material->transparent()) {
      // Depth is measured along the view direction, not as straight distance from the camera.
      transparentSort_.push_back({glm::dot(centre - pass.position, pass.forward), i});
    } else {
      // Material in the high half and mesh in the low half, so sorting groups by material first
      // and by mesh within it, which lets emit merge neighbours.
      sort_.push_back({(uint64_t(material->serial()) << 32) | mesh->serial(), i});
    }
    if (r.blobShadow) {
      const Vec3 p = r.transform().position();
      const Vec3 s = r.transform().lossyScale();
      // Without an explicit radius, takes 0.75 of the wider scaled side: a 1 x 1 base at scale 2
      // gives 1.5, drawn 3 across. Absolute values keep mirrored scales from giving a negative
      // size.
      const float radiusOnGround =
          r.shadowRadius > 0 ? r.shadowRadius : std::max(b.size().x * std::fabs(s.x), b.size().z * std::fabs(s.z)) * 0.75f;
      InstanceData blob;
      // Built from position and size only, so the blob stays flat when the object tilts. The small
      // lift keeps it from coinciding with a floor at the object's own height.
      blob.model = glm::scale(glm::translate(Mat4(1.0f), {p.x, p.y + 0.015f, p.z}), {radiusOnGround * 2, 1, radiusOnGround * 2});
      blob.color = {0, 0, 0, pass.shadowStrength};
      plan_.blobs.push_back(blob);
    }
  }
  pass.blobCount = static_cast<uint32_t>(plan_.blobs.size()) - pass.blobFirst;

  // Appends one instance and joins it to the last batch if mesh and material match, otherwise
  // opens a new one. Items sorted A, A, B give batches of 2 and 1. Looking only at the last batch
  // keeps each range contiguous.
  auto emit = [&](uint32_t rendererIndex, std::vector<MeshBatch>& batches, bool mergeWithLast) {
    const MeshRenderer& r = *renderers_[rendererIndex];
    const Mesh* mesh = r.mesh.get();
    const Material* material = r.drawnMaterial();
    if (!mergeWithLast || batches.empty() || batches.back().mesh != mesh || batches.back().material != material) {
      MeshBatch batch;
      batch.mesh = mesh;
      batch.material = material;
      // Read before the instance is pushed, so it is the index of the batch's first instance.
      batch.first = static_cast<uint32_t>(plan_.instances.size());
      batches.push_back(batch);
      ++plan_.stats.batches;
    }
    // Per-renderer overrides end up in the instance data, so renderers with different property
    // blocks can still share a batch.
    const ResolvedSurface s = ResolveSurface(*material, r.HasPropertyBlock() ? &r.propertyBlock() : nullptr, now);
    InstanceData d;
    d.model = r.transform().localToWorldMatrix();
    d.color = s.color.ToVec4();
    d.uvScaleOffset = s.uvScaleOffset;
    d.params = {s.emission, 0, 0, 0};
    plan_.instances.push_back(d);
    ++batches.back().count;
    ++plan_.stats.instances;
    plan_.stats.triangles += static_cast<int>(mesh->triangleCount());
  };

  std::sort(sort_.begin(), sort_.end(), [](const SortItem& a, const SortItem& b) { return a.key < b.key; });
  for (const SortItem& item : sort_) emit(item.renderer, pass.opaque, true);
  // Back to front; neighbours with the same mesh and material still share a call.
  std::sort(transparentSort_.begin(), transparentSort_.end(),
            [](const TransparentItem& a, const TransparentItem& b) { return a.depth > b.depth; });
  for (const TransparentItem& item : transparentSort_) emit(item.renderer, pass.transparent, true);
}

namespace {
// The static pointer keeps the sprite alive and gives every caller the same address, which the key
// comparison in PlanParticles depends on.
const Texture* SoftCircle() {
  static const std::shared_ptr<Texture> t = Texture::Builtin("soft-circle");
  return t.get();
}
}  // namespace

// Collects the distinct texture and blend pairs first, then scans all systems once per pair.
// Systems using A, B, A thus give two batches, in order of first appearance; the particles are not
// sorted by depth.
void RenderSystem::PlanParticles(CameraPass& pass) {
  // One batch per texture and blending; usually every system shares the soft sprite.
  struct Key {
    const Texture* texture;
    RenderMode blend;
  };
  // Room for eight distinct pairs per camera; systems whose pair finds no slot add no particles to
  // the pass.
  Key keys[8];
  int keyCount = 0;
  auto keyOf = [](const ParticleSystem& ps) {
    const Material* m = ps.material.get();
    const Texture* t = m && m->mainTexture ? m->mainTexture.get() : SoftCircle();
    // Any mode other than additive, including a missing material, is drawn as transparent.
    const RenderMode blend = m && m->renderMode == RenderMode::Additive ? RenderMode::Additive : RenderMode::Transparent;
    return Key{t, blend};
  };
  for (const ParticleSystem* ps : particleSystems_) {
    if (ps->particleCount() == 0) continue;
    const Key k = keyOf(*ps);
    bool found = false;
    for (int i = 0; i < keyCount; ++i) found |= keys[i].texture == k.texture && keys[i].blend == k.blend;
    if (!found && keyCount < 8) keys[keyCount++] = k;
  }
  for (int i = 0; i < keyCount; ++i) {
    ParticleBatch batch;
    batch.texture = keys[i].texture;
    batch.blend = keys[i].blend;
    batch.first = static_cast<uint32_t>(plan_.particles.size());
    for (const ParticleSystem* ps : particleSystems_) {
      if (ps->particleCount() == 0) continue;
      const Key k = keyOf(*ps);
      if (k.texture != batch.texture || k.blend != batch.blend) continue;
      const Color tint = ps->material ? ps->material->color : Color{1, 1, 1, 1};
      for (const ParticleSystem::Particle& p : ps->particles()) {
        const Color c = ps->ColorOf(p);
        plan_.particles.push_back({Vec4(ps->WorldPosition(p), ps->SizeOf(p)), Vec4{c.r * tint.r, c.g * tint.g, c.b * tint.b, c.a * tint.a}});
      }
    }
    batch.count = static_cast<uint32_t>(plan_.particles.size()) - batch.first;
    plan_.stats.particles += static_cast<int>(batch.count);
    if (batch.count) pass.particles.push_back(batch);
  }
}

// Turns each trail into a ribbon facing this camera, so its vertices are rebuilt for every pass. A
// trail needs two points to have a segment.
void RenderSystem::PlanTrails(CameraPass& pass) {
  const size_t before = pass.trails.size();
  for (const TrailRenderer* tr : trails_) {
    const auto& pts = tr->points();
    if (pts.size() < 2) continue;
    const Material* m = tr->material.get();
    const Texture* tex = m && m->mainTexture ? m->mainTexture.get() : nullptr;
    const RenderMode blend = m && m->renderMode == RenderMode::Additive ? RenderMode::Additive : RenderMode::Transparent;
    SpriteBatch* batch = nullptr;
    // A batch can be extended only if its vertices end exactly where the sprite array ends. Trails
    // with textures A, B, A therefore make three batches, not two.
    for (size_t i = before; i < pass.trails.size(); ++i)
      if (pass.trails[i].texture == tex && pass.trails[i].blend == blend && pass.trails[i].first + pass.trails[i].count == plan_.sprites.size())
        batch = &pass.trails[i];
    if (!batch) {
      pass.trails.push_back({tex, SpriteKind::Plain, blend, static_cast<uint32_t>(plan_.sprites.size()), 0});
      batch = &pass.trails.back();
    }
    const Color tint = m ? m->color : Color{1, 1, 1, 1};
    // Computes the two border points, colour and texture coordinate of the ribbon at one trail
    // point. Width and colour follow the point's age, not its position along the trail.
    auto edge = [&](size_t i, Vec3& left, Vec3& right, Vec4& color, float& u) {
      const Vec3 p = pts[i].position;
      // Runs from the previous point to the next, which smooths corners; the clamped indices make
      // it one-sided at both ends.
      const Vec3 tangent = pts[std::min(i + 1, pts.size() - 1)].position - pts[i > 0 ? i - 1 : 0].position;
      Vec3 side = SafeNormalize(glm::cross(tangent, pass.position - p));
      // The cross product vanishes when neighbouring points coincide or the trail runs straight at
      // the camera; the camera's right vector then stands in.
      if (side == Vec3{0, 0, 0}) side = pass.right;
      const float a = tr->AgeFraction(pts[i].born);
      const float w = Mathf::LerpUnclamped(tr->startWidth, tr->endWidth, a) * 0.5f;
      left = p - side * w;
      right = p + side * w;
      const Color c{Mathf::LerpUnclamped(tr->startColor.r, tr->endColor.r, a), Mathf::LerpUnclamped(tr->startColor.g, tr->endColor.g, a),
                    Mathf::LerpUnclamped(tr->startColor.b, tr->endColor.b, a), Mathf::LerpUnclamped(tr->startColor.a, tr->endColor.a, a)};
      color = {c.r * tint.r, c.g * tint.g, c.b * tint.b, c.a * tint.a};
      u = a;
    };
    Vec3 l0, r0, l1, r1;
    Vec4 c0, c1;
    float u0, u1;
    edge(0, l0, r0, c0, u0);
    // Each segment adds two triangles and passes its far edge on as the next near edge, so
    // segments join without gaps: 3 points give 12 vertices.
    for (size_t i = 1; i < pts.size(); ++i) {
      edge(i, l1, r1, c1, u1);
      const SpriteVertex quad[6] = {{l0, {u0, 0}, c0, {}}, {r0, {u0, 1}, c0, {}}, {r1, {u1, 1}, c1, {}},
                                    {l0, {u0, 0}, c0, {}}, {r1, {u1, 1}, c1, {}}, {l1, {u1, 0}, c1, {}}};
      plan_.sprites.insert(plan_.sprites.end(), std::begin(quad), std::end(quad));
      batch->count += 6;
      l0 = l1, r0 = r1, c0 = c1, u0 = u1;
    }
  }
}

// Lays each text's glyph quads out in world space. Texts next to each other in the list that use
// the same atlas share a batch, provided nothing else was added to the sprite array in between.
void RenderSystem::PlanText(CameraPass& pass) {
  for (TextMesh* t : texts_) {
    if (t->text.empty()) continue;
    Font* font = t->resolvedFont();
    if (!font) continue;
    const TextLayout& layout = t->layout();
    if (layout.quads.empty()) continue;
    const Texture* atlas = &font->atlas();
    if (pass.text.empty() || pass.text.back().texture != atlas || pass.text.back().first + pass.text.back().count != plan_.sprites.size())
      pass.text.push_back({atlas, SpriteKind::DistanceField, RenderMode::Transparent, static_cast<uint32_t>(plan_.sprites.size()), 0});
    SpriteBatch& batch = pass.text.back();
    const Transform& tr = t->transform();
    Vec3 origin, ax, ay;
    // A billboard keeps its position and scale but takes its axes from the camera, ignoring its
    // own rotation. Otherwise the matrix columns supply origin and axes with rotation and scale
    // included.
    if (t->billboard) {
      const Vec3 s = tr.lossyScale();
      origin = tr.position();
      ax = pass.right * s.x;
      ay = pass.up * s.y;
    } else {
      const Mat4& m = tr.localToWorldMatrix();
      origin = Vec3(m[3]);
      ax = Vec3(m[0]);
      ay = Vec3(m[1]);
    }
    const Vec4 color = t->color.ToVec4();
    // Outline colour and width share one vector, so the outline's alpha is not passed on as such:
    // it only switches the width to 0 when it is not positive.
    const Vec4 aux{t->outlineColor.r, t->outlineColor.g, t->outlineColor.b, t->outlineColor.a > 0 ? t->outlineWidth : 0.0f};
    for (const GlyphQuad& q : layout.quads) {
      const Vec3 p00 = origin + ax * q.min.x + ay * q.min.y, p10 = origin + ax * q.max.x + ay * q.min.y;
      const Vec3 p11 = origin + ax * q.max.x + ay * q.max.y, p01 = origin + ax * q.min.x + ay * q.max.y;
      // Two triangles sharing the p00 to p11 diagonal; the colour and outline values are repeated
      // in all six vertices, so texts that differ in them can still share a batch.
      const SpriteVertex quad[6] = {{p00, q.uvMin, color, aux}, {p10, {q.uvMax.x, q.uvMin.y}, color, aux}, {p11, q.uvMax, color, aux},
                                    {p00, q.uvMin, color, aux}, {p11, q.uvMax, color, aux}, {p01, {q.uvMin.x, q.uvMax.y}, color, aux}};
      plan_.sprites.insert(plan_.sprites.end(), std::begin(quad), std::end(quad));
      batch.count += 6;
    }
  }
}

}  // namespace engine
