#include "engine/physics/BodyStore.h"

#include <gtest/gtest.h>

#include <btBulletDynamicsCommon.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "BulletTwins.h"
#include "PhysicsFixture.h"
#include "engine/physics/ContactReduction.h"
#include "engine/physics/CrowdBroadphase.h"
#include "engine/physics/PairDispatch.h"
#include "engine/physics/StepWorld.h"

namespace {

using engine::detail::BodyPtr;
using engine::detail::BodyRelease;
using engine::detail::BodyStore;
using twins::Same;

constexpr btScalar kStep = 0.02f;
constexpr int kGround = 1, kUnits = 2;

/// The game's physics set-up over a busy little stage: units spawn at one end and walk into a
/// wall, tumbling crates and a kinematic sweeper, and every third step one unit from the middle
/// of the list dies and a new one spawns, as in a fight. With a store, the bodies are made in it
/// (and may be moved); without, each is its own heap block and stays there.
struct Stage {
  std::unique_ptr<btDefaultCollisionConfiguration> config = std::make_unique<btDefaultCollisionConfiguration>();
  std::unique_ptr<engine::detail::PairDispatcher> dispatcher =
      std::make_unique<engine::detail::PairDispatcher>(config.get());
  std::unique_ptr<engine::detail::CrowdBroadphase> broadphase = std::make_unique<engine::detail::CrowdBroadphase>();
  std::unique_ptr<engine::detail::ReducingSolver> solver = std::make_unique<engine::detail::ReducingSolver>();
  std::unique_ptr<engine::detail::StepWorld> world;
  std::vector<std::unique_ptr<btCollisionShape>> shapes;
  BodyStore* store;
  std::vector<BodyPtr> bodies;  // the live ones, by the order they were made
  btRigidBody* sweeper = nullptr;
  int made = 0;

  explicit Stage(BodyStore* bodyStore) : store(bodyStore) {
    broadphase->SetCrowdLayers(1u << kUnits);
    world = std::make_unique<engine::detail::StepWorld>(dispatcher.get(), broadphase.get(), solver.get(), config.get());
    world->setGravity(btVector3(0, -9.81f, 0));
    btCollisionShape* floor = Shape(new btBoxShape(btVector3(10, 0.5f, 10)));
    btCollisionShape* wall = Shape(new btBoxShape(btVector3(0.1f, 1, 4)));
    btCollisionShape* crate = Shape(new btBoxShape(btVector3(0.3f, 0.3f, 0.3f)));
    Shape(new btCapsuleShape(0.15f, 0.4f));
    Add(0, floor, btTransform(btQuaternion::getIdentity(), btVector3(0, -0.5f, 0)), 1 << kGround, -1);
    Add(0, wall, btTransform(btQuaternion::getIdentity(), btVector3(2.5f, 1, 0)), 1 << kGround, -1);
    for (int i = 0; i < 48; ++i) Unit(i);
    for (int i = 0; i < 4; ++i) {
      btRigidBody& box = Add(2, crate, btTransform(btQuaternion(btVector3(1, 0, 1).normalized(), 0.3f * i),
                                                   btVector3(0.5f * i - 1, 0.8f + 0.5f * i, 0.3f * i - 0.6f)),
                             1 << kGround, -1);
      box.setAngularVelocity(btVector3(1.5f * i, 3.0f, -2.0f));
    }
    btRigidBody& sweep = Add(0, crate, btTransform(btQuaternion::getIdentity(), btVector3(-3, 0.3f, 0)), 1 << kGround, -1);
    twins::MakeKinematic(sweep);
    sweeper = &sweep;
    world->removeRigidBody(sweeper);  // made kinematic out of the world, as the engine does
    world->addRigidBody(sweeper, 1 << kGround, -1);
  }

  ~Stage() {
    for (auto& body : bodies)
      if (body->isInWorld()) world->removeRigidBody(body.get());
  }

  btCollisionShape* Shape(btCollisionShape* shape) {
    shapes.emplace_back(shape);
    return shape;
  }

