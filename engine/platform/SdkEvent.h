#pragma once
// SdkEvent<Args...>: a callback list that a platform SDK raises from whatever thread it likes
// (its own network thread, typically). Unlike engine::Signal it is safe to add and remove
// handlers on the main thread while the SDK raises it elsewhere, and a removal is final: once
// Remove returns, that handler is not running and never runs again, so a handler may safely
// point at the component that added it as long as the component removes it before it dies.
//
// Handlers run on the raising thread. They must not add or remove handlers of the same event,
// and must not call back into the SDK; whatever touches the scene goes through the
// MainThreadExecutor.

#include <functional>
#include <mutex>
#include <utility>
#include <vector>

namespace engine {

template <class... Args>
class SdkEvent {
 public:
  using Handler = std::function<void(Args...)>;
  using HandlerId = int;

  HandlerId Add(Handler handler) {
    std::lock_guard lock(mutex_);
    handlers_.push_back({nextId_, std::move(handler)});
    return nextId_++;
  }
  /// Waits for a call of that handler running on another thread, then drops it.
  void Remove(HandlerId id) {
    std::lock_guard lock(mutex_);
    std::erase_if(handlers_, [id](const Entry& e) { return e.id == id; });
  }
  int handlerCount() const {
    std::lock_guard lock(mutex_);
    return static_cast<int>(handlers_.size());
  }
  /// Calls every handler on this thread, in the order they were added.
  void Raise(Args... args) {
    std::lock_guard lock(mutex_);
    for (const Entry& e : handlers_) e.fn(args...);
  }

 private:
  struct Entry {
    HandlerId id;
    Handler fn;
  };
  mutable std::mutex mutex_;
  std::vector<Entry> handlers_;
  HandlerId nextId_ = 1;
};

}  // namespace engine
