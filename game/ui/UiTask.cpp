#include "game/ui/UiTask.h"

#include <stdexcept>

#include "engine/core/Log.h"

namespace Utils::Tasks {

bool CancellationToken::IsCancellationRequested() const {
  for (const State* s = state_.get(); s; s = s->parent.get())
    if (s->cancelled) return true;
  return false;
}

CancellationTokenSource CancellationTokenSource::CreateLinkedTokenSource(const CancellationToken& linked) {
  CancellationTokenSource source;
  source.state_->parent = linked.state_;
  return source;
}

void CancellationTokenSource::Cancel() { state_->cancelled = true; }

void CancellationTokenSource::Dispose() {
  // A token made from it still answers: it stays cancelled if it was, and keeps the parent's
  // answer only while linked.
  if (state_->parent && state_->parent->cancelled) state_->cancelled = true;
  state_->parent.reset();
}

Task& Task::operator=(Task&& other) noexcept {
  if (this != &other) {
    Reset();
    handle_ = other.handle_;
    other.handle_ = nullptr;
  }
  return *this;
}

void Task::Reset() {
  if (handle_) handle_.destroy();
  handle_ = nullptr;
}

std::string Task::ErrorText() const {
  if (!IsFaulted()) return "";
  try {
    std::rethrow_exception(handle_.promise().error);
  } catch (const std::exception& e) {
    return e.what();
  } catch (...) {
    return "unknown error";
  }
}

TaskScheduler::~TaskScheduler() {
  // The waiting handles belong to the forgotten tasks (or to tasks those await); destroying the
  // roots destroys them all.
  waiting_.clear();
  forgotten_.clear();
}

void TaskScheduler::Forget(Task task) {
  if (task.IsCompleted()) {
    if (task.IsFaulted()) engine::Log::Error("Unhandled task error: " + task.ErrorText());
    return;
  }
  forgotten_.push_back(std::move(task));
}

void TaskScheduler::OnLateFrame() {
  // Tasks that wait again during this turn go to the next one.
  resuming_.swap(waiting_);
  for (std::coroutine_handle<> h : resuming_) h.resume();
  resuming_.clear();
  Sweep();
}

void TaskScheduler::Sweep() {
  size_t kept = 0;
  for (size_t i = 0; i < forgotten_.size(); ++i) {
    Task& task = forgotten_[i];
    if (task.IsCompleted()) {
      if (task.IsFaulted()) engine::Log::Error("Unhandled task error: " + task.ErrorText());
      continue;
    }
    if (kept != i) forgotten_[kept] = std::move(task);
    ++kept;
  }
  forgotten_.resize(kept);
}

}  // namespace Utils::Tasks
