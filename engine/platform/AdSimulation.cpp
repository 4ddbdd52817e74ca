#include "engine/platform/AdSimulation.h"

#include <algorithm>

namespace engine {

void AdSimulationClock::After(double seconds, std::function<void()> action) {
  pending_.push_back({now_ + std::max(0.0, seconds), nextOrder_++, std::move(action)});
}

void AdSimulationClock::Advance(double seconds) {
  now_ += std::max(0.0, seconds);
  const uint64_t scheduledBefore = nextOrder_;  // what this step's actions schedule waits
  for (;;) {
    // The earliest due entry that existed when this step began; few are ever pending.
    auto best = pending_.end();
    for (auto it = pending_.begin(); it != pending_.end(); ++it) {
      if (it->order >= scheduledBefore || it->at > now_ + 1e-9) continue;
      if (best == pending_.end() || it->at < best->at || (it->at == best->at && it->order < best->order)) best = it;
    }
    if (best == pending_.end()) break;
    std::function<void()> action = std::move(best->action);
    pending_.erase(best);
    action();
  }
}

}  // namespace engine
