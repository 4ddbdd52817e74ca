#include "engine/physics/CapsuleBoxAlgorithm.h"

#include <algorithm>
#include <new>

#include "engine/physics/PairDispatch.h"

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

CapsuleBoxAlgorithm::CapsuleBoxAlgorithm(const btCollisionAlgorithmConstructionInfo& info,
                                         const btConvexConvexAlgorithm::CreateFunc& convex)
    : btCollisionAlgorithm(info),
      convex_(convex),
      store_(dynamic_cast<PairDispatcher*>(info.m_dispatcher1)),
      manifold_(info.m_manifold) {}

CapsuleBoxAlgorithm::~CapsuleBoxAlgorithm() {
  if (owned_) m_dispatcher->releaseManifold(manifold_);
}

btConvexConvexAlgorithm CapsuleBoxAlgorithm::ConvexTest(const btCollisionObjectWrapper* body0,
                                                        const btCollisionObjectWrapper* body1) const {
  btCollisionAlgorithmConstructionInfo construction;
  construction.m_dispatcher1 = m_dispatcher;
  construction.m_manifold = manifold_;
  return btConvexConvexAlgorithm(manifold_, construction, body0, body1, convex_.m_pdSolver,
                                 convex_.m_numPerturbationIterations, convex_.m_minimumPointsPerturbationThreshold);
}

void CapsuleBoxAlgorithm::RunConvex(const btCollisionObjectWrapper* body0, const btCollisionObjectWrapper* body1,
                                    const btDispatcherInfo& info, btManifoldResult* result) {
  // Bullet's test keeps nothing between turns but its manifold, so one made for this turn and
  // handed the pair's manifold finds what the pair's own instance would.
  btConvexConvexAlgorithm convex = ConvexTest(body0, body1);
  convex.processCollision(body0, body1, info, result);
  // It refreshes only a manifold of its own making; the pair's own is refreshed here just as it
  // would have been (a shared one is left to the shape that shares it).
  if (owned_) result->refreshContactPoints();
}

void CapsuleBoxAlgorithm::processCollision(const btCollisionObjectWrapper* body0, const btCollisionObjectWrapper* body1,
                                           const btDispatcherInfo& info, btManifoldResult* result) {
  if (!manifold_) {
    // The pair's first turn is Bullet's test, which would make the manifold now.
    const btCollisionObject* a = body0->getCollisionObject();
    const btCollisionObject* b = body1->getCollisionObject();
    manifold_ = store_ ? store_->NewPairManifold(a, b, this) : m_dispatcher->getNewManifold(a, b);
    owned_ = true;
    RunConvex(body0, body1, info, result);
    return;
  }
  if (!owned_) {
    RunConvex(body0, body1, info, result);
    return;
  }
  const bool capsuleFirst = body0->getCollisionShape()->getShapeType() == CAPSULE_SHAPE_PROXYTYPE;
  const btCollisionObjectWrapper* c = capsuleFirst ? body0 : body1;
  const btCollisionObjectWrapper* b = capsuleFirst ? body1 : body0;
  const auto* capsule = static_cast<const btCapsuleShape*>(c->getCollisionShape());
  const auto* box = static_cast<const btBoxShape*>(b->getCollisionShape());
  // An empty pair that is clearly apart is left as it is.
  const btScalar breaking = manifold_->getContactBreakingThreshold();
  if (manifold_->getNumContacts() == 0) {
    const btScalar reach = capsule->getMargin() + box->getMargin() + breaking;
    if (CapsuleClearOfBox(*capsule, c->getWorldTransform(), *box, b->getWorldTransform(), reach)) {
      result->setPersistentManifold(manifold_);
      return;
    }
  }
  // Otherwise the closest points are worked out directly, as Bullet does for two capsules; only a
  // capsule whose core reaches into the box needs its general test (and its penetration depth).
  CapsuleBoxPoint contact;
  if (CapsuleBoxClosest(*capsule, c->getWorldTransform(), *box, b->getWorldTransform(), contact)) {
    result->setPersistentManifold(manifold_);
    if (contact.distance < breaking + result->m_closestPointDistanceThreshold) {
      // Bullet's convention: the normal points from the second body to the first, and the
      // point lies on the second body's surface.
      if (capsuleFirst) result->addContactPoint(contact.normal, contact.onBox, contact.distance);
      else result->addContactPoint(-contact.normal, contact.onCapsule, contact.distance);
    }
    result->refreshContactPoints();
    return;
  }
  RunConvex(body0, body1, info, result);
}

btScalar CapsuleBoxAlgorithm::calculateTimeOfImpact(btCollisionObject* body0, btCollisionObject* body1,
                                                    const btDispatcherInfo& info, btManifoldResult* result) {
  // Bullet's time of impact reads the bodies alone.
  return ConvexTest(nullptr, nullptr).calculateTimeOfImpact(body0, body1, info, result);
}

void CapsuleBoxAlgorithm::getAllContactManifolds(btManifoldArray& manifoldArray) {
  // As Bullet's test: only a manifold of the pair's own.
  if (owned_) manifoldArray.push_back(manifold_);
}

CapsuleBoxCreateFunc::CapsuleBoxCreateFunc(btCollisionAlgorithmCreateFunc* fallback)
    : fallback_(fallback), convex_(dynamic_cast<const btConvexConvexAlgorithm::CreateFunc*>(fallback)) {}

btCollisionAlgorithm* CapsuleBoxCreateFunc::CreateCollisionAlgorithm(btCollisionAlgorithmConstructionInfo& info,
                                                                     const btCollisionObjectWrapper* body0,
                                                                     const btCollisionObjectWrapper* body1) {
  if (!convex_) return fallback_->CreateCollisionAlgorithm(info, body0, body1);
  void* memory = info.m_dispatcher1->allocateCollisionAlgorithm(sizeof(CapsuleBoxAlgorithm));
  return new (memory) CapsuleBoxAlgorithm(info, *convex_);
}

}  // namespace engine::detail
