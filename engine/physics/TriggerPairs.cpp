/*
 * Merges two key-sorted lists, the tracked pairs and this step's overlaps, to tell which overlaps
 * began, lasted or ended. A tracked pair is reported as Enter at each EndStep until Announce marks
 * it, and Announce finds a pair only once EndStep has tracked it.
 */
#include "engine/physics/TriggerPairs.h"

#include <algorithm>
#include <utility>

namespace engine::detail {

void TriggerPairs::EndStep(std::vector<Change>& out) {
  std::sort(current_.begin(), current_.end());
  current_.erase(std::unique(current_.begin(), current_.end()), current_.end());
  next_.clear();
  size_t i = 0, j = 0;
  while (i < pairs_.size() || j < current_.size()) {
    // With tracked keys 3 and 5 and current keys 5 and 7, 3 leaves, 5 is carried over with its
    // flag, and 7 starts unannounced.
    if (j == current_.size() || (i < pairs_.size() && pairs_[i].key < current_[j])) {
      if (pairs_[i].announced) out.push_back({Event::Exit, First(pairs_[i].key), Second(pairs_[i].key)});
      ++i;
    } else if (i == pairs_.size() || current_[j] < pairs_[i].key) {
      next_.push_back({current_[j], false});
      ++j;
    } else {
      next_.push_back(pairs_[i]);
      ++i;
      ++j;
    }
  }
  // Exits were listed above; enters before stays, each in slot order.
  for (const Pair& p : next_)
    if (!p.announced) out.push_back({Event::Enter, First(p.key), Second(p.key)});
  for (const Pair& p : next_)
    if (p.announced) out.push_back({Event::Stay, First(p.key), Second(p.key)});
  std::swap(pairs_, next_);
}

bool TriggerPairs::Announce(int a, int b) {
  const uint64_t key = Key(a, b);
  auto it = std::lower_bound(pairs_.begin(), pairs_.end(), key, [](const Pair& p, uint64_t k) { return p.key < k; });
  if (it == pairs_.end() || it->key != key) return false;
  it->announced = true;
  return true;
}

void TriggerPairs::RemoveSlot(int slot, std::vector<int>& announcedOthers) {
  // Erasing keeps the remaining order, which the binary search in Announce relies on.
  std::erase_if(pairs_, [&](const Pair& p) {
    const int a = First(p.key), b = Second(p.key);
    if (a != slot && b != slot) return false;
    if (p.announced) announcedOthers.push_back(a == slot ? b : a);
    return true;
  });
}

}  // namespace engine::detail
