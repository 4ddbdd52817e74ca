#pragma once
// SerialList: the scene's lists of components (per frame hook, per type) and of objects (per
// name), in the order they joined. Every entry carries the serial it joined with, so one that
// dies is found by a binary search over the serials alone: removing the dead of a frame looks at
// the lists they were in and at no other entry's object.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace engine {

class Component;

template <class T>
class SerialList {
 public:
  /// In the order they joined. No holes outside Remove ... Close.
  const std::vector<T*>& items() const { return items_; }
  size_t size() const { return items_.size(); }
  bool empty() const { return items_.empty(); }
  T* operator[](size_t i) const { return items_[i]; }

  /// Appends; `serial` must be above every serial already in the list.
  void Add(T* c, uint64_t serial) {
    items_.push_back(c);
    serials_.push_back(serial);
  }

  /// Leaves a hole where `c` (registered with `serial`) is, if it is in the list. True when
  /// that is the list's first hole since it was last closed: the caller notes the list for Close.
  bool Remove(const T* c, uint64_t serial) {
    const auto it = std::lower_bound(serials_.begin(), serials_.end(), serial);
    if (it == serials_.end() || *it != serial) return false;
    const size_t at = static_cast<size_t>(it - serials_.begin());
    if (items_[at] != c) return false;
    items_[at] = nullptr;
    const bool first = firstHole_ == kNone;
    firstHole_ = std::min(firstHole_, at);
    return first;
  }

  /// Closes the holes, keeping the order; touches only the entries from the first hole on.
  void Close() {
    if (firstHole_ == kNone) return;
    size_t out = firstHole_;
    for (size_t i = firstHole_; i < items_.size(); ++i) {
      if (!items_[i]) continue;
      items_[out] = items_[i];
      serials_[out] = serials_[i];
      ++out;
    }
    items_.resize(out);
    serials_.resize(out);
    firstHole_ = kNone;
  }

 private:
  static constexpr size_t kNone = SIZE_MAX;
  std::vector<T*> items_;
  std::vector<uint64_t> serials_;  ///< ascending, in step with items_; the serial of a hole stays
  size_t firstHole_ = kNone;
};

using ComponentList = SerialList<Component>;

}  // namespace engine
