// Trigger events: overlaps are read from Bullet's contact manifolds after the step, compared
// with the previous step's, buffered with the slot generations they were seen with, and only
// then handed to game code, each call checked against the live registrations first.

#include <algorithm>

#include "engine/core/Prefetch.h"
#include "engine/core/SceneObject.h"
#include "engine/core/TypeInfo.h"
#include "engine/physics/BulletGlue.h"
#include "engine/physics/Collider.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/physics/Rigidbody.h"

namespace engine {

using detail::PhysicsBody;
using Event = detail::TriggerPairs::Event;

namespace {

/// Calls `call(component)` for every component of `self`'s object, then of its rigid body's
/// object, that handles trigger events and is active, as long as `alive()` holds. Components
/// added during the calls are not visited.
template <class Alive, class Call>
void ForEachReceiver(Collider& self, Rigidbody* rb, bool skipDestroyed, Alive alive, Call call) {
  SceneObject* objects[2] = {&self.gameObject(), nullptr};
  if (rb && &rb->gameObject() != objects[0]) objects[1] = &rb->gameObject();
  for (SceneObject* object : objects) {
    if (!object || (skipDestroyed && object->isDestroyed())) continue;
    const size_t n = object->components().size();
    for (size_t i = 1; i < n; ++i) {
      if (!alive()) return;
      Component* c = object->components()[i].get();
      if (!(c->Type().hooks & kHookTrigger) || !c->isActiveAndEnabled()) continue;
      call(*c);
    }
  }
}

/// Where a Bullet object's collision flags lie in it: the look at every manifold reads them.
size_t FlagsOffset() {
  struct Probe : btCollisionObject {
    size_t Measure() const {
      return static_cast<size_t>(reinterpret_cast<const char*>(&m_collisionFlags) - reinterpret_cast<const char*>(this));
    }
  };
  static const size_t offset = Probe().Measure();
  return offset;
}

/// The manifold's bodies and point count, stored after its points.
inline void PrefetchBodiesOf(const btPersistentManifold* m) {
  const char* base = reinterpret_cast<const char*>(m);
  const char* tail = reinterpret_cast<const char*>(&m->getContactPoint(0)) + MANIFOLD_CACHE_SIZE * sizeof(btManifoldPoint);
  PrefetchLines(tail, static_cast<size_t>(base + sizeof(btPersistentManifold) - tail));
}

void Call(Component& c, Event event, Collider& other) {
  switch (event) {
    case Event::Enter: c.OnTriggerEnter(other); break;
    case Event::Stay: c.OnTriggerStay(other); break;
    case Event::Exit: c.OnTriggerExit(other); break;
  }
}

}  // namespace

bool PhysicsWorld::SlotValid(int slot, uint32_t generation) const {
  return slot >= 0 && slot < static_cast<int>(slots_.size()) && slots_[slot].generation == generation &&
         slots_[slot].collider != nullptr;
}

void PhysicsWorld::CollectTriggerOverlaps() {
  pairs_.BeginStep();
  changes_.clear();
  if (triggerBodies_ == 0 && pairs_.size() == 0) return;  // a crowd with no trigger anywhere
  const int manifolds = dispatcher_->getNumManifolds();
  btPersistentManifold* const* all = manifolds > 0 ? dispatcher_->getInternalManifoldPointer() : nullptr;
  // A crowd's manifolds lie all over memory and the step has moved on since it met them: ask
  // for each one's body pointers a few manifolds ahead, and for those bodies' flags fewer ahead.
  constexpr int kBodiesAhead = 8, kFlagsAhead = 4;
  const size_t flags = FlagsOffset();
  for (int i = 0; i < std::min(manifolds, kBodiesAhead); ++i) PrefetchBodiesOf(all[i]);
  for (int i = 0; i < manifolds; ++i) {
    if (i + kBodiesAhead < manifolds) PrefetchBodiesOf(all[i + kBodiesAhead]);
    if (i + kFlagsAhead < manifolds) {
      const btPersistentManifold* ahead = all[i + kFlagsAhead];
      Prefetch(reinterpret_cast<const char*>(ahead->getBody0()) + flags);
      Prefetch(reinterpret_cast<const char*>(ahead->getBody1()) + flags);
    }
    btPersistentManifold* m = all[i];
    // Triggers never respond to contact: the flag on Bullet's object, already in cache after
    // the step, rules out most manifolds before our own records are touched.
    constexpr int kNoResponse = btCollisionObject::CF_NO_CONTACT_RESPONSE;
    if (!(m->getBody0()->getCollisionFlags() & kNoResponse) && !(m->getBody1()->getCollisionFlags() & kNoResponse))
      continue;
    const PhysicsBody* a = detail::BodyOf(m->getBody0());
    const PhysicsBody* b = detail::BodyOf(m->getBody1());
    if (!a->trigger && !b->trigger) continue;
    for (int k = 0; k < m->getNumContacts(); ++k) {
      const btManifoldPoint& p = m->getContactPoint(k);
      if (p.getDistance() > 0) continue;  // near, not touching
      const int sa = SlotOf(*a, p.m_index0), sb = SlotOf(*b, p.m_index1);
      if (sa >= 0 && sb >= 0 && sa != sb) pairs_.Add(sa, sb);
    }
    // Bullet keeps old contact points while their bodies slide along the contact normal, which
    // would hold a unit "inside" until its bounds leave the trigger's. A trigger pushes nothing,
    // so its points can go: the next step finds the overlap afresh. A pair that sleeps is not
    // looked at again until it wakes, so it keeps its points, and its overlap.
    if (m->getBody0()->isActive() || m->getBody1()->isActive()) m->clearManifold();
  }
  pairs_.EndStep(changes_);
}

void PhysicsWorld::DispatchTriggerEvents() {
  events_.clear();
  for (const auto& c : changes_)
    events_.push_back({static_cast<uint8_t>(c.event), c.a, c.b, slots_[c.a].generation, slots_[c.b].generation});
  for (size_t i = 0; i < events_.size(); ++i) {
    const PendingEvent e = events_[i];
    if (!SlotValid(e.a, e.generationA) || !SlotValid(e.b, e.generationB)) continue;
    if (static_cast<Event>(e.event) == Event::Enter && !pairs_.Announce(e.a, e.b)) continue;
    Deliver(e.a, e.generationA, e.b, e.generationB, e.event);
    Deliver(e.b, e.generationB, e.a, e.generationA, e.event);
  }
}

void PhysicsWorld::Deliver(int receiver, uint32_t receiverGeneration, int other, uint32_t otherGeneration, int event) {
  if (!SlotValid(receiver, receiverGeneration) || !SlotValid(other, otherGeneration)) return;
  Collider& self = *slots_[receiver].collider;
  ForEachReceiver(
      self, AttachedRigidbody(self), false,
      [&] { return SlotValid(receiver, receiverGeneration) && SlotValid(other, otherGeneration); },
      [&](Component& c) { Call(c, static_cast<Event>(event), *slots_[other].collider); });
}

void PhysicsWorld::SendExitsOf(int slot, Collider& leaving) {
  std::vector<int> others;
  pairs_.RemoveSlot(slot, others);
  for (int other : others) {
    if (!slots_[other].collider) continue;
    const uint32_t generation = slots_[other].generation;
    Collider& receiver = *slots_[other].collider;
    // Objects on their way out (a whole level being unloaded) hear nothing more.
    ForEachReceiver(
        receiver, AttachedRigidbody(receiver), true, [&] { return SlotValid(other, generation); },
        [&](Component& c) { c.OnTriggerExit(leaving); });
  }
}

}  // namespace engine
