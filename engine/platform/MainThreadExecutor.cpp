#include "engine/platform/MainThreadExecutor.h"

#include <mutex>
#include <vector>

namespace engine {

struct MainThreadExecutor::Queue {
  std::mutex mutex;
  std::vector<std::function<void()>> actions;
  bool closed = false;  ///< the scene is gone: nothing will run what is queued
};

void MainThreadExecutor::Poster::ExecuteInUpdate(std::function<void()> action) const {
  if (!queue_ || !action) return;
  std::lock_guard lock(queue_->mutex);
  if (!queue_->closed) queue_->actions.push_back(std::move(action));
}

MainThreadExecutor::MainThreadExecutor(Scene& scene) : SceneSystem(scene), queue_(std::make_shared<Queue>()) {}

MainThreadExecutor::~MainThreadExecutor() {
  std::vector<std::function<void()>> dropped;
  {
    std::lock_guard lock(queue_->mutex);
    queue_->closed = true;
    dropped.swap(queue_->actions);
  }
  // The dropped actions are destroyed here, outside the lock, in case their captures post again.
}

size_t MainThreadExecutor::pendingCount() const {
  std::lock_guard lock(queue_->mutex);
  return queue_->actions.size();
}

void MainThreadExecutor::OnFrameStart() {
  std::vector<std::function<void()>> due;
  {
    std::lock_guard lock(queue_->mutex);
    due.swap(queue_->actions);
  }
  for (auto& action : due) action();
}

}  // namespace engine
