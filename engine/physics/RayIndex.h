#pragma once
// Ray casts look only at the layers they ask for, and only at the bodies near the ray.
//
// Every body on a layer some ray has asked for is a member, kept in one dense list with its box as
// of the last step (between steps nothing moves Bullet's bodies but what comes through Insert and
// Remove): a ray reads those boxes, not the Bullet objects, until one is worth Bullet's exact test.
// Bodies up to a few metres wide (the crowd, fortresses, gates) are binned, per layer, into a flat
// grid of square cells over the ground plane, rebuilt after every step, beside a bitmap of the
// cells that hold anything: a unit's short feeler looks at one or two bits, and seldom further.
// Only very large bodies (the ground, long walls) stay in one bounding-volume tree per layer.
// Internal to the physics world.

#include <BulletCollision/BroadphaseCollision/btDbvt.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <memory>
#include <utility>
#include <vector>

#include "engine/physics/PhysicsBody.h"

namespace engine::detail {

/// Where the segment from `from` to `from + d` enters the box [lo, hi] grown by `pad` on every
/// side, as a fraction of the segment; false when it misses. `inv` holds 1 / d on each axis where
/// d is not 0: a ray testing many boxes works it out once.
inline bool SegmentEntersBox(btVector3 lo, btVector3 hi, btScalar pad, const btVector3& from, const btVector3& d,
                             const btVector3& inv, btScalar& entry) {
  lo -= btVector3(pad, pad, pad);
  hi += btVector3(pad, pad, pad);
  btScalar t0 = 0, t1 = 1;
  for (int axis = 0; axis < 3; ++axis) {
    if (d[axis] == 0) {
      if (from[axis] < lo[axis] || from[axis] > hi[axis]) return false;
      continue;
    }
    btScalar a = (lo[axis] - from[axis]) * inv[axis], b = (hi[axis] - from[axis]) * inv[axis];
    if (a > b) std::swap(a, b);
    t0 = std::max(t0, a);
    t1 = std::min(t1, b);
    if (t0 > t1) return false;
  }
  entry = t0;
  return true;
}

inline btVector3 InverseOf(const btVector3& d) {
  return btVector3(d[0] == 0 ? 0 : 1 / d[0], d[1] == 0 ? 0 : 1 / d[1], d[2] == 0 ? 0 : 1 / d[2]);
}

inline bool SegmentEntersBox(const btVector3& lo, const btVector3& hi, btScalar pad, const btVector3& from,
                             const btVector3& d, btScalar& entry) {
  return SegmentEntersBox(lo, hi, pad, from, d, InverseOf(d), entry);
}

class RayIndex {
 public:
  /// A hit lies inside its body's box grown by this: Bullet's exact cast calls some grazing near
  /// misses hits, and only those within it count, as they always have.
  static constexpr btScalar kPad = btScalar(0.01);

  struct Member {
    btVector3 lo, hi;   ///< the body's box as its shape gives it for its pose
    PhysicsBody* body;  ///< nullptr once it has left
    uint32_t layer;
    bool grid;          ///< binned into the grid, not in a tree
  };

  RayIndex();
  ~RayIndex();
  RayIndex(const RayIndex&) = delete;
  RayIndex& operator=(const RayIndex&) = delete;

  /// Makes sure every layer of `mask` is indexed, filling new ones from `bodies`.
  void Track(uint32_t mask, const std::vector<std::unique_ptr<PhysicsBody>>& bodies);
  /// A body that has just joined Bullet's world, or left it.
  void Insert(PhysicsBody& body);
  void Remove(PhysicsBody& body);
  /// After a step: takes on the poses Bullet moved the bodies to.
  void Refresh() { Rebuild(); }

  /// The members on the layers of `mask` whose box (grown by kPad) the ray from `from` to `to`
  /// enters, nearest entry first: `test(member, entry)` returns the fraction of the closest hit
  /// so far, and members whose box begins at or past it are not offered. Ties in entry go in the
  /// order the bodies joined, so runs repeat exactly.
  template <class Test>
  void QueryNearest(uint32_t mask, const btVector3& from, const btVector3& to, Test&& test) const;

  /// Every such member, once, in no particular order.
  template <class Visit>
  void Query(uint32_t mask, const btVector3& from, const btVector3& to, Visit&& visit) const;

