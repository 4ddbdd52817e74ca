#include <gtest/gtest.h>

#include <btBulletDynamicsCommon.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "BulletTwins.h"
#include "engine/physics/CrowdBroadphase.h"
#include "engine/physics/StepWorld.h"

namespace {

using twins::Same;

constexpr btScalar kStep = 0.02f;
constexpr int kGround = 1 << 0, kUnits = 1 << 1, kZone = 1 << 2;

/// Bullet's own group and mask rule, counting how often it is asked about a unit.
struct CountingFilter final : btOverlapFilterCallback {
  mutable long calls = 0;
  bool needBroadphaseCollision(btBroadphaseProxy* a, btBroadphaseProxy* b) const override {
    if ((a->m_collisionFilterGroup | b->m_collisionFilterGroup) & kUnits) ++calls;
    return (a->m_collisionFilterGroup & b->m_collisionFilterMask) && (b->m_collisionFilterGroup & a->m_collisionFilterMask);
  }
};

/// A crowd walking off a slab onto a floor of small tiles (a unit's padded box covers up to nine
/// of them, more than it lists), past a wall and through a trigger zone, while a kinematic bar
/// sweeps through it. Units join, leave, run fast enough to leave their box in one step and are
/// moved across the scene; a tile leaves and another joins while the crowd stands on them.
struct Scene {
  std::unique_ptr<btDefaultCollisionConfiguration> config = std::make_unique<btDefaultCollisionConfiguration>();
  std::unique_ptr<btCollisionDispatcher> dispatcher = std::make_unique<btCollisionDispatcher>(config.get());
  std::unique_ptr<engine::detail::CrowdBroadphase> broadphase;
  std::unique_ptr<btSequentialImpulseConstraintSolver> solver = std::make_unique<btSequentialImpulseConstraintSolver>();
  std::unique_ptr<engine::detail::StepWorld> world;
  std::vector<std::unique_ptr<btCollisionShape>> shapes;
  std::vector<std::unique_ptr<btRigidBody>> bodies;  // in the order they were made, removed ones too
  CountingFilter filter;
  btRigidBody* bar = nullptr;
  std::vector<btRigidBody*> units, tiles;

  Scene(int listed, int flat, bool everyBox) {
    broadphase = std::make_unique<engine::detail::CrowdBroadphase>(listed, flat);
    broadphase->SetCrowdLayers(kUnits);
    world = std::make_unique<engine::detail::StepWorld>(dispatcher.get(), broadphase.get(), solver.get(), config.get());
    // Without every box updated on every step, bodies at rest move to the base's tree of
    // fixed bodies, and back when they wake.
    world->setForceUpdateAllAabbs(everyBox);
    world->setGravity(btVector3(0, -9.81f, 0));
    world->getPairCache()->setOverlapFilterCallback(&filter);

    btCollisionShape* slab = Shape(new btBoxShape(btVector3(3, 0.5f, 3)));
    btCollisionShape* tile = Shape(new btBoxShape(btVector3(0.2f, 0.1f, 0.2f)));
    btCollisionShape* wall = Shape(new btBoxShape(btVector3(0.1f, 1, 1.5f)));
    btCollisionShape* zone = Shape(new btBoxShape(btVector3(0.8f, 1, 1.2f)));
    btCollisionShape* barShape = Shape(new btBoxShape(btVector3(1.2f, 0.2f, 0.1f)));
    btCollisionShape* capsule = Shape(new btCapsuleShape(0.15f, 0.4f));
    btCollisionShape* zombie = Shape(new btBoxShape(btVector3(0.21f, 0.475f, 0.17f)));

    Add(0, slab, At(-3, -0.5f, 0), kGround, -1);
    for (int x = 0; x < 7; ++x)
      for (int z = -3; z < 3; ++z) tiles.push_back(&Add(0, tile, At(0.2f + 0.4f * x, -0.1f, 0.2f + 0.4f * z), kGround, -1));
    Add(0, wall, At(3.5f, 1, -1.8f), kGround, -1);
    btRigidBody& trigger = Add(0, zone, At(1.5f, 1, 0.5f), kZone, -1);
    trigger.setCollisionFlags(trigger.getCollisionFlags() | btCollisionObject::CF_NO_CONTACT_RESPONSE);
    bar = &Add(0, barShape, At(-2, 0.4f, -2.5f), kGround, -1, true);
    for (int i = 0; i < 2; ++i) {  // crates that land, fall asleep and are woken by the crowd
      btRigidBody& crate = Add(2, Shape(new btBoxShape(btVector3(0.25f, 0.25f, 0.25f))),
                               At(-1.0f + 1.6f * i, 0.6f, 0.2f - 0.5f * i), kGround, -1);
      crate.setSleepingThresholds(0.2f, 0.2f);
    }

    for (int i = 0; i < 40; ++i) {
      btRigidBody& unit = Add(1, i % 3 ? capsule : zombie, At(-4.5f + 0.3f * (i % 10), 0.36f, -1.4f + 0.7f * (i / 10)),
                              kUnits, kGround | kZone);
      unit.setAngularFactor(btVector3(0, 0, 0));
      unit.setSleepingThresholds(0.05f, 0.05f);
      // A few stand and fall asleep, most walk east, and some run: one step takes them further
      // than their padded box reaches.
      const float pace = i < 4 ? 0 : i % 7 == 0 ? 45.0f : 0.6f + 0.08f * i;
      unit.setLinearVelocity(btVector3(pace, 0, 0.2f * (i % 3) - 0.2f));
      units.push_back(&unit);
    }
  }

