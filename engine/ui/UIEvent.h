#pragma once
// UIEvent: the listeners of an interface event (a button's click), called in the order they
// were added. Listeners may add or remove listeners, themselves included, while it runs: one
// added runs from the next time on, one removed is not called again.

#include <functional>

#include "engine/core/Signal.h"

namespace engine {

class UIEvent {
 public:
  using ListenerId = Signal<>::ConnectionId;

  ListenerId AddListener(std::function<void()> listener) { return signal_.Connect(std::move(listener)); }
  void RemoveListener(ListenerId id) { signal_.Disconnect(id); }
  void RemoveAllListeners() { signal_.DisconnectAll(); }
  void Invoke() { signal_.Emit(); }
  bool HasListeners() const { return signal_.HasListeners(); }

 private:
  Signal<> signal_;
};

}  // namespace engine
