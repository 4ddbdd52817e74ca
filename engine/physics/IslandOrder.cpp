#include "engine/physics/IslandOrder.h"

#include <algorithm>
#include <cstddef>
#include <utility>

namespace engine::detail {

namespace {

// Below this many entries a split is quicksort's own scans: the lists of the branch-free split
// cost more than the branches they save.
constexpr int kShortStretch = 8;

}  // namespace

void IslandOrder::Sort(Entry* entries, int count) {
  if (count < 2) return;
  int least = entries[0].island, most = least;
  for (int i = 1; i < count; ++i) {
    least = std::min(least, entries[i].island);
    most = std::max(most, entries[i].island);
  }
  // Island ids are body indices, so they spread about as wide as the list is long; a few
  // manifolds among many islands are not worth counting over every island.
  const long long spread = static_cast<long long>(most) - least + 1;
  known_ = spread <= 4LL * count + 256;
  if (known_) {
    least_ = least;
    const int keys = static_cast<int>(spread);
    first_.assign(static_cast<std::size_t>(keys) + 1, 0);
    for (int i = 0; i < count; ++i) ++first_[entries[i].island - least + 1];
    for (int k = 1; k <= keys; ++k) first_[k] += first_[k - 1];
    sharedBefore_.resize(count);
    int shared = 0;
    for (int k = 0; k < keys; ++k) {
      for (int p = first_[k], end = first_[k + 1]; p < end; ++p) {
        sharedBefore_[p] = shared;
        if (p + 1 < end) ++shared;
      }
    }
    placed_.resize(count);
  }
  fromLeft_.resize(static_cast<std::size_t>(count) + 1);
  fromRight_.resize(static_cast<std::size_t>(count) + 1);
  SortRange(entries, 0, count - 1);
}

void IslandOrder::SortRange(Entry* e, int lo, int hi) {
  // The stretches are disjoint and each is sorted on its own, so the order they are taken in
  // changes nothing; a list of them keeps the depth of a bad split off the call stack.
  pending_.clear();
  pending_.push_back(lo);
  pending_.push_back(hi);
  while (!pending_.empty()) {
    hi = pending_.back();
    pending_.pop_back();
    lo = pending_.back();
    pending_.pop_back();

    if (known_ && Distinct(lo, hi)) {
      // A key's group of places meets this stretch at one place: its first, or `lo` when the
      // group began before the stretch.
      for (int p = lo; p <= hi; ++p) placed_[std::max(first_[e[p].island - least_], lo)] = e[p];
      std::copy(placed_.begin() + lo, placed_.begin() + hi + 1, e + lo);
      continue;
    }

    const int x = e[(lo + hi) / 2].island;
    int i = lo, j = hi;
    if (hi - lo < kShortStretch) {
      do {
        while (e[i].island < x) ++i;
        while (x < e[j].island) --j;
        if (i <= j) {
          std::swap(e[i], e[j]);
          ++i;
          --j;
        }
      } while (i <= j);
    } else {
      // Quicksort's left scan stops, in turn, at each entry not below the pivot, its right scan at
      // each entry not above it; each pair found is swapped while the left one lies left of (or
      // is) the right one. Places the scans pass before they meet are not yet touched by a swap,
      // so the stops can all be found first in the unswapped stretch.
      int* left = fromLeft_.data();
      int* right = fromRight_.data();
      int leftEnd = hi, rightEnd = lo;
      if (known_) {
        // The split leaves every entry above the pivot right of the left scan's end and every one
        // below it left of the right scan's end, and the sorted keys say how many there are: no
        // scan stops beyond one place past those bounds, so nothing further needs looking at.
        const int key = x - least_;
        leftEnd = std::min(hi, std::clamp(first_[key + 1], lo, hi + 1));
        rightEnd = std::max(lo, std::clamp(first_[key], lo, hi + 1) - 1);
      }
      int lefts = 0, rights = 0;
      for (int p = lo; p <= leftEnd; ++p) {
        left[lefts] = p;
        lefts += e[p].island >= x;
      }
      for (int p = hi; p >= rightEnd; --p) {
        right[rights] = p;
        rights += e[p].island <= x;
      }
      left[lefts] = hi + 1;  // past the last stop: the scans have met
      right[rights] = lo - 1;
      int k = 0;
      while (left[k] < right[k]) {
        std::swap(e[left[k]], e[right[k]]);
        ++k;
      }
      if (left[k] == right[k]) {
        // Both scans stop on one entry equal to the pivot: quicksort swaps it with itself.
        i = left[k] + 1;
        j = left[k] - 1;
      } else {
        // The pivot is a stop of both scans, so at least one pair was swapped. Each scan ends at
        // its next stop or at the entry the other side's last swap put in its way.
        i = std::min(left[k], right[k - 1]);
        j = std::max(right[k], left[k - 1]);
      }
    }
    if (lo < j) {
      pending_.push_back(lo);
      pending_.push_back(j);
    }
    if (i < hi) {
      pending_.push_back(i);
      pending_.push_back(hi);
    }
  }
}

}  // namespace engine::detail
