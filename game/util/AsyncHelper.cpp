#include "game/util/AsyncHelper.h"

#include <chrono>
#include <thread>

namespace async_helper_detail {

// Parameters are copied into the coroutine frame, so the action lives as long as the sequence.
engine::Sequence WaitAndDo(std::function<void()> function, float delayInSeconds) {
  co_await engine::WaitForSeconds(delayInSeconds);
  function();
}

std::future<void> WaitAndDoRealtime(std::function<void()> function, int delayInMilliSeconds) {
  // A packaged task on a detached thread: unlike std::async's future, dropping this one does not
  // block the caller until the delay is over.
  std::packaged_task<void()> task([function = std::move(function), delayInMilliSeconds] {
    if (delayInMilliSeconds > 0) std::this_thread::sleep_for(std::chrono::milliseconds(delayInMilliSeconds));
    if (function) function();
  });
  std::future<void> result = task.get_future();
  std::thread(std::move(task)).detach();
  return result;
}

}  // namespace async_helper_detail
