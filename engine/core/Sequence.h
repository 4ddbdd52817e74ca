#pragma once
// Timed sequences: C++20 coroutines that the scene resumes once per frame, after a wait in
// game time, at the end of a frame, when a condition holds or when another sequence ends.
//
//   engine::Sequence GameManager::Celebrate() {
//     SetState(GameStates::celebrate);
//     co_await engine::WaitForSeconds(1.0f);
//     co_await engine::WaitUntil([this] { return isCelebrated; });
//     co_await engine::EndOfFrame();
//   }
//   StartSequence(Celebrate());
//
// A Sequence does nothing until a component starts it; it then runs synchronously up to its
// first wait. It belongs to the component that started it and stops with StopAllSequences(),
// or when that component's scene object is deactivated or destroyed. A sequence holds
// references (Ref<T>) to other objects and checks them after every wait.

#include <coroutine>
#include <cstddef>
#include <cstdint>
#include <exception>
#include <functional>
#include <string>
#include <utility>

#include "engine/core/Object.h"

namespace engine {

class SequenceRunner;
struct SequenceState;

class Sequence {
 public:
  struct promise_type {
    SequenceState* state = nullptr;  ///< set when the sequence is started

    Sequence get_return_object() { return Sequence(std::coroutine_handle<promise_type>::from_promise(*this)); }
    std::suspend_always initial_suspend() noexcept { return {}; }
    std::suspend_always final_suspend() noexcept { return {}; }
    void return_void() {}
    void unhandled_exception();
    // Frames come from a per-thread cache of freed frames of the same size class: a sequence
    // started per coin or per hit then costs no heap allocation once the cache has warmed up.
    static void* operator new(std::size_t size);
    static void operator delete(void* frame, std::size_t size) noexcept;
  };
  using Handle = std::coroutine_handle<promise_type>;

  Sequence() = default;
  Sequence(Sequence&& other) noexcept : handle_(std::exchange(other.handle_, {})) {}
  Sequence& operator=(Sequence&& other) noexcept {
    if (this != &other) {
      Reset();
      handle_ = std::exchange(other.handle_, {});
    }
    return *this;
  }
  Sequence(const Sequence&) = delete;
  Sequence& operator=(const Sequence&) = delete;
  ~Sequence() { Reset(); }

  bool valid() const { return static_cast<bool>(handle_); }
  /// Gives up ownership of the coroutine frame to the runner.
  Handle Release() { return std::exchange(handle_, {}); }

  /// Awaiting a sequence starts it, owned by the same component, and resumes when it ends.
  struct Awaiter {
    Handle child;
    bool await_ready() const noexcept { return !child; }
    bool await_suspend(Handle parent);
    void await_resume() const noexcept {}
  };
  Awaiter operator co_await() && { return Awaiter{Release()}; }

 private:
  explicit Sequence(Handle h) : handle_(h) {}
  void Reset() {
    if (handle_) handle_.destroy();
    handle_ = {};
  }
  Handle handle_;
};

/// Identifies a started sequence so it can be stopped or asked about; stays safe to use after
/// the sequence has ended.
struct SequenceId {
  uint64_t serial = 0;
  bool IsNull() const { return serial == 0; }
  bool operator==(const SequenceId&) const = default;
};

namespace detail {
struct WaitBase {
  bool await_ready() const noexcept { return false; }
  void await_resume() const noexcept {}
};
}  // namespace detail

/// Resumes in the next frame, after the frame's updates.
struct NextFrame : detail::WaitBase {
  void await_suspend(Sequence::Handle h) const;
};

/// Resumes once `seconds` of scaled game time have passed (never before the next frame).
struct WaitForSeconds : detail::WaitBase {
  explicit WaitForSeconds(float s) : seconds(s) {}
  float seconds;
  void await_suspend(Sequence::Handle h) const;
};

/// Resumes once `seconds` of unscaled time have passed (never before the next frame).
struct WaitForSecondsRealtime : detail::WaitBase {
  explicit WaitForSecondsRealtime(float s) : seconds(s) {}
  float seconds;
  void await_suspend(Sequence::Handle h) const;
};

/// Resumes at the end of the current frame, after drawing.
struct EndOfFrame : detail::WaitBase {
  void await_suspend(Sequence::Handle h) const;
};

/// Resumes in the first frame (from the next one on) in which `condition` is true.
struct WaitUntil : detail::WaitBase {
  explicit WaitUntil(std::function<bool()> c) : condition(std::move(c)) {}
  mutable std::function<bool()> condition;  ///< handed over to the scheduler when awaited
  void await_suspend(Sequence::Handle h) const;
};

/// Resumes in the first frame (from the next one on) in which `condition` is false.
struct WaitWhile : detail::WaitBase {
  explicit WaitWhile(std::function<bool()> c) : condition(std::move(c)) {}
  mutable std::function<bool()> condition;  ///< handed over to the scheduler when awaited
  void await_suspend(Sequence::Handle h) const;
};

}  // namespace engine
