#include "game/util/AsyncHelper.h"

#include <algorithm>
#include <exception>
#include <utility>
#include <vector>

namespace async_helper_detail {

// Parameters are copied into the coroutine frame, so the action lives as long as the sequence.
engine::Sequence WaitAndDo(std::function<void()> function, float delayInSeconds) {
  co_await engine::WaitForSeconds(delayInSeconds);
  function();
}

namespace {
/// The scene's real-time delays: checked once per frame, after the frame's updates, on the
/// scene's own thread. Few are ever pending, so a plain list does.
class RealtimeDelays : public engine::SceneSystem {
 public:
  explicit RealtimeDelays(engine::Scene& scene) : SceneSystem(scene) {}

  std::future<void> Add(std::function<void()> function, int delayInMilliSeconds) {
    const engine::Time& time = scene().time();
    Pending p;
    p.dueTime = time.unscaledTimeAsDouble + std::max(0, delayInMilliSeconds) / 1000.0;
    p.dueFrame = time.frameCount + 1;
    p.function = std::move(function);
    std::future<void> result = p.done.get_future();
    pending_.push_back(std::move(p));
    return result;
  }

  void OnLateFrame() override {
    const engine::Time& time = scene().time();
    // What an action schedules waits for a later frame: take this frame's due ones out first.
    std::vector<Pending> due;
    for (auto it = pending_.begin(); it != pending_.end();) {
      if (time.frameCount >= it->dueFrame && time.unscaledTimeAsDouble + kTimeEpsilon >= it->dueTime) {
        due.push_back(std::move(*it));
        it = pending_.erase(it);
      } else {
        ++it;
      }
    }
    for (Pending& p : due) {
      try {
        if (p.function) p.function();
        p.done.set_value();
      } catch (...) {
        p.done.set_exception(std::current_exception());
      }
    }
  }

 private:
  static constexpr double kTimeEpsilon = 1e-5;  // as the sequences' waits allow
  struct Pending {
    double dueTime = 0.0;
    int64_t dueFrame = 0;
    std::function<void()> function;
    std::promise<void> done;
  };
  std::vector<Pending> pending_;
};
}  // namespace

std::future<void> WaitAndDoRealtime(engine::Scene& scene, std::function<void()> function, int delayInMilliSeconds) {
  return scene.System<RealtimeDelays>().Add(std::move(function), delayInMilliSeconds);
}

}  // namespace async_helper_detail
