// The floor: the same bodies and rays with Bullet alone. What the engine does for game code
// (moving bodies to where the game put them, then stepping) is done here by hand, in the same
// order: last frame's positions in, one step, then this frame's walk and rays.

#include <btBulletDynamicsCommon.h>

#include <cmath>
#include <memory>
#include <vector>

#include "CrowdScenario.h"

namespace crowd {

namespace {

btVector3 Bt(const engine::Vec3& v) { return {v.x, v.y, v.z}; }
engine::Vec3 Glm(const btVector3& v) { return {v.x(), v.y(), v.z()}; }

// Collision groups: units touch only the ground; rays look for enemies and fortresses.
constexpr int kGround = 1, kAllies = 2, kEnemies = 4, kRayGroup = 8;

}  // namespace

Result RunFloor(int n) {
  btDefaultCollisionConfiguration config;
  btCollisionDispatcher dispatcher(&config);
  btDbvtBroadphase broadphase;
  btSequentialImpulseConstraintSolver solver;
  btDiscreteDynamicsWorld world(&dispatcher, &broadphase, &solver, &config);
  world.setGravity(btVector3(0, kGravity, 0));

  btBoxShape groundShape(Bt(kGroundHalf)), fortressShape(Bt(kFortressHalf));
  btCapsuleShape unitShape(kRadius, kHeight - 2.0f * kRadius);
  std::vector<std::unique_ptr<btRigidBody>> bodies;
  auto addStatic = [&](btCollisionShape& shape, const engine::Vec3& at, int group, int mask) {
    btRigidBody::btRigidBodyConstructionInfo info(0, nullptr, &shape);
    info.m_startWorldTransform.setOrigin(Bt(at));
    bodies.push_back(std::make_unique<btRigidBody>(info));
    world.addRigidBody(bodies.back().get(), group, mask);
  };
  const int enemies = n / 4, units = n + enemies;
  btVector3 inertia;
  unitShape.calculateLocalInertia(1, inertia);
  std::vector<btRigidBody*> unit(units);
  for (int k = 0; k < units; ++k) {
    const bool ally = k < n;
    btRigidBody::btRigidBodyConstructionInfo info(1, nullptr, &unitShape, inertia);
    info.m_startWorldTransform.setOrigin(Bt(ally ? AllyStart(k) : EnemyStart(k - n)));
    info.m_angularDamping = 1.0f - std::exp(-0.05f);  // a rigid body's default angular drag
    bodies.push_back(std::make_unique<btRigidBody>(info));
    btRigidBody* b = bodies.back().get();
    b->setAngularFactor(btVector3(0, 0, 0));  // upright
    b->setSleepingThresholds(0.05f, 0.05f);
    world.addRigidBody(b, ally ? kAllies : kEnemies, kGround | (ally ? 0 : kRayGroup));
    unit[k] = b;
  }

  // After the units, as the engine adds them: Bullet's results depend a little on the order.
  addStatic(groundShape, kGroundCentre, kGround, kAllies | kEnemies);
  for (const engine::Vec3& c : kFortressCentres) addStatic(fortressShape, c, kEnemies, kRayGroup);

  std::vector<engine::Vec3> walked(units);
  int64_t hits = 0;
  uint64_t allocations = 0;
  double start = 0;
  for (int f = 0; f < kWarmupFrames + kTimedFrames; ++f) {
    if (f == kWarmupFrames) {
      allocations = Allocations();
      start = NowMs();
    }
    if (f > 0)
      for (int k = 0; k < units; ++k) {
        btTransform t(btQuaternion::getIdentity(), Bt(walked[k]));
        unit[k]->setWorldTransform(t);
        unit[k]->setInterpolationWorldTransform(t);
        unit[k]->activate();
      }
    world.stepSimulation(kStep, 1, kStep);
    for (int k = 0; k < units; ++k) {
      const bool ally = k < n;
      const engine::Vec3 p = Walk(Glm(unit[k]->getWorldTransform().getOrigin()), ally, k, f);
      walked[k] = p;
      if (!ally) continue;
      for (const Ray& r : crowd::kRays) {
        // The engine's ray lengths are inclusive: it casts them a hundred-thousandth longer.
        const btVector3 from = Bt(p), to = Bt(p + r.direction * (r.length * (1.0f + 1e-5f)));
        btCollisionWorld::ClosestRayResultCallback cb(from, to);
        cb.m_collisionFilterGroup = kRayGroup;
        cb.m_collisionFilterMask = kEnemies;
        world.rayTest(from, to, cb);
        hits += cb.hasHit();
      }
    }
  }
  const double end = NowMs();
  Result r;
  r.msPerFrame = (end - start) / kTimedFrames;
  r.allocationsPerFrame = double(Allocations() - allocations) / kTimedFrames;
  r.hits = hits;
  for (auto& b : bodies) world.removeRigidBody(b.get());
  return r;
}

}  // namespace crowd