  /// False when no member on the layers of `mask` has a box (grown by kPad) within `reach` of
  /// `point`, so that no ray from there that long can be offered one; true when one might.
  bool AnyWithin(uint32_t mask, const btVector3& point, btScalar reach) const {
    return AnyWithin(mask, point, reach, [](const Member&) { return true; });
  }
  /// The same look, handing `visit(member)` each member that may lie within reach until it
  /// returns true: every member a ray from `point` no longer than `reach` could be offered is
  /// among them (with a few more, some more than once). False when none made `visit` return
  /// true; true also, without visiting all, where the look cannot rule anything out (a point
  /// gone to NaN, a reach across many cells).
  template <class Visit>
  bool AnyWithin(uint32_t mask, const btVector3& point, btScalar reach, Visit&& visit) const;
  /// The same for the members whose box (grown by kPad) touches the box [lo, hi]: among them is
  /// every member a ray whose segment lies inside [lo, hi] could be offered. True also, without
  /// visiting all, for a box gone to NaN or across many cells.
  template <class Visit>
  bool AnyTouching(uint32_t mask, btVector3 lo, btVector3 hi, Visit&& visit) const;

  /// Every member on the layers of `mask` still in the world, in the order they joined.
  template <class Visit>
  void ForEach(uint32_t mask, Visit&& visit) const {
    mask &= tracked_;
    if (!mask) return;
    for (const Member& m : members_)
      if (m.body && ((mask >> m.layer) & 1u)) visit(m);
  }

 private:
  static constexpr btScalar kCell = btScalar(0.5);   ///< metres: about a unit's width
  static constexpr btScalar kSlack = 2 * kPad;       ///< bodies are binned by their box grown by this
  static constexpr btScalar kLargest = 8 * kCell;    ///< wider bodies go into the trees
  static constexpr btScalar kMargin = btScalar(0.05);  ///< tree leaves are refitted with this slack
  static constexpr uint32_t kFreshLimit = 32;        ///< joiners searched one by one before a rebuild
  static constexpr uint64_t kEmpty = ~uint64_t(0);

  struct Cell {
    uint64_t key;
    uint32_t start, count;
  };
  struct Candidate {
    btScalar entry;
    uint32_t member;
    bool operator<(const Candidate& o) const { return entry < o.entry || (entry == o.entry && member < o.member); }
  };
  struct Open {
    btScalar entry;
    uint32_t order;  ///< ties go in the order found, so runs repeat exactly
    const btDbvtNode* node;
    bool operator>(const Open& o) const { return entry > o.entry || (entry == o.entry && order > o.order); }
  };

  static int CellOf(btScalar x) {
    const btScalar c = std::floor(x / kCell);
    if (!(c == c)) return 0;  // a body gone to NaN is binned anywhere rather than nowhere
    return static_cast<int>(std::clamp(c, btScalar(-(1 << 27)), btScalar(1 << 27)));
  }
  static uint64_t KeyOf(uint32_t layer, int x, int z) {
    constexpr uint64_t bits = (uint64_t(1) << 29) - 1;
    return (uint64_t(layer) << 58) | ((uint64_t(uint32_t(x + (1 << 28))) & bits) << 29) |
           (uint64_t(uint32_t(z + (1 << 28))) & bits);
  }
  size_t Slot(uint64_t key) const { return static_cast<size_t>((key * 0x9E3779B97F4A7C15ull) >> shift_); }
  const Cell* Find(uint64_t key) const {
    if (cells_.empty()) return nullptr;
    for (size_t i = Slot(key);; i = (i + 1) & (cells_.size() - 1)) {
      if (cells_[i].key == key) return &cells_[i];
      if (cells_[i].key == kEmpty) return nullptr;
    }
  }
  Cell& Claim(uint64_t key) const;
  /// Hands `visit` the members on `mask`'s layers that `near(lo, hi)` says of their box (and of
  /// every tree volume on the way), looking at the grid cells over [x0, x1] x [z0, z1], until
  /// `visit` returns true; the area must hold every binned member `near` can say yes to.
  template <class Near, class Visit>
  bool Scan(uint32_t mask, btScalar x0, btScalar x1, btScalar z0, btScalar z1, Near& near, Visit& visit) const;

  void Measure(Member& m) const;
  void Rebuild() const;
  void Bin() const;
  uint32_t NextStamp() const;
  /// Offers `member` once per query: false when it was offered already.
  bool FirstSight(uint32_t member) const {
    if (seen_[member] == stamp_) return false;
    seen_[member] = stamp_;
    return true;
  }
  /// Walks the grid cells the ray crosses over the ground, in order, calling `cell(key, entry)`
  /// with the fraction of the ray at which it enters each; stops once that returns false.
  template <class Cells>
  void Walk(const btVector3& from, const btVector3& to, Cells&& cell) const;
  template <class Test>
  btScalar TestInOrder(std::vector<Candidate>& found, btScalar best, Test& test) const;