  btRigidBody& Add(btScalar mass, btCollisionShape* shape, const btTransform& pose, int group, int mask) {
    btVector3 inertia(0, 0, 0);
    if (mass > 0) shape->calculateLocalInertia(mass, inertia);
    btRigidBody::btRigidBodyConstructionInfo info(mass, nullptr, shape, inertia);
    info.m_startWorldTransform = pose;
    bodies.push_back(store ? store->Make(info) : BodyPtr(new btRigidBody(info), BodyRelease{}));
    btRigidBody& body = *bodies.back();
    body.setUserIndex(made++);
    world->addRigidBody(&body, group, mask);
    return body;
  }

  void Unit(int i) {
    const btVector3 at(-2.2f + 0.3f * (i % 8), 0.36f, -1.2f + 0.3f * (i / 8 % 8));
    btRigidBody& unit = Add(1, shapes[3].get(), btTransform(btQuaternion::getIdentity(), at), 1 << kUnits, 1 << kGround);
    unit.setAngularFactor(btVector3(0, 0, 0));
    unit.setFlags(unit.getFlags() & ~BT_ENABLE_GYROSCOPIC_FORCE_IMPLICIT_BODY);
    unit.setDamping(1.0f - std::exp(-1.5f), 1.0f - std::exp(-0.05f));
    unit.setSleepingThresholds(0.05f, 0.05f);
    if (i % 4) unit.setLinearVelocity(btVector3(0.8f + 0.03f * (i % 7), 0, 0.1f * (i % 3) - 0.1f));
  }

  void Step(int n) {
    btTransform pose = sweeper->getWorldTransform();
    pose.setOrigin(btVector3(-3.0f + 0.05f * n, 0.3f, 0.5f * std::sin(0.05f * n)));
    sweeper->setWorldTransform(pose);
    if (n % 3 == 0) {
      // One from the middle of the moving bodies dies (never the floor, the wall or the sweeper).
      const size_t victim = 2 + static_cast<size_t>(n * 7) % (bodies.size() - 3);
      if (bodies[victim].get() != sweeper) {
        world->removeRigidBody(bodies[victim].get());
        bodies.erase(bodies.begin() + static_cast<std::ptrdiff_t>(victim));
      }
      Unit(n);
    }
    world->stepSimulation(kStep, 1, kStep);
  }

  /// What the stage holds of a body the store moved now refers to its new place.
  void Moved(btRigidBody* from, btRigidBody* to) {
    if (sweeper == from) sweeper = to;
    for (auto& body : bodies)
      if (body.get() == from) {
        (void)body.release();
        body.reset(to);
        return;
      }
    ADD_FAILURE() << "a body nobody holds was moved";
  }

  /// Whether the moving bodies lie one slot after the next in the order of Bullet's list, and
  /// the crowd's proxies in that order too.
  bool InWalkOrder() const {
    const auto& moving = world->movingBodies();
    const char* lastProxy = nullptr;
    for (int i = 0; i < moving.size(); ++i) {
      if (i > 0 && reinterpret_cast<const char*>(moving[i]) != reinterpret_cast<const char*>(moving[i - 1]) + BodyStore::kSlotBytes)
        return false;
      const auto* proxy = reinterpret_cast<const char*>(moving[i]->getBroadphaseHandle());
      if (!broadphase->ProxyInRange(moving[i]->getBroadphaseHandle())) continue;
      if (lastProxy && proxy <= lastProxy) return false;
      lastProxy = proxy;
    }
    return true;
  }
};

/// The first way the two stages differ, or nothing: every body's motion and box, and every
/// contact point of every manifold, in Bullet's order of them.
std::string Difference(const Stage& left, const Stage& moved) {
  if (left.bodies.size() != moved.bodies.size()) return "number of bodies";
  for (size_t i = 0; i < left.bodies.size(); ++i) {
    const btRigidBody& a = *left.bodies[i];
    const btRigidBody& b = *moved.bodies[i];
    const std::string who = "body " + std::to_string(a.getUserIndex()) + ": ";
    if (const std::string motion = twins::MotionDifference(a, b); !motion.empty()) return who + motion;
    if (a.getDeactivationTime() != b.getDeactivationTime()) return who + "time at rest";
    if (!Same(a.getBroadphaseHandle()->m_aabbMin, b.getBroadphaseHandle()->m_aabbMin) ||
        !Same(a.getBroadphaseHandle()->m_aabbMax, b.getBroadphaseHandle()->m_aabbMax))
      return who + "box";
    const auto* proxy = static_cast<const btDbvtProxy*>(b.getBroadphaseHandle());
    if (proxy->m_clientObject != &b || proxy->leaf->data != proxy) return who + "its proxy's owner or leaf";
  }
  const int manifolds = left.dispatcher->getNumManifolds();
  if (manifolds != moved.dispatcher->getNumManifolds()) return "number of contact manifolds";
  for (int m = 0; m < manifolds; ++m) {
    const btPersistentManifold& a = *left.dispatcher->getManifoldByIndexInternal(m);
    const btPersistentManifold& b = *moved.dispatcher->getManifoldByIndexInternal(m);
    const std::string which = "manifold " + std::to_string(m) + ": ";
    if (a.getBody0()->getUserIndex() != b.getBody0()->getUserIndex() ||
        a.getBody1()->getUserIndex() != b.getBody1()->getUserIndex())
      return which + "bodies";
    if (a.getNumContacts() != b.getNumContacts()) return which + "number of points";
    for (int p = 0; p < a.getNumContacts(); ++p) {
      const btManifoldPoint& pa = a.getContactPoint(p);
      const btManifoldPoint& pb = b.getContactPoint(p);
      if (!Same(pa.m_positionWorldOnB, pb.m_positionWorldOnB) || !Same(pa.m_normalWorldOnB, pb.m_normalWorldOnB) ||
          pa.m_distance1 != pb.m_distance1 || pa.m_appliedImpulse != pb.m_appliedImpulse ||
          pa.m_lifeTime != pb.m_lifeTime)
        return which + "point " + std::to_string(p);
    }
  }
  return {};
}

}  // namespace

