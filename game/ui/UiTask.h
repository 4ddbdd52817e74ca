#pragma once
// Asynchronous tasks of the interface: coroutines that run on the main thread and resume once
// per frame through the scene's task scheduler, independent of any component's enabled state
// (unlike timed sequences, which stop with their owner). A task starts at once and runs up to
// its first wait; `co_await scheduler.NextTurn()` continues it in the next frame's turn.
//
// A failure inside a task (an exception) completes it as failed; awaiting it passes the failure
// on, and a task started and forgotten (TaskScheduler::Forget) has its failure logged as an
// unhandled error. Nothing reaches the code that started it.
//
// The scheduler owns every forgotten task; tasks still waiting when the scene goes are dropped
// with it, their coroutine frames destroyed without being resumed.

#include <coroutine>
#include <exception>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/Scene.h"

namespace Utils::Tasks {

/// Tells a task it should stop. A default token is never cancelled.
class CancellationToken {
 public:
  CancellationToken() = default;
  bool IsCancellationRequested() const;
  static CancellationToken None() { return {}; }

 private:
  friend class CancellationTokenSource;
  struct State {
    bool cancelled = false;
    std::shared_ptr<State> parent;  ///< a linked source is cancelled with its parent too
  };
  explicit CancellationToken(std::shared_ptr<State> state) : state_(std::move(state)) {}
  std::shared_ptr<State> state_;
};

/// Makes tokens and cancels them; one linked to a token is cancelled when that token is.
class CancellationTokenSource {
 public:
  CancellationTokenSource() : state_(std::make_shared<CancellationToken::State>()) {}
  static CancellationTokenSource CreateLinkedTokenSource(const CancellationToken& linked);

  CancellationToken Token() const { return CancellationToken(state_); }
  void Cancel();
  bool IsCancellationRequested() const { return Token().IsCancellationRequested(); }
  /// Lets go of the link to the parent; the tokens made keep their state.
  void Dispose();

 private:
  std::shared_ptr<CancellationToken::State> state_;
};

class Task {
 public:
  struct promise_type {
    std::coroutine_handle<> continuation;
    std::exception_ptr error;

    Task get_return_object() { return Task(std::coroutine_handle<promise_type>::from_promise(*this)); }
    std::suspend_never initial_suspend() noexcept { return {}; }
    struct FinalAwaiter {
      bool await_ready() noexcept { return false; }
      std::coroutine_handle<> await_suspend(std::coroutine_handle<promise_type> h) noexcept {
        if (std::coroutine_handle<> next = h.promise().continuation) return next;
        return std::noop_coroutine();
      }
      void await_resume() noexcept {}
    };
    FinalAwaiter final_suspend() noexcept { return {}; }
    void return_void() {}
    void unhandled_exception() { error = std::current_exception(); }
  };

  Task() = default;
  Task(Task&& other) noexcept : handle_(other.handle_) { other.handle_ = nullptr; }
  Task& operator=(Task&& other) noexcept;
  Task(const Task&) = delete;
  Task& operator=(const Task&) = delete;
  ~Task() { Reset(); }

  bool IsCompleted() const { return !handle_ || handle_.done(); }
  bool IsFaulted() const { return handle_ && handle_.done() && handle_.promise().error; }
  /// The failure's message, or "" for none.
  std::string ErrorText() const;

  // Awaiting a task waits for it and passes its failure on.
  bool await_ready() const noexcept { return IsCompleted(); }
  void await_suspend(std::coroutine_handle<> awaiting) noexcept { handle_.promise().continuation = awaiting; }
  void await_resume() const {
    if (handle_ && handle_.promise().error) std::rethrow_exception(handle_.promise().error);
  }

 private:
  explicit Task(std::coroutine_handle<promise_type> h) : handle_(h) {}
  void Reset();
  std::coroutine_handle<promise_type> handle_;
};

/// The main thread's task scheduler of one scene: it resumes waiting tasks once per frame, after
/// the frame's LateUpdate, and keeps the tasks started and forgotten until they end.
class TaskScheduler : public engine::SceneSystem {
 public:
  explicit TaskScheduler(engine::Scene& scene) : SceneSystem(scene) {}
  ~TaskScheduler() override;
  static TaskScheduler& Of(engine::Scene& scene) { return scene.System<TaskScheduler>(); }

  struct Turn {
    TaskScheduler& scheduler;
    bool await_ready() const noexcept { return false; }
    void await_suspend(std::coroutine_handle<> h) { scheduler.waiting_.push_back(h); }
    void await_resume() const noexcept {}
  };
  /// `co_await` it to continue in the next frame's turn.
  Turn NextTurn() { return Turn{*this}; }

  /// Keeps a started task until it ends, without waiting for it; a failure is logged.
  void Forget(Task task);

  void OnLateFrame() override;

  size_t waitingCount() const { return waiting_.size(); }
  size_t forgottenCount() const { return forgotten_.size(); }

 private:
  /// Logs and drops the forgotten tasks that have ended.
  void Sweep();

  std::vector<std::coroutine_handle<>> waiting_;   ///< resumed in the next turn
  std::vector<std::coroutine_handle<>> resuming_;  ///< this turn's, reused
  std::vector<Task> forgotten_;
};

}  // namespace Utils::Tasks
