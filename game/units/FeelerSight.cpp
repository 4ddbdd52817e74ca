#include "game/units/FeelerSight.h"

#include <algorithm>
#include <cmath>

#include "engine/physics/Collider.h"
#include "engine/physics/PhysicsWorld.h"
#include "game/units/RayReach.h"

namespace {
constexpr float kCell = 1.0f;  // about two units across: a feeler's reach seldom spans more than four cells

/// The cell holding coordinate `v` of a row of `count` cells from `corner`; what lies outside
/// (or is not a number) goes to the nearest end, which can only widen what is looked at.
int CellOf(float v, float corner, float cell, int count) {
  const float c = std::floor((v - corner) / cell);
  if (!(c > 0.0f)) return 0;
  if (c >= static_cast<float>(count - 1)) return count - 1;
  return static_cast<int>(c);
}
}  // namespace

bool FeelerSight::Near(const engine::Vec3& origin, float reach, engine::LayerMask layerMask) {
  const engine::Time& time = scene().time();
  if (!gathered_ || frame_ != time.frameCount || fixedTime_ != time.fixedTime || mask_ != layerMask.bits) {
    Gather(layerMask);
    Index();
  }
  near_.clear();
  if (columns_ == 0) return false;
  const float r = RayReach::Beyond(reach);
  const float maxX = gridMin_.x + cell_ * static_cast<float>(columns_);
  const float maxZ = gridMin_.y + cell_ * static_cast<float>(rows_);
  if (!unbounded_ && (origin.x + r < gridMin_.x || origin.x - r > maxX || origin.z + r < gridMin_.y || origin.z - r > maxZ)) return false;
  const int x0 = CellOf(origin.x - r, gridMin_.x, cell_, columns_), x1 = CellOf(origin.x + r, gridMin_.x, cell_, columns_);
  const int z0 = CellOf(origin.z - r, gridMin_.y, cell_, rows_), z1 = CellOf(origin.z + r, gridMin_.y, cell_, rows_);
  for (int z = z0; z <= z1; ++z)
    for (int x = x0; x <= x1; ++x) {
      const size_t cell = static_cast<size_t>(z) * static_cast<size_t>(columns_) + static_cast<size_t>(x);
      for (uint32_t i = cells_[cell]; i < cells_[cell + 1]; ++i) {
        const uint32_t n = items_[i];
        const Box& b = boxes_[n];
        const engine::Vec3 d = glm::clamp(origin, b.min, b.max) - origin;
        if (glm::dot(d, d) > r * r) continue;
        // A box spanning several of these cells is listed in each.
        if (std::find(near_.begin(), near_.end(), n) == near_.end()) near_.push_back(n);
      }
    }
  return !near_.empty();
}

bool FeelerSight::MayStrike(const engine::Vec3& origin, const engine::Vec3& direction, float reach) const {
  for (uint32_t n : near_)
    if (RayReach::Enters(origin, direction, reach, boxes_[n].min, boxes_[n].max)) return true;
  return false;
}

void FeelerSight::Gather(engine::LayerMask layerMask) {
  const engine::Time& time = scene().time();
  gathered_ = true;
  frame_ = time.frameCount;
  fixedTime_ = time.fixedTime;
  mask_ = layerMask.bits;
  boxes_.clear();
  const engine::PhysicsWorld* physics = scene().FindSystem<engine::PhysicsWorld>();
  if (!physics) return;
  // Colliders of inactive objects have left the physics world; hidden objects (idle pooled
  // effects) carry none.
  scene().ForEachObjectOfType<engine::Collider>([&](engine::Collider& c) {
    Box b;
    if (physics->RayBounds(c, layerMask, b.min, b.max)) boxes_.push_back(b);
  });
}

void FeelerSight::Index() {
  columns_ = rows_ = 0;
  unbounded_ = false;
  if (boxes_.empty()) return;
  engine::Vec2 lo{boxes_[0].min.x, boxes_[0].min.z}, hi{boxes_[0].max.x, boxes_[0].max.z};
  for (const Box& b : boxes_) {
    lo = glm::min(lo, engine::Vec2{b.min.x, b.min.z});
    hi = glm::max(hi, engine::Vec2{b.max.x, b.max.z});
  }
  if (!std::isfinite(lo.x) || !std::isfinite(lo.y) || !std::isfinite(hi.x) || !std::isfinite(hi.y)) {
    // Something flung out of the world: one cell holding everything still answers rightly.
    lo = hi = {0, 0};
    unbounded_ = true;
  }
  // Coarser cells when the boxes spread far, so the grid stays about as large as the crowd.
  const double budget = std::max<double>(4096.0, 8.0 * static_cast<double>(boxes_.size()));
  cell_ = kCell;
  while ((static_cast<double>(hi.x - lo.x) / cell_ + 1.0) * (static_cast<double>(hi.y - lo.y) / cell_ + 1.0) > budget)
    cell_ *= 2.0f;
  gridMin_ = lo;
  columns_ = static_cast<int>((hi.x - lo.x) / cell_) + 1;
  rows_ = static_cast<int>((hi.y - lo.y) / cell_) + 1;
  const size_t cellCount = static_cast<size_t>(columns_) * static_cast<size_t>(rows_);
  cells_.assign(cellCount + 1, 0);
  auto span = [this](const Box& b, int& x0, int& x1, int& z0, int& z1) {
    x0 = CellOf(b.min.x, gridMin_.x, cell_, columns_);
    x1 = CellOf(b.max.x, gridMin_.x, cell_, columns_);
    z0 = CellOf(b.min.z, gridMin_.y, cell_, rows_);
    z1 = CellOf(b.max.z, gridMin_.y, cell_, rows_);
  };
  int x0, x1, z0, z1;
  for (const Box& b : boxes_) {
    span(b, x0, x1, z0, z1);
    for (int z = z0; z <= z1; ++z)
      for (int x = x0; x <= x1; ++x) ++cells_[static_cast<size_t>(z) * static_cast<size_t>(columns_) + static_cast<size_t>(x) + 1];
  }
  for (size_t i = 1; i <= cellCount; ++i) cells_[i] += cells_[i - 1];
  items_.resize(cells_[cellCount]);
  std::vector<uint32_t>& fill = near_;  // the write cursor of each cell, reusing a scratch list
  fill.assign(cells_.begin(), cells_.end() - 1);
  for (uint32_t n = 0; n < boxes_.size(); ++n) {
    span(boxes_[n], x0, x1, z0, z1);
    for (int z = z0; z <= z1; ++z)
      for (int x = x0; x <= x1; ++x) items_[fill[static_cast<size_t>(z) * static_cast<size_t>(columns_) + static_cast<size_t>(x)]++] = n;
  }
  near_.clear();
}
