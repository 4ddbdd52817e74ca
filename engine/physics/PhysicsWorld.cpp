#include "engine/physics/PhysicsWorld.h"

#include <algorithm>
#include <cmath>

#include "engine/core/Log.h"
#include "engine/core/Prefetch.h"
#include "engine/core/SceneObject.h"
#include "engine/core/Transform.h"
#include "engine/physics/BulletGlue.h"
#include "engine/physics/BulletMemory.h"
#include "engine/physics/CapsuleBoxAlgorithm.h"
#include "engine/physics/ContactReduction.h"
#include "engine/physics/CrowdBroadphase.h"
#include "engine/physics/PairDispatch.h"
#include "engine/physics/RayIndex.h"
#include "engine/physics/StepWorld.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Rigidbody.h"

namespace engine {

using detail::FromBt;
using detail::PhysicsBody;
using detail::SyncRecord;
using detail::ToBt;

namespace {
// Bullet's own thresholds suit metre-sized crates; units here walk at half a unit per second.
constexpr float kSleepLinear = 0.05f;
constexpr float kSleepAngular = 0.05f;
constexpr float kMinMass = 1e-4f;

btVector3 LinearFactor(RigidbodyConstraints c) {
  const auto bit = [c](RigidbodyConstraints f) { return HasAll(c, f) ? 0.0f : 1.0f; };
  return {bit(RigidbodyConstraints::FreezePositionX), bit(RigidbodyConstraints::FreezePositionY),
          bit(RigidbodyConstraints::FreezePositionZ)};
}
btVector3 AngularFactor(RigidbodyConstraints c) {
  const auto bit = [c](RigidbodyConstraints f) { return HasAll(c, f) ? 0.0f : 1.0f; };
  return {bit(RigidbodyConstraints::FreezeRotationX), bit(RigidbodyConstraints::FreezeRotationY),
          bit(RigidbodyConstraints::FreezeRotationZ)};
}
/// Equal, NaN included: a NaN field must not count as changed at every step.
bool Same(float a, float b) { return a == b || (a != a && b != b); }

/// Asks for the memory a walk over the sync records will read a few records from now: each
/// record's transform and Bullet body lie elsewhere, and without this the walk waits on one
/// cache miss after another.
constexpr size_t kLookAhead = 8;
template <class T>
inline void Prefetch(const T* object, size_t bytes = sizeof(T)) {
  PrefetchLines(object, bytes);
}
/// The part of a Bullet body the sync reads and writes: its poses and its activation state.
constexpr size_t kBulletBodyBytes = 256;

/// Bullet keeps (1 - damping)^dt of a velocity each step; drag is a per-second exponential rate.
float DampingOf(float drag) { return std::clamp(1.0f - std::exp(-std::max(0.0f, drag)), 0.0f, 1.0f); }
}  // namespace

PhysicsWorld::PhysicsWorld(Scene& scene) : SceneSystem(scene) {
  detail::InstallBulletMemory();  // before this world makes its first Bullet object
  // Bullet's own pools of manifolds and pair algorithms (4096 each by default) are touched whole
  // when made: several MiB for every scene, however few bodies it holds. The arena above hands out
  // the same objects in the order they are asked for, close together and only as needed, so the
  // pools stay small wherever it is installed.
  btDefaultCollisionConstructionInfo pools;
  if (detail::BulletMemoryInstalled()) {
    pools.m_defaultMaxPersistentManifoldPoolSize = 16;
    pools.m_defaultMaxCollisionAlgorithmPoolSize = 16;
  }
  config_ = std::make_unique<btDefaultCollisionConfiguration>(pools);
  dispatcher_ = std::make_unique<detail::PairDispatcher>(config_.get());
  for (auto [a, b] : {std::pair{CAPSULE_SHAPE_PROXYTYPE, BOX_SHAPE_PROXYTYPE}, std::pair{BOX_SHAPE_PROXYTYPE, CAPSULE_SHAPE_PROXYTYPE}}) {
    capsuleBox_.push_back(std::make_unique<detail::CapsuleBoxCreateFunc>(config_->getCollisionAlgorithmCreateFunc(a, b)));
    dispatcher_->registerCollisionCreateFunc(a, b, capsuleBox_.back().get());
  }
  auto broadphase = std::make_unique<detail::CrowdBroadphase>();
  broadphase->SetCrowdLayers(detail::CrowdLayersOf(matrix_));
  crowdBroadphase_ = broadphase.get();
  broadphase_ = std::move(broadphase);
  // Units cannot turn: the solver may take one point per normal of each of their contacts.
  solver_ = std::make_unique<detail::ReducingSolver>();
  world_ = std::make_unique<detail::StepWorld>(dispatcher_.get(), broadphase_.get(), solver_.get(), config_.get());
  world_->setGravity(btVector3(0, -9.81f, 0));
  filter_ = std::make_unique<detail::PairFilter>(matrix_);
  shapes_ = std::make_unique<detail::ShapeCache>();
  rays_ = std::make_unique<detail::RayIndex>();
  world_->getPairCache()->setOverlapFilterCallback(filter_.get());
  store_ = std::make_unique<detail::BodyStore>();
}

PhysicsWorld::~PhysicsWorld() {
  // The scene unregisters every component before its systems go; anything still here belongs
  // to components that outlive the world, which must not call back into it.
  for (auto& slot : slots_)
    if (slot.collider) {
      slot.collider->world_ = nullptr;
      slot.collider->slot_ = -1;
    }
  for (auto& body : bodies_) {
    if (body->owner) {
      body->owner->body_ = nullptr;
      body->owner->world_ = nullptr;
    }
    RemoveFromBullet(*body);
  }
  for (Rigidbody* rb : pendingBodies_) rb->world_ = nullptr;
  bodies_.clear();
  world_.reset();
}

Vec3 PhysicsWorld::gravity() const { return FromBt(world_->getGravity()); }

void PhysicsWorld::SetGravity(const Vec3& g) {
  world_->setGravity(ToBt(g));
  // Bullet only tells awake bodies; sleeping ones must not wake to the old gravity.
  for (auto& body : bodies_)
    if (body->kind == PhysicsBody::Kind::Dynamic && body->bt && body->useGravity) body->bt->setGravity(ToBt(g));
}

void PhysicsWorld::SetLayerMatrix(const LayerMatrix& matrix) {
  matrix_ = matrix;
  crowdBroadphase_->SetCrowdLayers(detail::CrowdLayersOf(matrix_));
  // Bullet consults the filter only when a pair first appears: adding every body again makes
  // the new matrix hold for pairs that exist already.
  for (auto& body : bodies_)
    if (body->inWorld) {
      RemoveFromBullet(*body);
      AddToBullet(*body);
    }
}

LayerMask PhysicsWorld::DefaultRaycastLayers() { return {~(1u << Layers::IgnoreRaycast)}; }

size_t PhysicsWorld::bodyCount() const { return static_cast<size_t>(world_->getNumCollisionObjects()); }

int PhysicsWorld::bodyArrangements() const { return store_->arrangements(); }

// ---- registration ---------------------------------------------------------------------------------

Rigidbody* PhysicsWorld::NearestRigidbody(const Collider& collider) {
  for (const Transform* t = &collider.transform(); t; t = t->parent())
    for (const auto& c : t->gameObject().components())
      if (c->Type().IsA(Rigidbody::StaticType()) && c->isActiveAndEnabled()) return static_cast<Rigidbody*>(c.get());
  return nullptr;
}

Rigidbody* PhysicsWorld::AttachedRigidbody(const Collider& c) const {
  const detail::ColliderSlot& slot = slots_[c.slot_];
  if (slot.body) return slot.body->attached;
  return NearestRigidbody(c);
}

void PhysicsWorld::NoteSettingsChanged(Body& body) { sync_[body.index].flags |= SyncRecord::kSettings; }

bool PhysicsWorld::SettingsPending(const Body& body) const { return sync_[body.index].flags & SyncRecord::kSettings; }

void PhysicsWorld::NoteShapeChanged(int slot) {
  // A collider waiting to be placed reads its fields when it is.
  if (Body* body = slots_[slot].body) sync_[body->index].flags |= SyncRecord::kShape;
}

void PhysicsWorld::MarkShapeDirty(Body& body) {
  body.shapeDirty = true;
  sync_[body.index].flags |= SyncRecord::kShape;
}

void PhysicsWorld::AddCollider(Collider& c) {
  int slot;
  if (!freeSlots_.empty()) {
    slot = freeSlots_.back();
    freeSlots_.pop_back();
  } else {
    slot = static_cast<int>(slots_.size());
    slots_.emplace_back();
  }
  detail::ColliderSlot& s = slots_[slot];
  s.collider = &c;
  s.body = nullptr;
  s.pending = true;
  c.world_ = this;
  c.slot_ = slot;
  pendingColliders_.push_back(slot);
}

void PhysicsWorld::RemoveCollider(Collider& c) {
  const int slot = c.slot_;
  detail::ColliderSlot& s = slots_[slot];
  // Those it leaves may still ask whose it was, even when its object was just deactivated.
  Rigidbody* had = AttachedRigidbody(c);
  if (s.pending) std::erase(pendingColliders_, slot);
  if (s.body) DetachCollider(slot);
  s.collider = nullptr;
  s.pending = false;
  ++s.generation;
  freeSlots_.push_back(slot);
  c.world_ = nullptr;
  c.slot_ = -1;
  c.leavingFrom_ = had;
  SendExitsOf(slot, c);
  c.leavingFrom_ = nullptr;
}

void PhysicsWorld::AddRigidbody(Rigidbody& rb) {
  rb.world_ = this;
  pendingBodies_.push_back(&rb);
}

void PhysicsWorld::RemoveRigidbody(Rigidbody& rb) {
  std::erase(pendingBodies_, &rb);
  if (rb.body_) {
    Body& body = *rb.body_;
    UnplaceChildrenOf(body);
    rb.body_ = nullptr;
    DestroyBody(body);
  }
  rb.world_ = nullptr;
  rb.pendingVelocity_ = rb.pendingAngularVelocity_ = rb.pendingForce_ = rb.pendingTorque_ =
      rb.pendingTorqueImpulse_ = Vec3(0.0f);
}

// ---- bodies ------------------------------------------------------------------------------------

PhysicsWorld::Body& PhysicsWorld::NewBody() {
  auto owned = std::make_unique<Body>();
  owned->index = static_cast<int>(bodies_.size());
  sync_.emplace_back().body = owned.get();
  bodies_.push_back(std::move(owned));
  return *bodies_.back();
}

void PhysicsWorld::DestroyBody(Body& body) {
  RemoveFromBullet(body);
  const int index = body.index;
  std::unique_ptr<Body> doomed = std::move(bodies_[index]);
  if (index + 1 != static_cast<int>(bodies_.size())) {
    bodies_[index] = std::move(bodies_.back());
    bodies_[index]->index = index;
    sync_[index] = sync_.back();
  }
  bodies_.pop_back();
  sync_.pop_back();
}

void PhysicsWorld::DetachCollider(int slot) {
  detail::ColliderSlot& s = slots_[slot];
  Body& body = *s.body;
  s.body = nullptr;
  if (body.owner) {
    std::erase(body.colliders, slot);
    MarkShapeDirty(body);
    return;
  }
  if (body.attached && body.attached->body_) std::erase(body.attached->body_->riders, slot);
  DestroyBody(body);
}

void PhysicsWorld::UnplaceChildrenOf(Body& rigidBody) {
  // Its colliders stay registered (their trigger pairs live on) and are placed again, as static
  // colliders or on a rigid body further up, at the next step.
  for (int slot : rigidBody.colliders) {
    slots_[slot].body = nullptr;
    slots_[slot].pending = true;
    pendingColliders_.push_back(slot);
  }
  rigidBody.colliders.clear();
  std::vector<int> riders = std::move(rigidBody.riders);
  rigidBody.riders.clear();
  for (int slot : riders) {
    Body* rider = slots_[slot].body;
    slots_[slot].body = nullptr;
    slots_[slot].pending = true;
    pendingColliders_.push_back(slot);
    if (rider) DestroyBody(*rider);
  }
  MarkShapeDirty(rigidBody);
}

void PhysicsWorld::AddToBullet(Body& body) {
  if (body.inWorld || !body.bt) return;
  // The pair filter reads these first, from the proxies the broad phase already holds in cache:
  // two solid bodies meet only where the contact table says so, and in a crowd most pairs are
  // unit and unit, which it then turns away without looking further. Triggers and shapeless
  // bodies always go on to the full test.
  const uint32_t mask = body.trigger || !body.solid ? ~0u : matrix_.ContactMask(body.layer);
  world_->addRigidBody(body.bt.get(), static_cast<int>(1u << (body.layer & 31)), static_cast<int>(mask));
  body.inWorld = true;
  triggerBodies_ += body.trigger;
  rays_->Insert(body);
  // Every settings change goes through here: what the write-back needs of them is read now.
  SyncRecord& sync = sync_[body.index];
  sync.flags &= ~(SyncRecord::kWriteBack | SyncRecord::kTurns);
  if (body.kind == PhysicsBody::Kind::Dynamic) sync.flags |= SyncRecord::kWriteBack;
  if (!HasAll(body.constraints, RigidbodyConstraints::FreezeRotation)) sync.flags |= SyncRecord::kTurns;
}

void PhysicsWorld::RemoveFromBullet(Body& body) {
  if (!body.inWorld) return;
  rays_->Remove(body);
  triggerBodies_ -= body.trigger;
  world_->removeRigidBody(body.bt.get());
  body.inWorld = false;
  sync_[body.index].flags &= ~SyncRecord::kWriteBack;
}

void PhysicsWorld::ApplySettings(Body& body) {
  btRigidBody& bt = *body.bt;
  int flags = bt.getCollisionFlags() &
              ~(btCollisionObject::CF_STATIC_OBJECT | btCollisionObject::CF_KINEMATIC_OBJECT |
                btCollisionObject::CF_NO_CONTACT_RESPONSE);
  if (!body.solid) flags |= btCollisionObject::CF_NO_CONTACT_RESPONSE;

  if (body.kind == PhysicsBody::Kind::Dynamic) {
    Rigidbody& rb = *body.owner;
    body.mass = rb.mass();
    body.drag = rb.drag();
    body.angularDrag = rb.angularDrag();
    body.useGravity = rb.useGravity();
    body.constraints = rb.constraints();
    float mass = rb.mass();
    if (!(mass >= kMinMass)) {
      Log::Warning("Rigidbody on '" + rb.name() + "': mass must be above 0; simulated as 0.0001");
      mass = kMinMass;
    }
    btVector3 inertia(0, 0, 0);
    body.shape->calculateLocalInertia(mass, inertia);
    bt.setMassProps(mass, inertia);
    bt.setCollisionFlags(flags);
    bt.setLinearFactor(LinearFactor(rb.constraints()));
    bt.setAngularFactor(AngularFactor(rb.constraints()));
    bt.updateInertiaTensor();
    // Frozen axes keep no velocity: Bullet would otherwise go on integrating what was there.
    bt.setLinearVelocity(bt.getLinearVelocity() * bt.getLinearFactor());
    bt.setAngularVelocity(bt.getAngularVelocity() * bt.getAngularFactor());
    // A body that may not turn has no angular velocity, so Bullet's gyroscopic term is zero for
    // it; the solver would still work it out for every such body on every step.
    const bool turns = !HasAll(rb.constraints(), RigidbodyConstraints::FreezeRotation);
    bt.setFlags((bt.getFlags() & ~(BT_DISABLE_WORLD_GRAVITY | BT_ENABLE_GYROSCOPIC_FORCE_IMPLICIT_BODY)) |
                (rb.useGravity() ? 0 : BT_DISABLE_WORLD_GRAVITY) | (turns ? BT_ENABLE_GYROSCOPIC_FORCE_IMPLICIT_BODY : 0));
    bt.setGravity(rb.useGravity() ? world_->getGravity() : btVector3(0, 0, 0));
    bt.setDamping(DampingOf(rb.drag()), DampingOf(rb.angularDrag()));
    bt.setSleepingThresholds(kSleepLinear, kSleepAngular);
    bt.forceActivationState(ACTIVE_TAG);
    bt.activate(true);
    return;
  }
  bt.setMassProps(0, btVector3(0, 0, 0));
  bt.setLinearFactor(btVector3(1, 1, 1));
  bt.setAngularFactor(btVector3(1, 1, 1));
  bt.setLinearVelocity(btVector3(0, 0, 0));
  bt.setAngularVelocity(btVector3(0, 0, 0));
  if (body.kind == PhysicsBody::Kind::Static) {
    bt.setCollisionFlags(flags | btCollisionObject::CF_STATIC_OBJECT);
  } else {
    bt.setCollisionFlags(flags | btCollisionObject::CF_KINEMATIC_OBJECT);
    bt.forceActivationState(DISABLE_DEACTIVATION);
  }
  if (body.owner) body.constraints = body.owner->constraints();
}

bool PhysicsWorld::SettingsChanged(const Body& body) const {
  const Rigidbody& rb = *body.owner;
  if (rb.isKinematic() != (body.kind == PhysicsBody::Kind::Kinematic)) return true;
  if (body.kind == PhysicsBody::Kind::Kinematic) return false;
  return !Same(rb.mass(), body.mass) || !Same(rb.drag(), body.drag) || !Same(rb.angularDrag(), body.angularDrag) ||
         rb.useGravity() != body.useGravity || rb.constraints() != body.constraints;
}

void PhysicsWorld::RefreshSettings(Body& body) {
  const auto kind = body.owner->isKinematic() ? PhysicsBody::Kind::Kinematic : PhysicsBody::Kind::Dynamic;
  if (body.shapeDirty || !body.bt) {
    body.kind = kind;  // applied when the shape is built (the flag stays until then)
    return;
  }
  if (SettingsChanged(body)) {
    RemoveFromBullet(body);
    body.kind = kind;
    ApplySettings(body);
    AddToBullet(body);
  }
  sync_[body.index].flags &= ~SyncRecord::kSettings;
}

int PhysicsWorld::SlotOf(const Body& body, int childIndex) const {
  if (body.colliders.empty()) return -1;
  if (body.compound) return childIndex >= 0 && childIndex < static_cast<int>(body.colliders.size()) ? body.colliders[childIndex] : -1;
  return body.colliders[0];
}

void PhysicsWorld::RebuildShape(Body& body) {
  RemoveFromBullet(body);  // before its flags change: the world counts its triggers
  Transform& t = *body.transform;
  const Vec3 position = t.position();
  const Quat rotation = t.rotation();
  const Vec3 scale = t.lossyScale();
  std::shared_ptr<btCollisionShape> shape;
  std::vector<std::shared_ptr<btCollisionShape>> children;
  Vec3 offset(0.0f);
  body.compound = false;

  const bool direct = body.colliders.size() == 1 &&
                      (!body.owner || &slots_[body.colliders[0]].collider->transform() == &t);
  if (body.colliders.empty()) {
    // A rigid body with no solid collider still moves; it touches nothing and no ray sees it.
    ColliderShape speck;
    speck.kind = ColliderShape::Kind::Sphere;
    speck.size = {0.01f, 0, 0};
    shape = shapes_->Get(speck, Vec3(1.0f));
    body.solid = false;
    body.trigger = false;
  } else if (direct) {
    detail::ColliderSlot& s = slots_[body.colliders[0]];
    shape = shapes_->Get(s.shape, scale);
    offset = s.shape.center * scale;
    body.trigger = s.shape.isTrigger;
    body.solid = !body.trigger;
  } else {
    std::shared_ptr<btCompoundShape> compound(new btCompoundShape(true, static_cast<int>(body.colliders.size())));
    const Quat inverse = glm::inverse(rotation);
    for (int slot : body.colliders) {
      detail::ColliderSlot& s = slots_[slot];
      const Transform& ct = s.collider->transform();
      s.scale = ct.lossyScale();
      s.localRotation = glm::normalize(inverse * ct.rotation());
      s.localPosition = inverse * (ct.TransformPoint(s.shape.center) - position);
      children.push_back(shapes_->Get(s.shape, s.scale));
      compound->addChildShape(btTransform(ToBt(s.localRotation), ToBt(s.localPosition)), children.back().get());
    }
    shape = std::move(compound);
    body.compound = true;
    body.solid = true;
    body.trigger = false;
  }

  const bool fresh = !body.bt;
  if (fresh) {
    btRigidBody::btRigidBodyConstructionInfo info(0, nullptr, shape.get());
    body.bt = store_->Make(info);
    body.bt->setUserPointer(&body);
  } else {
    body.bt->setCollisionShape(shape.get());
  }
  body.shape = std::move(shape);
  body.children = std::move(children);
  body.layer = t.gameObject().layer();
  ApplySettings(body);

  const btTransform pose(ToBt(rotation), ToBt(position + rotation * offset));
  body.bt->setWorldTransform(pose);
  body.bt->setInterpolationWorldTransform(pose);
  SyncRecord& sync = sync_[body.index];
  sync.transform = &t;
  sync.bt = body.bt.get();
  sync.scale = scale;
  sync.offset = offset;
  sync.lastPosition = position;
  sync.lastRotation = rotation;
  sync.syncedVersion = t.version();
  sync.flags = (sync.flags & ~SyncRecord::kCompound) | (body.compound ? SyncRecord::kCompound : 0);
  body.shapeDirty = false;

  if (fresh && body.kind == PhysicsBody::Kind::Dynamic) {
    Rigidbody& rb = *body.owner;
    btRigidBody& bt = *body.bt;
    bt.setLinearVelocity(ToBt(rb.pendingVelocity_) * bt.getLinearFactor());
    bt.setAngularVelocity(ToBt(rb.pendingAngularVelocity_) * bt.getAngularFactor());
    bt.applyCentralForce(ToBt(rb.pendingForce_));
    bt.applyTorque(ToBt(rb.pendingTorque_));
    bt.applyTorqueImpulse(ToBt(rb.pendingTorqueImpulse_));
  }
  if (fresh && body.owner)
    body.owner->pendingVelocity_ = body.owner->pendingAngularVelocity_ = body.owner->pendingForce_ =
        body.owner->pendingTorque_ = body.owner->pendingTorqueImpulse_ = Vec3(0.0f);
  AddToBullet(body);
}

// ---- the step -----------------------------------------------------------------------------------

void PhysicsWorld::PlacePending() {
  for (Rigidbody* rb : pendingBodies_) {
    Body& body = NewBody();
    body.kind = rb->isKinematic() ? PhysicsBody::Kind::Kinematic : PhysicsBody::Kind::Dynamic;
    body.owner = body.attached = rb;
    body.transform = &rb->transform();
    rb->body_ = &body;
  }
  for (Rigidbody* rb : pendingBodies_) {
    // Colliders already placed below it (as static colliders, or on a body further up) are
    // this body's now.
    scratchColliders_.clear();
    rb->gameObject().GetComponentsInChildren(scratchColliders_);
    for (Collider* c : scratchColliders_) {
      if (c->world_ != this) continue;
      detail::ColliderSlot& s = slots_[c->slot_];
      if (!s.body || s.body->attached == rb || NearestRigidbody(*c) != rb) continue;
      DetachCollider(c->slot_);
      s.pending = true;
      pendingColliders_.push_back(c->slot_);
    }
  }
  pendingBodies_.clear();
  for (size_t i = 0; i < pendingColliders_.size(); ++i) PlaceCollider(pendingColliders_[i]);
  pendingColliders_.clear();
}

void PhysicsWorld::PlaceCollider(int slot) {
  detail::ColliderSlot& s = slots_[slot];
  if (!s.pending || !s.collider) return;
  s.pending = false;
  Collider& c = *s.collider;
  s.shape = c.Shape();
  Rigidbody* rb = NearestRigidbody(c);
  if (rb && !rb->body_) rb = nullptr;
  if (rb && !s.shape.isTrigger) {
    Body& body = *rb->body_;
    body.colliders.push_back(slot);
    MarkShapeDirty(body);
    s.body = &body;
    return;
  }
  Body& body = NewBody();
  body.kind = rb ? PhysicsBody::Kind::Mover : PhysicsBody::Kind::Static;
  body.transform = &c.transform();
  body.attached = rb;
  body.trigger = s.shape.isTrigger;
  body.colliders.push_back(slot);
  s.body = &body;
  if (rb) rb->body_->riders.push_back(slot);
}

bool PhysicsWorld::PartsMoved(const Body& body) const {
  const Transform& t = *body.transform;
  const Quat inverse = glm::inverse(t.rotation());
  const Vec3 position = t.position();
  for (int slot : body.colliders) {
    const detail::ColliderSlot& s = slots_[slot];
    const Transform& ct = s.collider->transform();
    const Vec3 local = inverse * (ct.TransformPoint(s.shape.center) - position);
    const Quat turn = inverse * ct.rotation();
    if (glm::length(local - s.localPosition) > 1e-5f || std::fabs(glm::dot(turn, s.localRotation)) < 1.0f - 1e-6f ||
        ct.lossyScale() != s.scale)
      return true;
  }
  return false;
}

void PhysicsWorld::PushPose(SyncRecord& sync) {
  Transform& t = *sync.transform;
  const Vec3 scale = t.lossyScale();
  if (scale != sync.scale) {
    RebuildShape(*sync.body);
    return;
  }
  const Vec3 position = t.position();
  const Quat rotation = t.rotation();
  const btTransform pose(ToBt(rotation), ToBt(position + rotation * sync.offset));
  btRigidBody& bt = *sync.bt;
  if (sync.flags & SyncRecord::kWriteBack) {
    bt.setWorldTransform(pose);
    bt.setInterpolationWorldTransform(pose);
    // Moving it wakes it and restarts its count toward sleep; activate() is called only where
    // that changes something.
    if (bt.getActivationState() != ACTIVE_TAG || bt.getDeactivationTime() != 0) bt.activate();
  } else {
    Body& body = *sync.body;
    switch (body.kind) {
      case PhysicsBody::Kind::Dynamic:  // not in Bullet's world
        bt.setWorldTransform(pose);
        bt.setInterpolationWorldTransform(pose);
        bt.activate();
        break;
      case PhysicsBody::Kind::Static:
        // It moves after all: from now on a kinematic mover, whose speed Bullet takes from the
        // step's displacement, so what it runs into is pushed rather than teleported through.
        RemoveFromBullet(body);
        body.kind = PhysicsBody::Kind::Mover;
        ApplySettings(body);
        AddToBullet(body);
        bt.setWorldTransform(pose);
        break;
      case PhysicsBody::Kind::Kinematic:
      case PhysicsBody::Kind::Mover:
        bt.setWorldTransform(pose);
        break;
    }
  }
  sync.lastPosition = position;
  sync.lastRotation = rotation;
  sync.syncedVersion = t.version();
}

bool PhysicsWorld::SyncChanged(Body& body) {
  bool replace = false;
  if (body.owner) RefreshSettings(body);
  for (int slot : body.colliders) {
    detail::ColliderSlot& s = slots_[slot];
    const ColliderShape now = s.collider->Shape();
    if (now == s.shape) continue;
    if (now.isTrigger != s.shape.isTrigger) {
      replace = true;  // placed differently: handled after the pass over the bodies
      continue;
    }
    s.shape = now;
    body.shapeDirty = true;
  }
  if (body.compound && !body.shapeDirty && PartsMoved(body)) body.shapeDirty = true;
  const int layer = body.transform->gameObject().layer();
  if (layer != body.layer && !body.shapeDirty) {
    RemoveFromBullet(body);
    body.layer = layer;
    AddToBullet(body);
  }
  SyncRecord& sync = sync_[body.index];
  if (body.shapeDirty) RebuildShape(body);
  else if (body.transform->version() != sync.syncedVersion) PushPose(sync);
  sync.flags &= ~(SyncRecord::kSettings | SyncRecord::kShape);
  return replace;
}

void PhysicsWorld::SyncToBullet() {
  // Layers change seldom: when one did, every body looks at its own.
  const uint64_t layerChanges = scene().layerChanges();
  const bool layersChanged = layerChanges != layerChanges_;
  layerChanges_ = layerChanges;
  bool replace = false;
  for (size_t i = 0; i < sync_.size(); ++i) {
    if (i + kLookAhead < sync_.size()) {
      const SyncRecord& ahead = sync_[i + kLookAhead];
      Prefetch(ahead.transform);
      if (ahead.bt) Prefetch(ahead.bt, kBulletBodyBytes);
    }
    SyncRecord& sync = sync_[i];
    if ((sync.flags & SyncRecord::kLook) || layersChanged) replace |= SyncChanged(*sync.body);
    else if (sync.transform->version() != sync.syncedVersion) PushPose(sync);
  }
  if (!replace) return;
  // Colliders whose trigger flag flipped move between a rigid body's shape and a body of their own.
  for (size_t i = 0; i < slots_.size(); ++i) {
    detail::ColliderSlot& s = slots_[i];
    if (!s.collider || !s.body || s.collider->isTrigger() == s.shape.isTrigger) continue;
    DetachCollider(static_cast<int>(i));
    s.pending = true;
    PlaceCollider(static_cast<int>(i));
  }
  for (auto& body : bodies_)
    if (body->shapeDirty) RebuildShape(*body);
}

void PhysicsWorld::SyncFromBullet() {
  // Only what Bullet simulated moved: dynamic bodies that are awake.
  for (size_t i = 0; i < sync_.size(); ++i) {
    if (i + kLookAhead < sync_.size() && (sync_[i + kLookAhead].flags & SyncRecord::kWriteBack)) {
      Prefetch(sync_[i + kLookAhead].bt, kBulletBodyBytes);
      Prefetch(sync_[i + kLookAhead].transform);
    }
    SyncRecord& sync = sync_[i];
    if (!(sync.flags & SyncRecord::kWriteBack) || !sync.bt->isActive()) continue;
    const btTransform& pose = sync.bt->getWorldTransform();
    // A body that may not turn keeps the rotation it was given, exactly.
    const Quat rotation = (sync.flags & SyncRecord::kTurns) ? FromBt(pose.getRotation()) : sync.lastRotation;
    const Vec3 position = FromBt(pose.getOrigin()) - rotation * sync.offset;
    if (position == sync.lastPosition && rotation == sync.lastRotation) continue;
    Transform& t = *sync.transform;
    if (rotation != sync.lastRotation) t.SetPositionAndRotation(position, rotation);
    else t.SetPosition(position);
    sync.lastPosition = position;
    sync.lastRotation = rotation;
    sync.syncedVersion = t.version();
  }
}

void PhysicsWorld::ArrangeBodies() {
  // Units spawn and die all the time, and Bullet's list of moving bodies, which every pass of the
  // step and the write-back walk, drifts away from the order the bodies lie in. Now and then
  // they are moved back into that order (only where they lie changes, not the list).
  auto& world = static_cast<detail::StepWorld&>(*world_);
  if (!store_->Due(world)) return;
  const bool moved = store_->Arrange(world, [this](btRigidBody*, btRigidBody* to) {
    Body& body = *detail::BodyOf(to);
    (void)body.bt.release();  // the old place is the store's; the body now lives at `to`
    body.bt.reset(to);
    sync_[body.index].bt = to;
  });
  // The crowd's proxies, whose boxes the same walk sets, came and went with the bodies.
  if (moved) crowdBroadphase_->ArrangeProxies(world.getCollisionObjectArray());
}

void PhysicsWorld::OnFixedStep(float dt) {
  PlacePending();
  SyncToBullet();
  ArrangeBodies();
  world_->stepSimulation(dt, 1, dt);
  rays_->Refresh();
  SyncFromBullet();
  CollectTriggerOverlaps();
  DispatchTriggerEvents();
}

}  // namespace engine