TEST(BodyStore, MovedBodiesSimulateExactlyAsBodiesLeftWhereTheyWere) {
  BodyStore store;
  Stage left(nullptr), moved(&store);
  int arranged = 0, due = 0, proxiesMoved = 0;
  for (int n = 0; n < 240; ++n) {
    left.Step(n);
    moved.Step(n);
    // Moved on every fifth step for a while, later only when the store finds it due.
    const bool isDue = store.Due(*moved.world);
    due += isDue;
    if (isDue || (n < 120 && n % 5 == 0)) {
      std::vector<const btRigidBody*> before(moved.bodies.size());
      for (size_t i = 0; i < before.size(); ++i) before[i] = moved.bodies[i].get();
      if (store.Arrange(*moved.world, [&moved](btRigidBody* from, btRigidBody* to) { moved.Moved(from, to); })) {
        ++arranged;
        proxiesMoved += moved.broadphase->ArrangeProxies(moved.world->getCollisionObjectArray());
      }
      ASSERT_TRUE(moved.InWalkOrder()) << "after step " << n;
      EXPECT_EQ(store.usedSlots(), store.liveBodies());
      for (size_t i = 0; i < before.size(); ++i) EXPECT_EQ(moved.bodies[i]->getUserIndex(), left.bodies[i]->getUserIndex());
    }
    const std::string difference = Difference(left, moved);
    ASSERT_EQ(difference, "") << "after step " << n;
  }
  // The stage did what it is there for: bodies were moved, often, because the deaths put the
  // list out of order; units met the floor, the wall and the crates.
  EXPECT_GT(arranged, 20);
  EXPECT_GT(due, 1);
  EXPECT_GT(proxiesMoved, 20);
  EXPECT_GT(moved.dispatcher->getNumManifolds(), 40);
}

