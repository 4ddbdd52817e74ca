#pragma once
// Signal<Args...>: a multicast notification. Listeners connect and disconnect at any time,
// also while the signal is being raised (a listener added during Emit is called from the
// next Emit on; one removed during Emit is not called again).

#include <functional>
#include <utility>
#include <vector>

namespace engine {

template <class... Args>
class Signal {
 public:
  using Listener = std::function<void(Args...)>;
  using ConnectionId = int;

  ConnectionId Connect(Listener listener) {
    listeners_.push_back({nextId_, std::move(listener)});
    return nextId_++;
  }
  void Disconnect(ConnectionId id) {
    for (auto& l : listeners_)
      if (l.id == id) l.fn = nullptr;
    if (emitting_ == 0) Compact();
  }
  void DisconnectAll() {
    for (auto& l : listeners_) l.fn = nullptr;
    if (emitting_ == 0) listeners_.clear();
  }
  /// True when at least one listener is connected.
  bool HasListeners() const {
    for (const auto& l : listeners_)
      if (l.fn) return true;
    return false;
  }
  void Emit(Args... args) {
    ++emitting_;
    const size_t n = listeners_.size();
    for (size_t i = 0; i < n; ++i) {
      if (listeners_[i].fn) {
        auto fn = listeners_[i].fn;  // the listener may disconnect itself
        fn(args...);
      }
    }
    if (--emitting_ == 0) Compact();
  }

 private:
  struct Entry {
    ConnectionId id;
    Listener fn;
  };
  void Compact() {
    std::erase_if(listeners_, [](const Entry& e) { return !e.fn; });
  }
  std::vector<Entry> listeners_;
  ConnectionId nextId_ = 1;
  int emitting_ = 0;
};

}  // namespace engine