  ~Scene() {
    for (auto& body : bodies)
      if (body->isInWorld()) world->removeRigidBody(body.get());
  }

  static btTransform At(float x, float y, float z) { return btTransform(btQuaternion::getIdentity(), btVector3(x, y, z)); }

  btCollisionShape* Shape(btCollisionShape* shape) {
    shapes.emplace_back(shape);
    return shape;
  }

  btRigidBody& Add(btScalar mass, btCollisionShape* shape, const btTransform& pose, int group, int mask, bool kinematic = false) {
    bodies.push_back(twins::MakeBody(mass, shape, pose, kinematic));
    btRigidBody& body = *bodies.back();
    world->addRigidBody(&body, group, mask);
    return body;
  }

  /// The first unit still here with at least `least` pairs, and no more than it lists.
  btRigidBody* UnitWithPairs(int least) {
    const btBroadphasePairArray& pairs = world->getPairCache()->getOverlappingPairArray();
    for (btRigidBody* unit : units) {
      if (!unit->isInWorld()) continue;
      int count = 0;
      for (int i = 0; i < pairs.size(); ++i)
        count += pairs[i].m_pProxy0 == unit->getBroadphaseHandle() || pairs[i].m_pProxy1 == unit->getBroadphaseHandle();
      if (count >= least && count <= engine::detail::CrowdBroadphase::kMaxListedPartners) return unit;
    }
    ADD_FAILURE() << "no unit has " << least << " pairs";
    return units.back();
  }

