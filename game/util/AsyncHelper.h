#pragma once
// Running an action after a delay. Two identical classes exist because callers name one or the
// other (the review panel the top-level one, the delayed activator Utils'); both share one body.

#include <functional>
#include <future>

#include "engine/core/Sequence.h"

namespace async_helper_detail {
engine::Sequence WaitAndDo(std::function<void()> function, float delayInSeconds);
std::future<void> WaitAndDoRealtime(std::function<void()> function, int delayInMilliSeconds);
}  // namespace async_helper_detail

class AsyncHelper {
 public:
  /// A sequence, not yet started, that waits `delayInSeconds` of scaled game time and then calls
  /// `function` once. The caller starts it on one of its components, which then owns it.
  static engine::Sequence WaitAndDoCouroutine(std::function<void()> function, float delayInSeconds) {
    return async_helper_detail::WaitAndDo(std::move(function), delayInSeconds);
  }
  /// A task that waits `delayInMilliSeconds` of real time on a worker thread and then calls
  /// `function` there. An exception from `function` is kept in the future, never raised here.
  /// Game code must not touch the scene from `function`: it does not run on the main thread.
  static std::future<void> WaitAndDoAsync(std::function<void()> function, int delayInMilliSeconds) {
    return async_helper_detail::WaitAndDoRealtime(std::move(function), delayInMilliSeconds);
  }
};

namespace Utils {
class AsyncHelper {
 public:
  static engine::Sequence WaitAndDoCouroutine(std::function<void()> function, float delayInSeconds) {
    return async_helper_detail::WaitAndDo(std::move(function), delayInSeconds);
  }
  static std::future<void> WaitAndDoAsync(std::function<void()> function, int delayInMilliSeconds) {
    return async_helper_detail::WaitAndDoRealtime(std::move(function), delayInMilliSeconds);
  }
};
}  // namespace Utils