TEST(BodyStore, FreedSlotsComeBackAtTheNextArrangementAndAFullStoreServesFromTheHeap) {
  btDefaultCollisionConfiguration config;
  btCollisionDispatcher dispatcher(&config);
  btDbvtBroadphase broadphase;
  btSequentialImpulseConstraintSolver solver;
  engine::detail::StepWorld world(&dispatcher, &broadphase, &solver, &config);
  btSphereShape ball(0.1f);
  btRigidBody::btRigidBodyConstructionInfo info(1, nullptr, &ball, btVector3(0.01f, 0.01f, 0.01f));

  BodyStore store(1);  // rounded up to one large page of slots
  const int capacity = store.capacity();
  ASSERT_GT(capacity, 1000);
  std::vector<BodyPtr> bodies;
  for (int i = 0; i < capacity; ++i) bodies.push_back(store.Make(info));
  BodyPtr extra = store.Make(info);  // no slot left: from the heap, and destroyed there
  EXPECT_FALSE(store.Owns(extra.get()));
  EXPECT_TRUE(store.Owns(bodies.back().get()));
  extra.reset();

  // A few join the world; the rest die, leaving their slots free until bodies are arranged.
  for (int i = 0; i < capacity; i += 100) {
    bodies[static_cast<size_t>(i)]->setUserIndex(i);
    world.addRigidBody(bodies[static_cast<size_t>(i)].get());
  }
  for (int i = 0; i < capacity; ++i)
    if (i % 100) bodies[static_cast<size_t>(i)].reset();
  EXPECT_EQ(store.usedSlots(), capacity);
  EXPECT_TRUE(store.Due(world));  // nearly full of freed slots
  int moves = 0;
  ASSERT_TRUE(store.Arrange(world, [&](btRigidBody* from, btRigidBody* to) {
    ++moves;
    for (auto& body : bodies)
      if (body.get() == from) {
        (void)body.release();
        body.reset(to);
      }
  }));
  EXPECT_EQ(moves, store.liveBodies() - 1);  // all but the first, already in slot 0
  EXPECT_EQ(store.usedSlots(), store.liveBodies());
  for (int i = 0; i < world.movingBodies().size(); ++i) EXPECT_EQ(world.movingBodies()[i]->getUserIndex(), 100 * i);
  EXPECT_TRUE(store.Owns(store.Make(info).get()));  // the next body takes the first free slot again

  // A constraint holds references to its bodies the store cannot follow: nothing is moved.
  btRigidBody* a = world.movingBodies()[1];
  btRigidBody* b = world.movingBodies()[2];
  world.removeRigidBody(world.movingBodies()[0]);  // out of order now
  btPoint2PointConstraint joint(*a, *b, btVector3(0, 0, 0), btVector3(0, 0, 0));
  world.addConstraint(&joint);
  EXPECT_FALSE(store.Arrange(world, [](btRigidBody*, btRigidBody*) { ADD_FAILURE() << "moved a body"; }));
  world.removeConstraint(&joint);
  for (int i = world.movingBodies().size() - 1; i >= 0; --i) world.removeRigidBody(world.movingBodies()[i]);
}

TEST(BodyStore, EveryUnitKeepsItsOwnBodyWhileSpawnsAndDeathsMoveTheBodies) {
  // Units on a grid, too far apart to touch: each stays on its spot unless something moves it.
  // Every frame some die from the middle of the list and others spawn, so the world keeps moving
  // its bodies into order; a body record or sync record left pointing at an old place would
  // show as a unit standing on another's spot, or moving when another was pushed.
  PhysicsFixture f;
  f.Ground();
  std::vector<engine::SceneObject*> units;
  std::vector<engine::Vec3> spots;
  int made = 0;
  const auto spawn = [&] {
    const int i = made++;
    const engine::Vec3 at((i % 30) * 0.6f - 9.0f, 0.35f, (i / 30) * 0.6f - 9.0f);
    units.push_back(&f.Unit("u" + std::to_string(i), at));
    spots.push_back(at);
  };
  for (int i = 0; i < 300; ++i) spawn();
  f.Frames(5);
  for (int frame = 0; frame < 40; ++frame) {
    for (int k = 0; k < 6; ++k) {
      const auto victim = static_cast<std::ptrdiff_t>(static_cast<size_t>(frame * 37 + k * 53) % units.size());
      f.scene.Destroy(*units[static_cast<size_t>(victim)]);
      units.erase(units.begin() + victim);
      spots.erase(spots.begin() + victim);
      spawn();
    }
    f.Frames(1);
  }
  f.Frames(10);
  ASSERT_GT(f.physics().bodyArrangements(), 5);
  const auto away = [&](size_t i) {
    const engine::Vec3 p = units[i]->transform().position();
    return std::hypot(p.x - spots[i].x, p.z - spots[i].z);
  };
  for (size_t i = 0; i < units.size(); ++i) ASSERT_LT(away(i), 0.02f) << units[i]->name();

  const size_t pushed = 17;
  units[pushed]->GetComponent<engine::Rigidbody>()->SetVelocity({2, 0, 0});
  f.Frames(5);
  for (size_t i = 0; i < units.size(); ++i) {
    if (i == pushed)
      EXPECT_GT(away(i), 0.1f);
    else
      EXPECT_LT(away(i), 0.02f) << units[i]->name();
  }
}