  // Only Rebuild and the queries' scratch change these: a const query may rebuild lazily.
  mutable std::vector<Member> members_;
  mutable std::vector<uint32_t> seen_;  ///< the query stamp each member was last offered in
  mutable uint32_t stamp_ = 0;
  mutable std::vector<Cell> cells_;     ///< open addressing, a power of two long
  mutable int shift_ = 64;
  /// A member as a cell lists it: with a copy of its box, so that a ray or a look passing a
  /// cell reads its boxes in a row and turns to the member only for one it may enter.
  struct Entry {
    float lo[3], hi[3];
    uint32_t member;
    btVector3 Lo() const { return btVector3(lo[0], lo[1], lo[2]); }
    btVector3 Hi() const { return btVector3(hi[0], hi[1], hi[2]); }
  };
  mutable std::vector<Entry> entries_;  ///< members by cell
  // Which cells of the binned area hold any member, a bit each; empty when the area is too wide.
  mutable std::vector<uint64_t> occupied_;
  mutable int64_t areaX_ = 0, areaZ_ = 0, areaWidth_ = 0, areaDepth_ = 0;
  bool Empty(int x, int z) const {
    if (occupied_.empty()) return false;
    const int64_t dx = int64_t(x) - areaX_, dz = int64_t(z) - areaZ_;
    if (dx < 0 || dz < 0 || dx >= areaWidth_ || dz >= areaDepth_) return true;
    const uint64_t bit = uint64_t(dz * areaWidth_ + dx);
    return !((occupied_[bit >> 6] >> (bit & 63)) & 1u);
  }
  mutable uint32_t binned_ = 0;         ///< members_ up to here are binned or in trees; the rest are fresh
  mutable uint32_t gridLayers_ = 0;     ///< layers with binned members
  mutable uint32_t gridCount_[32] = {};  ///< binned members by layer
  std::unique_ptr<btDbvt> trees_[32];
  uint32_t tracked_ = 0;                ///< layers in the index
  mutable btAlignedObjectArray<const btDbvtNode*> stack_;
  mutable std::vector<Open> open_;
  mutable std::vector<Candidate> found_;
};

template <class Cells>
void RayIndex::Walk(const btVector3& from, const btVector3& to, Cells&& cell) const {
  const btScalar dx = to.x() - from.x(), dz = to.z() - from.z();
  int cx = CellOf(from.x()), cz = CellOf(from.z());
  const int ex = CellOf(to.x()), ez = CellOf(to.z());
  const int stepX = ex > cx ? 1 : -1, stepZ = ez > cz ? 1 : -1;
  constexpr btScalar inf = std::numeric_limits<btScalar>::infinity();
  btScalar nextX = dx == 0 ? inf : ((cx + (dx > 0)) * kCell - from.x()) / dx;
  btScalar nextZ = dz == 0 ? inf : ((cz + (dz > 0)) * kCell - from.z()) / dz;
  const btScalar stepTX = dx == 0 ? inf : kCell / std::fabs(dx), stepTZ = dz == 0 ? inf : kCell / std::fabs(dz);
  btScalar entry = 0;
  for (;;) {
    if (!cell(cx, cz, entry)) return;
    const bool moveX = cx != ex, moveZ = cz != ez;
    if (!moveX && !moveZ) return;
    // Rounding may disagree with the last cell's index near a corner: the end cell is reached
    // in exactly as many steps as it lies apart.
    if (moveX && (!moveZ || nextX < nextZ)) {
      entry = nextX;
      nextX += stepTX;
      cx += stepX;
    } else {
      entry = nextZ;
      nextZ += stepTZ;
      cz += stepZ;
    }
  }
}

template <class Test>
btScalar RayIndex::TestInOrder(std::vector<Candidate>& found, btScalar best, Test& test) const {
  if (found.size() > 16) {
    std::sort(found.begin(), found.end());
  } else {  // a handful per cell
    for (size_t i = 1; i < found.size(); ++i)
      for (size_t j = i; j > 0 && found[j] < found[j - 1]; --j) std::swap(found[j], found[j - 1]);
  }
  for (const Candidate& c : found) {
    if (c.entry >= best) break;
    best = std::min(best, test(members_[c.member], c.entry));
  }
  found.clear();
  return best;
}

template <class Test>
void RayIndex::QueryNearest(uint32_t mask, const btVector3& from, const btVector3& to, Test&& test) const {
  mask &= tracked_;
  if (!mask) return;
  if (members_.size() - binned_ > kFreshLimit) Rebuild();
  const btVector3 d = to - from, inv = InverseOf(d);
  btScalar best = 1;
  std::vector<Candidate>& found = found_;
  found.clear();
  NextStamp();
  const auto consider = [&](uint32_t index) {
    const Member& m = members_[index];
    btScalar entry;
    if (m.body && ((mask >> m.layer) & 1u) && SegmentEntersBox(m.lo, m.hi, kPad, from, d, inv, entry) && entry < best)
      found.push_back({entry, index});
  };
  // Joiners since the last rebuild first, then the grid cell by cell along the ray.
  for (uint32_t i = binned_; i < members_.size(); ++i)
    if (members_[i].grid) consider(i);
  best = TestInOrder(found, best, test);
  const uint32_t gridMask = mask & gridLayers_;
  uint32_t gridBodies = 0;
  for (uint32_t layers = gridMask; layers; layers &= layers - 1) gridBodies += gridCount_[__builtin_ctz(layers)];
  const uint64_t cells = uint64_t(std::abs(int64_t(CellOf(to.x())) - CellOf(from.x()))) +
                         uint64_t(std::abs(int64_t(CellOf(to.z())) - CellOf(from.z()))) + 1;
  if (gridMask && cells > uint64_t(gridBodies) + 8) {
    // A ray across more cells than there are bodies: looking at each body is cheaper.
    for (uint32_t i = 0; i < binned_; ++i)
      if (members_[i].grid) consider(i);
    best = TestInOrder(found, best, test);
  } else if (gridMask) {
    const btScalar length = d.length();
    // A cell the ray enters past the closest hit so far holds nothing nearer; the slack the
    // bodies were binned with keeps rounding at the cell edges on the safe side.
    const btScalar slack = length > 0 ? kSlack / length : 1;
    Walk(from, to, [&](int x, int z, btScalar entry) {
        if (entry - slack >= best) return false;
      if (Empty(x, z)) return true;
      for (uint32_t layers = gridMask; layers; layers &= layers - 1) {
        const uint32_t layer = __builtin_ctz(layers);
        const Cell* c = Find(KeyOf(layer, x, z));
        if (!c) continue;
        for (uint32_t i = c->start, end = c->start + c->count; i < end; ++i) {
          const Entry& e = entries_[i];
          btScalar entry;
          // The cell's layer is one asked for; a member that has left is skipped.
          if (FirstSight(e.member) && SegmentEntersBox(e.Lo(), e.Hi(), kPad, from, d, inv, entry) && entry < best &&
              members_[e.member].body)
            found.push_back({entry, e.member});
        }
      }
      best = TestInOrder(found, best, test);
      return true;
    });
  }
  // The trees: nearest volumes first, ending at the first that begins past the closest hit.
  open_.clear();
  uint32_t order = 0;
  const auto push = [&](const btDbvtNode* node) {
    btScalar entry;
    if (SegmentEntersBox(node->volume.Mins(), node->volume.Maxs(), kPad, from, d, inv, entry) && entry < best) {
      open_.push_back({entry, order++, node});
      std::push_heap(open_.begin(), open_.end(), std::greater<>());
    }
  };
  for (uint32_t layers = mask; layers; layers &= layers - 1)
    if (const btDbvtNode* root = trees_[__builtin_ctz(layers)]->m_root) push(root);
  while (!open_.empty()) {
    std::pop_heap(open_.begin(), open_.end(), std::greater<>());
    const Open next = open_.back();
    open_.pop_back();
    if (next.entry >= best) break;
    if (next.node->isleaf()) {
      const uint32_t index = static_cast<uint32_t>(reinterpret_cast<uintptr_t>(next.node->data));
      const Member& m = members_[index];
      btScalar entry;
      if (SegmentEntersBox(m.lo, m.hi, kPad, from, d, inv, entry) && entry < best) best = std::min(best, test(m, entry));
    } else {
      push(next.node->childs[0]);
      push(next.node->childs[1]);
    }
  }
}

template <class Near, class Visit>
bool RayIndex::Scan(uint32_t mask, btScalar x0, btScalar x1, btScalar z0, btScalar z1, Near& near, Visit& visit) const {
  if (members_.size() - binned_ > kFreshLimit) Rebuild();
  for (uint32_t i = binned_; i < members_.size(); ++i) {
    const Member& m = members_[i];
    if (m.grid && m.body && ((mask >> m.layer) & 1u) && near(m.lo, m.hi) && visit(m)) return true;
  }
  // Bodies are binned by their box grown by kSlack (more than kPad): one whose padded box
  // reaches into the area lies in a cell of it.
  const uint32_t gridMask = mask & gridLayers_;
  if (gridMask) {
    const int cx0 = CellOf(x0), cx1 = CellOf(x1), cz0 = CellOf(z0), cz1 = CellOf(z1);
    for (int z = cz0; z <= cz1; ++z)
      for (int x = cx0; x <= cx1; ++x) {
        if (Empty(x, z)) continue;
        for (uint32_t layers = gridMask; layers; layers &= layers - 1) {
          const Cell* c = Find(KeyOf(__builtin_ctz(layers), x, z));
          if (!c) continue;
          for (uint32_t i = c->start, end = c->start + c->count; i < end; ++i) {
            const Entry& e = entries_[i];
            if (!near(e.Lo(), e.Hi())) continue;
            const Member& m = members_[e.member];
            if (m.body && visit(m)) return true;
          }
        }
      }
  }
  // The trees: a leaf's volume holds its body's box.
  stack_.resize(0);
  for (uint32_t layers = mask; layers; layers &= layers - 1)
    if (const btDbvtNode* root = trees_[__builtin_ctz(layers)]->m_root) stack_.push_back(root);
  while (stack_.size()) {
    const btDbvtNode* node = stack_[stack_.size() - 1];
    stack_.pop_back();
    if (!near(node->volume.Mins(), node->volume.Maxs())) continue;
    if (!node->isleaf()) {
      stack_.push_back(node->childs[0]);
      stack_.push_back(node->childs[1]);
      continue;
    }
    const Member& m = members_[static_cast<uint32_t>(reinterpret_cast<uintptr_t>(node->data))];
    if (m.body && near(m.lo, m.hi) && visit(m)) return true;
  }
  return false;
}

template <class Visit>
bool RayIndex::AnyWithin(uint32_t mask, const btVector3& point, btScalar reach, Visit&& visit) const {
  mask &= tracked_;
  if (!mask) return false;
  if (!(reach >= 0)) return false;
  // A point gone to NaN or infinity, or a reach across a great many cells: say "might".
  if (!std::isfinite(point.x()) || !std::isfinite(point.y()) || !std::isfinite(point.z()) || reach > 64 * kCell)
    return true;
  // A hair beyond the reach and the pad, so rounding never rules out a box a ray would be offered.
  const btScalar r = reach * btScalar(1.0001) + kPad + btScalar(1e-4);
  const btVector3 pad(kPad, kPad, kPad);
  const auto near = [&](const btVector3& lo, const btVector3& hi) {
    btVector3 d = point;
    d.setMax(lo - pad);
    d.setMin(hi + pad);
    return (d - point).length2() <= r * r;
  };
  return Scan(mask, point.x() - r, point.x() + r, point.z() - r, point.z() + r, near, visit);
}

template <class Visit>
bool RayIndex::AnyTouching(uint32_t mask, btVector3 lo, btVector3 hi, Visit&& visit) const {
  mask &= tracked_;
  if (!mask) return false;
  // Twice the pad on every side: the ray's own box test pads in floats too, and far from the
  // origin (kilometres) those round by a millimetre or two. Further out than rounding allows
  // for, or gone to NaN, or across many cells: say "might".
  for (int axis = 0; axis < 3; ++axis)
    if (!(std::fabs(lo[axis]) < btScalar(1e5)) || !(std::fabs(hi[axis]) < btScalar(1e5)) ||
        !(hi[axis] - lo[axis] <= 64 * kCell))
      return true;
  const btScalar grow = 2 * kPad + btScalar(1e-3);
  lo -= btVector3(grow, grow, grow);
  hi += btVector3(grow, grow, grow);
  const auto near = [&](const btVector3& blo, const btVector3& bhi) {
    return blo.x() <= hi.x() && bhi.x() >= lo.x() && blo.y() <= hi.y() && bhi.y() >= lo.y() && blo.z() <= hi.z() &&
           bhi.z() >= lo.z();
  };
  return Scan(mask, lo.x(), hi.x(), lo.z(), hi.z(), near, visit);
}

template <class Visit>
void RayIndex::Query(uint32_t mask, const btVector3& from, const btVector3& to, Visit&& visit) const {
  // The nearest-first search with no closest hit ever found offers every member the ray enters.
  QueryNearest(mask, from, to, [&](const Member& m, btScalar) {
    visit(m);
    return btScalar(1);
  });
}

}  // namespace engine::detail
