#include "engine/physics/CapsuleBoxAlgorithm.h"

#include <new>

namespace engine::detail {

namespace {

class CapsuleBoxAlgorithm final : public btCollisionAlgorithm {
 public:
  CapsuleBoxAlgorithm(const btCollisionAlgorithmConstructionInfo& info, btCollisionAlgorithm* inner)
      : btCollisionAlgorithm(info), inner_(inner) {}
  ~CapsuleBoxAlgorithm() override {
    inner_->~btCollisionAlgorithm();
    m_dispatcher->freeCollisionAlgorithm(inner_);
  }

  void processCollision(const btCollisionObjectWrapper* body0, const btCollisionObjectWrapper* body1,
                        const btDispatcherInfo& info, btManifoldResult* result) override {
    if (!manifold_) {
      // Bullet's test makes its manifold on its first run and keeps it for the pair's life.
      static thread_local btManifoldArray scratch;
      scratch.resize(0);
      inner_->getAllContactManifolds(scratch);
      if (scratch.size() == 1) manifold_ = scratch[0];
    }
    // A pair in contact keeps its points refreshed by Bullet's test; only an empty pair that is
    // clearly apart is left as it is.
    if (manifold_ && manifold_->getNumContacts() == 0) {
      const bool capsuleFirst = body0->getCollisionShape()->getShapeType() == CAPSULE_SHAPE_PROXYTYPE;
      const btCollisionObjectWrapper* c = capsuleFirst ? body0 : body1;
      const btCollisionObjectWrapper* b = capsuleFirst ? body1 : body0;
      const auto* capsule = static_cast<const btCapsuleShape*>(c->getCollisionShape());
      const auto* box = static_cast<const btBoxShape*>(b->getCollisionShape());
      const btScalar reach = capsule->getMargin() + box->getMargin() + manifold_->getContactBreakingThreshold();
      if (CapsuleClearOfBox(*capsule, c->getWorldTransform(), *box, b->getWorldTransform(), reach)) {
        result->setPersistentManifold(manifold_);
        return;
      }
    }
    inner_->processCollision(body0, body1, info, result);
  }

  btScalar calculateTimeOfImpact(btCollisionObject* body0, btCollisionObject* body1, const btDispatcherInfo& info,
                                 btManifoldResult* result) override {
    return inner_->calculateTimeOfImpact(body0, body1, info, result);
  }

  void getAllContactManifolds(btManifoldArray& manifoldArray) override { inner_->getAllContactManifolds(manifoldArray); }

 private:
  btCollisionAlgorithm* inner_;
  btPersistentManifold* manifold_ = nullptr;  ///< the inner test's, once it has made it
};

}  // namespace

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

btCollisionAlgorithm* CapsuleBoxCreateFunc::CreateCollisionAlgorithm(btCollisionAlgorithmConstructionInfo& info,
                                                                     const btCollisionObjectWrapper* body0,
                                                                     const btCollisionObjectWrapper* body1) {
  btCollisionAlgorithm* inner = fallback_->CreateCollisionAlgorithm(info, body0, body1);
  if (!inner) return nullptr;
  void* memory = info.m_dispatcher1->allocateCollisionAlgorithm(sizeof(CapsuleBoxAlgorithm));
  return new (memory) CapsuleBoxAlgorithm(info, inner);
}

}  // namespace engine::detail