  void Step(int n) {
    // The bar sweeps back and forth through the crowd, turning as it goes, and stops now and
    // then: on those steps only the base's own tidying changes its trees.
    const int moved = n - n % 4 + std::min(n % 4, 2);
    btTransform pose(btQuaternion(btVector3(0, 1, 0), 0.05f * moved),
                     btVector3(-2.0f + 3.0f * std::sin(0.03f * moved), 0.4f, -0.5f));
    bar->setWorldTransform(pose);
    if (n % 25 == 10) {  // one unit is carried across the scene
      btRigidBody& unit = *units[(n / 25) * 3 % units.size()];
      unit.setWorldTransform(At(n % 2 ? 4.0f : -4.0f, 0.4f, 0.3f));
      unit.activate();
    }
    if (n == 34 || n == 54 || n == 64) world->removeRigidBody(UnitWithPairs(3));  // from the middle of the pairs
    if (n == 41) world->removeRigidBody(units[1]);  // asleep on the slab
    if (n == 70) world->removeRigidBody(tiles[9]);   // under the crowd
    if (n == 80) {
      units.push_back(&Add(1, shapes[5].get(), At(0.5f, 0.5f, 0.1f), kUnits, kGround | kZone));
      tiles.push_back(&Add(0, shapes[1].get(), At(2.6f, -0.1f, 0.6f), kGround, -1));
    }
    world->stepSimulation(kStep, 1, kStep);
  }
};

/// The index of `object` among the scene's bodies.
int IndexOf(const Scene& scene, const btCollisionObject* object) {
  for (size_t i = 0; i < scene.bodies.size(); ++i)
    if (scene.bodies[i].get() == object) return static_cast<int>(i);
  return -1;
}


/// The first way the two scenes differ, or nothing: their pairs and manifolds in order, and
/// every body's motion.
std::string Difference(Scene& reference, Scene& listing) {
  const btBroadphasePairArray& a = reference.world->getPairCache()->getOverlappingPairArray();
  const btBroadphasePairArray& b = listing.world->getPairCache()->getOverlappingPairArray();
  if (a.size() != b.size()) return "number of pairs " + std::to_string(a.size()) + " vs " + std::to_string(b.size());
  for (int i = 0; i < a.size(); ++i)
    if (a[i].m_pProxy0->m_uniqueId != b[i].m_pProxy0->m_uniqueId || a[i].m_pProxy1->m_uniqueId != b[i].m_pProxy1->m_uniqueId ||
        !a[i].m_algorithm != !b[i].m_algorithm)
      return "pair " + std::to_string(i);
  if (reference.dispatcher->getNumManifolds() != listing.dispatcher->getNumManifolds()) return "number of manifolds";
  for (int i = 0; i < reference.dispatcher->getNumManifolds(); ++i) {
    const btPersistentManifold& ma = *reference.dispatcher->getManifoldByIndexInternal(i);
    const btPersistentManifold& mb = *listing.dispatcher->getManifoldByIndexInternal(i);
    if (IndexOf(reference, ma.getBody0()) != IndexOf(listing, mb.getBody0()) ||
        IndexOf(reference, ma.getBody1()) != IndexOf(listing, mb.getBody1()) || ma.getNumContacts() != mb.getNumContacts())
      return "manifold " + std::to_string(i);
  }
  for (size_t i = 0; i < reference.bodies.size(); ++i) {
    const btRigidBody& ra = *reference.bodies[i];
    const btRigidBody& rb = *listing.bodies[i];
    if (!Same(ra.getWorldTransform().getOrigin(), rb.getWorldTransform().getOrigin()) ||
        !Same(ra.getLinearVelocity(), rb.getLinearVelocity()) || ra.getActivationState() != rb.getActivationState())
      return "body " + std::to_string(i);
  }
  return {};
}

}  // namespace

TEST(CrowdBroadphase, ShortcutsChangeNoPairNoManifoldAndNoMotion) {
  // With no partner listed and no flat world, every overlap goes through Bullet's filter and
  // pair cache, every leaving unit through its walk of all pairs, and every box that moves
  // through walks of the trees: the reference. One listed partner overflows at once.
  using engine::detail::CrowdBroadphase;
  struct Case {
    int listed, flat;
    bool everyBox;
  };
  for (const Case c : {Case{CrowdBroadphase::kMaxListedPartners, CrowdBroadphase::kMaxFlatWorld, true},
                       Case{CrowdBroadphase::kMaxListedPartners, CrowdBroadphase::kMaxFlatWorld, false},
                       Case{1, CrowdBroadphase::kMaxFlatWorld, true}, Case{CrowdBroadphase::kMaxListedPartners, 0, true}}) {
    SCOPED_TRACE("listing " + std::to_string(c.listed) + ", flat " + std::to_string(c.flat) +
                 (c.everyBox ? ", every box" : ", awake boxes"));
    Scene reference(0, 0, c.everyBox), shortcut(c.listed, c.flat, c.everyBox);
    int mostPairs = 0;
    for (int n = 0; n < 150; ++n) {
      reference.Step(n);
      shortcut.Step(n);
      ASSERT_EQ(Difference(reference, shortcut), "") << "after step " << n;
      mostPairs = std::max(mostPairs, reference.world->getPairCache()->getNumOverlappingPairs());
    }
    // The scene did what it is there for: many pairs, and the lists spared most filter calls.
    EXPECT_GT(mostPairs, 150);
    if (c.listed == CrowdBroadphase::kMaxListedPartners) {
      EXPECT_LT(shortcut.filter.calls * 2, reference.filter.calls);
    }
  }
}
