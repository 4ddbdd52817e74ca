#pragma once
// The trigger overlaps of the last physics step, by collider slot, and what changed since the
// step before: the source of enter, stay and exit events. Internal to the physics world.

#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

namespace engine::detail {

class TriggerPairs {
 public:
  enum class Event : uint8_t { Exit, Enter, Stay };
  struct Change {
    Event event;
    int a, b;  ///< collider slots, a < b
  };

  /// Starts collecting this step's overlaps.
  void BeginStep() { current_.clear(); }
  /// One overlap seen in this step; duplicates are fine.
  void Add(int a, int b) { current_.push_back(Key(a, b)); }
  /// Replaces the tracked pairs by this step's and lists the changes: exits first, then enters,
  /// then stays. A pair whose enter was never delivered gets no stay and no exit.
  void EndStep(std::vector<Change>& out);
  /// Marks the pair's enter as delivered; false when the pair is no longer tracked.
  bool Announce(int a, int b);
  /// Stops tracking every pair of `slot`, listing the other slot of each pair that was announced.
  void RemoveSlot(int slot, std::vector<int>& announcedOthers);
  size_t size() const { return pairs_.size(); }

 private:
  struct Pair {
    uint64_t key;
    bool announced;
  };
  static uint64_t Key(int a, int b) {
    if (a > b) std::swap(a, b);
    return (uint64_t(uint32_t(a)) << 32) | uint32_t(b);
  }
  static int First(uint64_t key) { return int(key >> 32); }
  static int Second(uint64_t key) { return int(key & 0xffffffffu); }

  std::vector<uint64_t> current_;  ///< this step, unsorted until EndStep
  std::vector<Pair> pairs_;        ///< tracked, sorted by key
  std::vector<Pair> next_;         ///< scratch, kept for its capacity
};

}  // namespace engine::detail
