#include "engine/physics/CapsuleBoxAlgorithm.h"

#include <algorithm>
#include <new>

namespace engine::detail {


bool CapsuleClearOfBox(const btCapsuleShape& capsule, const btTransform& capsulePose, const btBoxShape& box,
                       const btTransform& boxPose, btScalar reach) {
  // The capsule's core is a segment; every point of it lies within half its length of the
  // middle, so the box is at least (distance to the middle − half length) from it.
  const btVector3 middle = boxPose.invXform(capsulePose.getOrigin());
  const btVector3 half = box.getHalfExtentsWithoutMargin();
  btVector3 outside(0, 0, 0);
  for (int axis = 0; axis < 3; ++axis) {
    const btScalar d = btFabs(middle[axis]) - half[axis];
    if (d > 0) outside[axis] = d;
  }
  // A hundredth beyond, for the rounding of both tests.
  const btScalar clear = capsule.getHalfHeight() + reach + btScalar(0.01);
  return outside.length2() > clear * clear;
}

bool CapsuleBoxClosest(const btCapsuleShape& capsule, const btTransform& capsulePose, const btBoxShape& box,
                       const btTransform& boxPose, CapsuleBoxPoint& out) {
  // Bullet's capsule is its core segment grown by a margin equal to its radius; another margin
  // would make it a different shape.
  if (capsule.getMargin() != capsule.getRadius()) return false;
  const btVector3 half = box.getHalfExtentsWithoutMargin();
  btVector3 axis(0, 0, 0);
  axis[capsule.getUpAxis()] = capsule.getHalfHeight();
  // The core from a to a + d, in the box's frame.
  const btVector3 centre = boxPose.invXform(capsulePose.getOrigin());
  const btVector3 along = boxPose.getBasis().transpose() * (capsulePose.getBasis() * axis);
  const btVector3 a = centre - along, d = along * 2;

  // The squared distance from a point of the core to the box is a sum over the axes of the
  // excess beyond each face: convex in t and quadratic between the t where the core crosses a
  // face's plane. Each piece's minimum, clamped to the piece, gives the exact closest point.
  btScalar cuts[8];
  int count = 0;
  cuts[count++] = 0;
  cuts[count++] = 1;
  for (int i = 0; i < 3; ++i) {
    if (d[i] == 0) continue;
    for (btScalar face : {half[i], -half[i]}) {
      const btScalar t = (face - a[i]) / d[i];
      if (t > 0 && t < 1) cuts[count++] = t;
    }
  }
  std::sort(cuts, cuts + count);
  btScalar bestT = 0, best = SIMD_INFINITY;
  for (int k = 0; k + 1 < count; ++k) {
    const btScalar t0 = cuts[k], t1 = cuts[k + 1];
    if (t1 <= t0) continue;
    const btScalar mid = (t0 + t1) / 2;
    btScalar offset[3], slope[3];
    btScalar num = 0, den = 0;
    for (int i = 0; i < 3; ++i) {
      const btScalar p = a[i] + mid * d[i];
      offset[i] = p > half[i] ? a[i] - half[i] : p < -half[i] ? a[i] + half[i] : 0;
      slope[i] = p > half[i] || p < -half[i] ? d[i] : 0;
      num += offset[i] * slope[i];
      den += slope[i] * slope[i];
    }
    // A flat piece (the core alongside a face) is closest all along: its middle is taken.
    const btScalar t = den > 0 ? btMin(btMax(-num / den, t0), t1) : mid;
    btScalar f = 0;
    for (int i = 0; i < 3; ++i) {
      const btScalar e = offset[i] + t * slope[i];
      f += e * e;
    }
    if (f < best) {
      best = f;
      bestT = t;
    }
  }
  const btVector3 onCore = a + d * bestT;
  btVector3 onInner = onCore;
  onInner.setMax(-half);
  onInner.setMin(half);
  const btVector3 gap = onCore - onInner;
  const btScalar distance = gap.length();
  // A core touching the box leaves no direction to push along: Bullet's general test finds the
  // way out. The threshold keeps the normal well defined.
  if (!(distance > btScalar(1e-4))) return false;
  out.normal = boxPose.getBasis() * (gap / distance);
  const btVector3 coreWorld = boxPose * onCore, innerWorld = boxPose * onInner;
  out.onBox = innerWorld + out.normal * box.getMargin();
  out.onCapsule = coreWorld - out.normal * capsule.getRadius();
  out.distance = distance - box.getMargin() - capsule.getRadius();
  return true;
}

namespace {

/// The result's shape identifiers, which Bullet keeps to itself and its subclasses.
struct ResultIds : btManifoldResult {
  static constexpr int btManifoldResult::*kPart0 = &ResultIds::m_partId0;
  static constexpr int btManifoldResult::*kPart1 = &ResultIds::m_partId1;
  static constexpr int btManifoldResult::*kIndex0 = &ResultIds::m_index0;
  static constexpr int btManifoldResult::*kIndex1 = &ResultIds::m_index1;
};

/// True while nobody has asked Bullet to see or change contacts as they come and go: its own
/// rules for combining materials, and no callbacks.
bool StockContactRules() {
  return !gContactAddedCallback && !gContactStartedCallback && !gContactEndedCallback && !gContactProcessedCallback &&
         !gContactDestroyedCallback &&
         gCalculateCombinedFrictionCallback == &btManifoldResult::calculateCombinedFriction &&
         gCalculateCombinedRestitutionCallback == &btManifoldResult::calculateCombinedRestitution &&
         gCalculateCombinedRollingFrictionCallback == &btManifoldResult::calculateCombinedRollingFriction &&
         gCalculateCombinedSpinningFrictionCallback == &btManifoldResult::calculateCombinedSpinningFriction;
}

/// Bodies that ask for contact stiffness, friction anchors or their own materials take Bullet's
/// path, which knows what each of those changes.
constexpr int kSpecialContact = btCollisionObject::CF_CUSTOM_MATERIAL_CALLBACK |
                                btCollisionObject::CF_HAS_CONTACT_STIFFNESS_DAMPING |
                                btCollisionObject::CF_HAS_FRICTION_ANCHOR;

btScalar ClampFriction(btScalar friction) {
  const btScalar most = btScalar(10.);
  if (friction < -most) friction = -most;
  if (friction > most) friction = most;
  return friction;
}


/// A point for the manifold, as Bullet's manifold result is given it: the normal from the second
/// body toward the first, the point on the second body's surface.
struct Contact {
  btVector3 normal;
  btVector3 point;
  btScalar depth;
};

/// Moves a point with its bodies, as a refresh does; true if it is to stay: not too far apart,
/// not slid sideways past the threshold.
bool Refresh(btManifoldPoint& point, const btTransform& poseA, const btTransform& poseB, btScalar breaking) {
  point.m_positionWorldOnA = poseA(point.m_localPointA);
  point.m_positionWorldOnB = poseB(point.m_localPointB);
  point.m_distance1 = (point.m_positionWorldOnA - point.m_positionWorldOnB).dot(point.m_normalWorldOnB);
  point.m_lifeTime++;
  if (!(point.m_distance1 <= breaking)) return false;
  const btVector3 projected = point.m_positionWorldOnA - point.m_normalWorldOnB * point.m_distance1;
  const btVector3 sideways = point.m_positionWorldOnB - projected;
  return !(sideways.dot(sideways) > breaking * breaking);
}

/// A walking unit's step: a fresh point too far from the one kept to replace it. Bullet appends
/// it, refreshes both and drops those that must go, the new one first; a kept old one dropped
/// while the new one stays has the new one moved into its place. The same end is reached here
/// without writing the second slot unless both stay (a slot past the count is never read).
/// With no callback for destroyed points, dropping one only lowers the count.
bool AddBesideOne(btPersistentManifold& manifold, btManifoldPoint& fresh, const btTransform& poseA,
                  const btTransform& poseB, btScalar breaking) {
  const bool freshStays = Refresh(fresh, poseA, poseB, breaking);
  btManifoldPoint& old = manifold.getContactPoint(0);
  const bool oldStays = Refresh(old, poseA, poseB, breaking);
  if (freshStays && oldStays) {
    manifold.setNumContacts(2);
    manifold.getContactPoint(1) = fresh;
  } else if (freshStays) {
    old = fresh;
  } else if (!oldStays) {
    manifold.setNumContacts(0);
  }
  return true;
}

/// Adds `contact` (if any) to the manifold and refreshes it, as Bullet's manifold result would;
/// false, having changed nothing, where Bullet's own calls must do it.
bool KeepPoints(btManifoldResult& result, btPersistentManifold& manifold, const Contact* contact) {
  // A capsule on a box keeps one point, or for a step two: a walking unit's new point is too far
  // from its last to replace it, so the new one is added and the old one, slid sideways, is
  // dropped by the refresh. Bullet's manifold result and manifold (adding the point, finding it
  // in the cache, replacing or appending it, refreshing) come down to the arithmetic below, done
  // here in the same order so that every bit agrees, without their calls and the copies of a
  // whole point through temporaries. A full manifold chooses which point to give up by area:
  // Bullet does that.
  const int count = manifold.getNumContacts();
  if (count >= MANIFOLD_CACHE_SIZE || !StockContactRules()) return false;
  const btCollisionObject* body0 = result.getBody0Wrap()->getCollisionObject();
  const btCollisionObject* body1 = result.getBody1Wrap()->getCollisionObject();
  if ((body0->getCollisionFlags() | body1->getCollisionFlags()) & kSpecialContact) return false;
  const bool swapped = manifold.getBody0() != body0;
  const btTransform& poseA = (swapped ? body1 : body0)->getWorldTransform();
  const btTransform& poseB = (swapped ? body0 : body1)->getWorldTransform();
  const btScalar breaking = manifold.getContactBreakingThreshold();

  if (contact && !(contact->depth > breaking)) {
    const btVector3& normal = contact->normal;
    const btVector3& onB = contact->point;
    const btVector3 onA = onB + normal * contact->depth;
    btManifoldPoint fresh(poseA.invXform(onA), poseB.invXform(onB), normal, contact->depth);
    fresh.m_positionWorldOnA = onA;
    fresh.m_positionWorldOnB = onB;
    // The nearest point within the threshold is the same contact, carried on.
    int nearest = -1;
    btScalar shortest = breaking * breaking;
    for (int i = 0; i < count; ++i) {
      const btVector3 diff = manifold.getContactPoint(i).m_localPointA - fresh.m_localPointA;
      const btScalar distance = diff.dot(diff);
      if (distance < shortest) {
        shortest = distance;
        nearest = i;
      }
    }
    fresh.m_combinedFriction = ClampFriction(body0->getFriction() * body1->getFriction());
    fresh.m_combinedRestitution = body0->getRestitution() * body1->getRestitution();
    fresh.m_combinedRollingFriction = ClampFriction(body0->getRollingFriction() * body1->getFriction() +
                                                    body1->getRollingFriction() * body0->getFriction());
    fresh.m_combinedSpinningFriction = ClampFriction(body0->getSpinningFriction() * body1->getFriction() +
                                                     body1->getSpinningFriction() * body0->getFriction());
    btPlaneSpace1(fresh.m_normalWorldOnB, fresh.m_lateralFrictionDir1, fresh.m_lateralFrictionDir2);
    const int part0 = result.*ResultIds::kPart0, part1 = result.*ResultIds::kPart1;
    const int index0 = result.*ResultIds::kIndex0, index1 = result.*ResultIds::kIndex1;
    fresh.m_partId0 = swapped ? part1 : part0;
    fresh.m_partId1 = swapped ? part0 : part1;
    fresh.m_index0 = swapped ? index1 : index0;
    fresh.m_index1 = swapped ? index0 : index1;
    if (count == 1 && nearest < 0) return AddBesideOne(manifold, fresh, poseA, poseB, breaking);
    if (nearest >= 0) {
      // The solver's warm start and the point's age carry over.
      const btManifoldPoint& kept = manifold.getContactPoint(nearest);
      fresh.m_userPersistentData = kept.m_userPersistentData;
      fresh.m_appliedImpulse = kept.m_appliedImpulse;
      fresh.m_prevRHS = kept.m_prevRHS;
      fresh.m_appliedImpulseLateral1 = kept.m_appliedImpulseLateral1;
      fresh.m_appliedImpulseLateral2 = kept.m_appliedImpulseLateral2;
      fresh.m_lifeTime = kept.m_lifeTime;
      manifold.getContactPoint(nearest) = fresh;
    } else {
      manifold.setNumContacts(count + 1);
      manifold.getContactPoint(count) = fresh;
    }
  }

  // Every point is moved with its bodies first, then those gone too far apart or slid sideways
  // past the threshold are dropped, each from the last.
  const int points = manifold.getNumContacts();
  for (int i = points - 1; i >= 0; --i) {
    btManifoldPoint& point = manifold.getContactPoint(i);
    point.m_positionWorldOnA = poseA(point.m_localPointA);
    point.m_positionWorldOnB = poseB(point.m_localPointB);
    point.m_distance1 = (point.m_positionWorldOnA - point.m_positionWorldOnB).dot(point.m_normalWorldOnB);
    point.m_lifeTime++;
  }
  for (int i = points - 1; i >= 0; --i) {
    const btManifoldPoint& point = manifold.getContactPoint(i);
    if (!manifold.validContactDistance(point)) {
      manifold.removeContactPoint(i);
      continue;
    }
    const btVector3 projected = point.m_positionWorldOnA - point.m_normalWorldOnB * point.m_distance1;
    const btVector3 sideways = point.m_positionWorldOnB - projected;
    if (sideways.dot(sideways) > breaking * breaking) manifold.removeContactPoint(i);
  }
  return true;
}

void Keep(btManifoldResult& result, btPersistentManifold& manifold, bool own, const Contact& contact) {
  if (own && KeepPoints(result, manifold, &contact)) return;
  result.addContactPoint(contact.normal, contact.point, contact.depth);
  result.refreshContactPoints();
}

}  // namespace

CapsuleBoxAlgorithm::~CapsuleBoxAlgorithm() {
  inner_->~btCollisionAlgorithm();
  m_dispatcher->freeCollisionAlgorithm(inner_);
}

void CapsuleBoxAlgorithm::processCollision(const btCollisionObjectWrapper* body0, const btCollisionObjectWrapper* body1,
                                           const btDispatcherInfo& info, btManifoldResult* result) {
  if (!manifold_) {
    // Bullet's test makes its manifold on its first run and keeps it for the pair's life.
    static thread_local btManifoldArray scratch;
    scratch.resize(0);
    inner_->getAllContactManifolds(scratch);
    if (scratch.size() == 1) manifold_ = scratch[0];
  }
  const bool capsuleFirst = body0->getCollisionShape()->getShapeType() == CAPSULE_SHAPE_PROXYTYPE;
  const btCollisionObjectWrapper* c = capsuleFirst ? body0 : body1;
  const btCollisionObjectWrapper* b = capsuleFirst ? body1 : body0;
  const auto* capsule = static_cast<const btCapsuleShape*>(c->getCollisionShape());
  const auto* box = static_cast<const btBoxShape*>(b->getCollisionShape());
  if (manifold_) {
    // An empty pair that is clearly apart is left as it is.
    const btScalar breaking = manifold_->getContactBreakingThreshold();
    if (manifold_->getNumContacts() == 0) {
      const btScalar reach = capsule->getMargin() + box->getMargin() + breaking;
      if (CapsuleClearOfBox(*capsule, c->getWorldTransform(), *box, b->getWorldTransform(), reach)) {
        result->setPersistentManifold(manifold_);
        return;
      }
    }
    // Otherwise the closest points are worked out directly, as Bullet does for two capsules;
    // only a capsule whose core reaches into the box needs its general test (and its
    // penetration depth).
    CapsuleBoxPoint contact;
    if (CapsuleBoxClosest(*capsule, c->getWorldTransform(), *box, b->getWorldTransform(), contact)) {
      result->setPersistentManifold(manifold_);
      if (contact.distance < breaking + result->m_closestPointDistanceThreshold) {
        // Bullet's convention: the normal points from the second body to the first, and the
        // point lies on the second body's surface.
        if (capsuleFirst) Keep(*result, *manifold_, ownPointUpdate_, {contact.normal, contact.onBox, contact.distance});
        else Keep(*result, *manifold_, ownPointUpdate_, {-contact.normal, contact.onCapsule, contact.distance});
      } else if (!(ownPointUpdate_ && KeepPoints(*result, *manifold_, nullptr))) {
        result->refreshContactPoints();
      }
      return;
    }
  }
  inner_->processCollision(body0, body1, info, result);
}

btScalar CapsuleBoxAlgorithm::calculateTimeOfImpact(btCollisionObject* body0, btCollisionObject* body1,
                                                    const btDispatcherInfo& info, btManifoldResult* result) {
  return inner_->calculateTimeOfImpact(body0, body1, info, result);
}

void CapsuleBoxAlgorithm::getAllContactManifolds(btManifoldArray& manifoldArray) {
  inner_->getAllContactManifolds(manifoldArray);
}

btCollisionAlgorithm* CapsuleBoxCreateFunc::CreateCollisionAlgorithm(btCollisionAlgorithmConstructionInfo& info,
                                                                     const btCollisionObjectWrapper* body0,
                                                                     const btCollisionObjectWrapper* body1) {
  btCollisionAlgorithm* inner = fallback_->CreateCollisionAlgorithm(info, body0, body1);
  if (!inner) return nullptr;
  void* memory = info.m_dispatcher1->allocateCollisionAlgorithm(sizeof(CapsuleBoxAlgorithm));
  return new (memory) CapsuleBoxAlgorithm(info, inner, ownPointUpdate_);
}

}  // namespace engine::detail
