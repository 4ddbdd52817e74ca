/*
 * Keeps the member list, the cell table and the per-layer trees in step with the bodies. Insert
 * appends members at the end, where queries test the grid ones singly until a rebuild. Remove only
 * blanks the entry, because cells refer to members by index. Rebuild then closes the gaps,
 * renumbers, measures again and has Bin lay out the cells afresh. Members point at their bodies,
 * so a body must go through Remove before it is destroyed.
 */
#include "engine/physics/RayIndex.h"

#include <btBulletDynamicsCommon.h>

#include <climits>
#include <cstdint>

namespace engine::detail {

RayIndex::RayIndex() {
  open_.reserve(64);
  found_.reserve(64);
}

// Clears the back references, so bodies still in the index must be alive here.
RayIndex::~RayIndex() {
  for (Member& m : members_)
    if (m.body) {
      m.body->rayLeaf = nullptr;
      m.body->rayMember = -1;
    }
}

void RayIndex::Measure(Member& m) const {
  const btCollisionObject& o = *m.body->bt;
  o.getCollisionShape()->getAabb(o.getWorldTransform(), m.lo, m.hi);
}

void RayIndex::Track(uint32_t mask, const std::vector<std::unique_ptr<PhysicsBody>>& bodies) {
  const uint32_t fresh = mask & ~tracked_;
  if (!fresh) return;
  for (uint32_t layers = fresh; layers; layers &= layers - 1) trees_[__builtin_ctz(layers)] = std::make_unique<btDbvt>();
  // Set before the loop, since Insert turns away bodies on untracked layers. With layers 0 and 1
  // tracked, a mask of 0b0110 leaves only bit 2 fresh.
  tracked_ |= fresh;
  for (const auto& body : bodies)
    if (body->inWorld && ((fresh >> (body->layer & 31)) & 1u)) Insert(*body);
}

void RayIndex::Insert(PhysicsBody& body) {
  const uint32_t layer = body.layer & 31;
  // Rays never hit triggers, nor bodies without a shape: they stay out of the index.
  if (!((tracked_ >> layer) & 1u) || body.rayMember >= 0 || !body.solid || body.trigger) return;
  Member m{};
  m.body = &body;
  m.layer = layer;
  Measure(m);
  const uint32_t index = static_cast<uint32_t>(members_.size());
  // What is too wide for the cells goes into the layer's tree.
  const btVector3 extent = m.hi - m.lo;
  // Height does not count, as the cells cover x and z. The choice is made once, at joining: a
  // rebuild does not revisit it.
  m.grid = extent.x() <= kLargest && extent.z() <= kLargest;
  body.rayMember = static_cast<int>(index);
  body.rayLayer = static_cast<int>(layer);
  if (!m.grid) {
    btDbvtVolume volume = btDbvtVolume::FromMM(m.lo, m.hi);
    volume.Expand(btVector3(kMargin, kMargin, kMargin));
    body.rayLeaf = trees_[layer]->insert(volume, reinterpret_cast<void*>(uintptr_t(index)));
  }
  members_.push_back(m);
  // 0 matches no query, as NextStamp never returns it.
  seen_.push_back(0);
}

void RayIndex::Remove(PhysicsBody& body) {
  if (body.rayMember < 0) return;
  Member& m = members_[body.rayMember];
  if (body.rayLeaf) trees_[body.rayLayer]->remove(body.rayLeaf);
  body.rayLeaf = nullptr;
  body.rayMember = -1;
  m.body = nullptr;  // skipped by every query until the next rebuild drops it
}

uint32_t RayIndex::NextStamp() const {
  if (++stamp_ == 0) {
    // After a wrap, old stamps could equal new ones and hide members, so all are reset.
    std::fill(seen_.begin(), seen_.end(), 0);
    stamp_ = 1;
  }
  return stamp_;
}

RayIndex::Cell& RayIndex::Claim(uint64_t key) const {
  // The probe ends because Bin makes the table at least twice as long as the cells it can claim,
  // so an empty slot is left.
  for (size_t i = Slot(key);; i = (i + 1) & (cells_.size() - 1)) {
    Cell& c = cells_[i];
    if (c.key == key) return c;
    if (c.key == kEmpty) {
      c.key = key;
      return c;
    }
  }
}

void RayIndex::Rebuild() const {
  // Drops the members that left, in order (ties go by joining order), and re-reads every pose.
  uint32_t write = 0;
  for (uint32_t read = 0; read < members_.size(); ++read) {
    if (!members_[read].body) continue;
    if (write != read) members_[write] = members_[read];
    Member& m = members_[write];
    // With A, a blank and C in a row, C moves from 2 to 1, and both its body and its tree leaf
    // must learn the new index.
    m.body->rayMember = static_cast<int>(write);
    Measure(m);
    if (btDbvtNode* leaf = m.body->rayLeaf) {
      leaf->data = reinterpret_cast<void*>(uintptr_t(write));
      // Bullet's rule for a moving body: its volume is refitted, padded, once the box leaves it.
      btDbvtVolume now = btDbvtVolume::FromMM(m.lo, m.hi);
      if (!leaf->volume.Contain(now)) trees_[m.layer]->update(leaf, now, kMargin);
    }
    ++write;
  }
  members_.resize(write);
  seen_.assign(write, 0);
  stamp_ = 0;
  binned_ = write;
  Bin();
}

void RayIndex::Bin() const {
  gridLayers_ = 0;
  std::fill(std::begin(gridCount_), std::end(gridCount_), 0u);
  // Cells are 0.5 wide and kSlack is 0.02: a box from 0.1 to 0.49 reaches 0.51, so it is listed in
  // cells 0 and 1.
  const auto range = [](const Member& m, int& x0, int& x1, int& z0, int& z1) {
    x0 = CellOf(m.lo.x() - kSlack);
    x1 = CellOf(m.hi.x() + kSlack);
    z0 = CellOf(m.lo.z() - kSlack);
    z1 = CellOf(m.hi.z() + kSlack);
  };
  size_t pairs = 0;
  int x0, x1, z0, z1;
  int64_t ax0 = INT64_MAX, ax1 = INT64_MIN, az0 = INT64_MAX, az1 = INT64_MIN;
  for (const Member& m : members_) {
    if (!m.grid) continue;
    range(m, x0, x1, z0, z1);
    pairs += size_t(x1 - x0 + 1) * size_t(z1 - z0 + 1);
    ax0 = std::min<int64_t>(ax0, x0);
    ax1 = std::max<int64_t>(ax1, x1);
    az0 = std::min<int64_t>(az0, z0);
    az1 = std::max<int64_t>(az1, z1);
  }
  occupied_.clear();
  if (pairs) {
    areaX_ = ax0;
    areaZ_ = az0;
    areaWidth_ = ax1 - ax0 + 1;
    areaDepth_ = az1 - az0 + 1;
    // A few megabits at most (a level a kilometre long); a body flung far away leaves the bitmap out.
    if (areaWidth_ * areaDepth_ <= (int64_t(1) << 23)) occupied_.assign(size_t((areaWidth_ * areaDepth_ + 63) / 64), 0);
  }
  size_t size = 16;
  int bits = 4;
  while (size < 2 * pairs) {
    size *= 2;
    ++bits;
  }
  // Slot keeps the hash's top bits. 20 pairs need 40 slots, so size goes 16, 32, 64, with 6 bits
  // and a shift of 58.
  shift_ = 64 - bits;
  cells_.assign(size, Cell{kEmpty, 0, 0});
  for (const Member& m : members_) {
    if (!m.grid) continue;
    range(m, x0, x1, z0, z1);
    for (int x = x0; x <= x1; ++x)
      for (int z = z0; z <= z1; ++z) {
        ++Claim(KeyOf(m.layer, x, z)).count;
        if (!occupied_.empty()) {
          const uint64_t bit = uint64_t((z - areaZ_) * areaWidth_ + (x - areaX_));
          occupied_[bit >> 6] |= uint64_t(1) << (bit & 63);
        }
      }
    gridLayers_ |= 1u << m.layer;
    ++gridCount_[m.layer];
  }
  // Counts of 2, 0 and 3 give starts 0, 2 and 2, and 5 entries. Each count returns to 0 to serve
  // as the fill position below.
  uint32_t run = 0;
  for (Cell& c : cells_) {
    c.start = run;
    run += c.count;
    c.count = 0;
  }
  entries_.resize(run);
  // The boxes are unchanged since the counting pass, so Claim finds only existing keys and each
  // count climbs back to its former value.
  for (uint32_t i = 0; i < members_.size(); ++i) {
    const Member& m = members_[i];
    if (!m.grid) continue;
    range(m, x0, x1, z0, z1);
    for (int x = x0; x <= x1; ++x)
      for (int z = z0; z <= z1; ++z) {
        Cell& c = Claim(KeyOf(m.layer, x, z));
        entries_[c.start + c.count++] = {{m.lo.x(), m.lo.y(), m.lo.z()}, {m.hi.x(), m.hi.y(), m.hi.z()}, i};
      }
  }
}

}  // namespace engine::detail
