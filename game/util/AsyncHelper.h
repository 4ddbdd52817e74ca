#pragma once
// Running an action after a delay. Two identical classes exist because callers name one or the
// other (the review panel the top-level one, the delayed activator Utils'); both share one body.
//
// Both kinds of delay run their action on the main thread during a frame, like every other
// delayed action of the game: the sequence after its wait in game time, the task once its wait
// in real (unscaled) time is over.

#include <functional>
#include <future>

#include "engine/core/Scene.h"
#include "engine/core/Sequence.h"

namespace async_helper_detail {
engine::Sequence WaitAndDo(std::function<void()> function, float delayInSeconds);
std::future<void> WaitAndDoRealtime(engine::Scene& scene, std::function<void()> function, int delayInMilliSeconds);
}  // namespace async_helper_detail

class AsyncHelper {
 public:
  /// A sequence, not yet started, that waits `delayInSeconds` of scaled game time and then calls
  /// `function` once. The caller starts it on one of its components, which then owns it.
  static engine::Sequence WaitAndDoCouroutine(std::function<void()> function, float delayInSeconds) {
    return async_helper_detail::WaitAndDo(std::move(function), delayInSeconds);
  }
  /// A task that waits `delayInMilliSeconds` of the scene's unscaled time (real time, not slowed
  /// by the time scale) and then calls `function` on the main thread, in the first frame whose
  /// clock has passed the delay and never before the next frame. Call it on the main thread.
  /// The task belongs to the scene, not to a component. An exception from `function` is kept
  /// in the future as its failure, never raised in the frame; a task whose scene goes first
  /// never calls `function` and its future reports a broken promise.
  static std::future<void> WaitAndDoAsync(engine::Scene& scene, std::function<void()> function, int delayInMilliSeconds) {
    return async_helper_detail::WaitAndDoRealtime(scene, std::move(function), delayInMilliSeconds);
  }
};

namespace Utils {
class AsyncHelper {
 public:
  static engine::Sequence WaitAndDoCouroutine(std::function<void()> function, float delayInSeconds) {
    return async_helper_detail::WaitAndDo(std::move(function), delayInSeconds);
  }
  static std::future<void> WaitAndDoAsync(engine::Scene& scene, std::function<void()> function, int delayInMilliSeconds) {
    return async_helper_detail::WaitAndDoRealtime(scene, std::move(function), delayInMilliSeconds);
  }
};
}  // namespace Utils
