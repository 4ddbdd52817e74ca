#include "engine/core/SequenceRunner.h"

#include <algorithm>

#include "engine/core/Component.h"
#include "engine/core/Log.h"
#include "engine/core/Time.h"

namespace engine {
namespace {
// Waits in seconds resume when the clock is within this of the target: frame times such as
// 0.02 are not exact in binary, and five of them must make 0.1.
constexpr double kTimeEpsilon = 1e-5;
}  // namespace

void Sequence::promise_type::unhandled_exception() {
  try {
    throw;
  } catch (const std::exception& e) {
    Log::Error(std::string("a sequence ended with an exception: ") + e.what());
  } catch (...) {
    Log::Error("a sequence ended with an unknown exception");
  }
}

bool Sequence::Awaiter::await_suspend(Handle parent) {
  SequenceState* state = parent.promise().state;
  if (!state) {
    // Awaited outside the scheduler: nothing can resume the parent later, so run nothing.
    child.destroy();
    return false;
  }
  return state->runner->StartChild(*state, child);
}

void NextFrame::await_suspend(Sequence::Handle h) const { h.promise().state->runner->WaitNextFrame(*h.promise().state); }
void WaitForSeconds::await_suspend(Sequence::Handle h) const {
  h.promise().state->runner->WaitScaled(*h.promise().state, seconds);
}
void WaitForSecondsRealtime::await_suspend(Sequence::Handle h) const {
  h.promise().state->runner->WaitRealtime(*h.promise().state, seconds);
}
void EndOfFrame::await_suspend(Sequence::Handle h) const { h.promise().state->runner->WaitEndOfFrame(*h.promise().state); }
void WaitUntil::await_suspend(Sequence::Handle h) const {
  h.promise().state->runner->WaitCondition(*h.promise().state, std::move(condition), true);
}
void WaitWhile::await_suspend(Sequence::Handle h) const {
  h.promise().state->runner->WaitCondition(*h.promise().state, std::move(condition), false);
}

// ---- coroutine frames -------------------------------------------------------------------------

namespace {
// Frames are cached by size class of kFrameGrain bytes; larger frames go to the heap directly.
constexpr std::size_t kFrameGrain = 64;
constexpr std::size_t kFrameClasses = 32;

// Set once this thread's cache is gone (thread exit, or the end of the program for the main
// thread), so a sequence destroyed later still frees its frame.
thread_local bool tFramesGone = false;

struct FrameCache {
  std::vector<void*> free[kFrameClasses];
  ~FrameCache() {
    tFramesGone = true;
    for (std::vector<void*>& list : free)
      for (void* frame : list) ::operator delete(frame);
  }
};

#if defined(__SANITIZE_ADDRESS__)
constexpr bool kCacheFrames = false;  // let the sanitizer see every frame's use after its end
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr bool kCacheFrames = false;
#else
constexpr bool kCacheFrames = true;
#endif
#else
constexpr bool kCacheFrames = true;
#endif

// Scenes run on the thread that made them; a frame freed on another thread simply joins that
// thread's cache, since every cached block is plain heap memory of its class's size.
thread_local FrameCache tFrames;

std::size_t FrameClass(std::size_t size) { return (size + kFrameGrain - 1) / kFrameGrain; }
}  // namespace

void* Sequence::promise_type::operator new(std::size_t size) {
  const std::size_t c = FrameClass(size);
  if (!kCacheFrames || c >= kFrameClasses || tFramesGone) return ::operator new(c < kFrameClasses ? c * kFrameGrain : size);
  std::vector<void*>& list = tFrames.free[c];
  if (list.empty()) return ::operator new(c * kFrameGrain);
  void* frame = list.back();
  list.pop_back();
  return frame;
}

void Sequence::promise_type::operator delete(void* frame, std::size_t size) noexcept {
  const std::size_t c = FrameClass(size);
  if (!kCacheFrames || c >= kFrameClasses || tFramesGone) {
    ::operator delete(frame);
    return;
  }
  std::vector<void*>& list = tFrames.free[c];
  try {
    list.push_back(frame);
  } catch (...) {
    ::operator delete(frame);
  }
}

// ---- the runner -------------------------------------------------------------------------------

SequenceRunner::~SequenceRunner() {
  for (auto& s : states_) {
    if (s->handle) s->handle.destroy();
    s->handle = {};
  }
}

std::unique_ptr<SequenceState> SequenceRunner::TakeState() {
  if (spare_.empty()) return std::make_unique<SequenceState>();
  std::unique_ptr<SequenceState> state = std::move(spare_.back());
  spare_.pop_back();
  std::string name = std::move(state->name);  // keeps its buffer for the next delayed call's name
  name.clear();
  *state = SequenceState{};
  state->name = std::move(name);
  return state;
}

SequenceState* SequenceRunner::Find(uint64_t serial) const {
  auto it = std::lower_bound(states_.begin(), states_.end(), serial,
                             [](const std::unique_ptr<SequenceState>& s, uint64_t id) { return s->serial < id; });
  return it != states_.end() && (*it)->serial == serial ? it->get() : nullptr;
}

SequenceState* SequenceRunner::Create(Component& owner, Sequence::Handle handle, std::string name) {
  std::unique_ptr<SequenceState> state = TakeState();
  state->handle = handle;
  state->runner = this;
  state->owner = &owner;
  state->serial = nextSerial_++;
  if (!name.empty()) state->name = std::move(name);
  handle.promise().state = state.get();
  SequenceState* raw = state.get();
  states_.push_back(std::move(state));
  owner.sequences_.push_back(raw);
  return raw;
}

SequenceId SequenceRunner::Start(Component& owner, Sequence sequence, std::string name) {
  Sequence::Handle h = sequence.Release();
  if (!h) return {};
  SequenceState* s = Create(owner, h, std::move(name));
  const SequenceId id{s->serial};
  Resume(*s);
  return id;
}

bool SequenceRunner::StartChild(SequenceState& parent, Sequence::Handle child) {
  if (parent.stopped || !parent.owner) {
    child.destroy();
    return true;  // the parent is on its way out: suspend it and let Resume destroy it
  }
  SequenceState* s = Create(*parent.owner, child, {});
  s->parent = &parent;
  parent.child = s;
  parent.wait = SequenceState::Wait::Child;
  Resume(*s);
  // The child may have ended (or been stopped) synchronously: then the parent goes straight on.
  return parent.wait == SequenceState::Wait::Child && !parent.stopped;
}

void SequenceRunner::Resume(SequenceState& s) {
  if (!s.handle || s.stopped) return;
  s.wait = SequenceState::Wait::None;
  s.running = true;
  s.handle.resume();
  s.running = false;
  if (s.stopped) {
    MarkStopped(s);
    return;
  }
  if (s.handle.done()) Finish(s);
}

void SequenceRunner::Finish(SequenceState& s) {
  SequenceState* parent = s.parent;
  s.parent = nullptr;
  if (parent) parent->child = nullptr;
  s.handle.destroy();
  s.handle = {};
  DetachFromOwner(s);
  needsCleanup_ = true;
  if (parent && parent->handle && !parent->stopped && parent->wait == SequenceState::Wait::Child) {
    parent->wait = SequenceState::Wait::None;
    // A parent inside its own await_suspend carries on by itself; otherwise resume it now, in
    // the same frame its child ended.
    if (!parent->running) Resume(*parent);
  }
}

void SequenceRunner::MarkStopped(SequenceState& s) {
  s.stopped = true;
  DetachFromOwner(s);
  needsCleanup_ = true;
  if (!s.running && s.handle) {
    s.handle.destroy();
    s.handle = {};
  }
  // A child runs for its parent and stops with it. A parent whose child is stopped on its own
  // keeps waiting, as it would for a child that never ends.
  if (SequenceState* child = s.child) {
    s.child = nullptr;
    child->parent = nullptr;
    if (!child->stopped) MarkStopped(*child);
  }
  if (s.parent) {
    s.parent->child = nullptr;
    s.parent = nullptr;
  }
}

void SequenceRunner::DetachFromOwner(SequenceState& s) {
  if (!s.owner) return;
  auto& list = s.owner->sequences_;
  list.erase(std::remove(list.begin(), list.end(), &s), list.end());
  s.owner = nullptr;
}

void SequenceRunner::Stop(SequenceId id) {
  SequenceState* s = Find(id.serial);
  if (s && s->handle && !s->stopped) MarkStopped(*s);
}

void SequenceRunner::StopAll(Component& owner) {
  while (!owner.sequences_.empty()) MarkStopped(*owner.sequences_.back());
}

void SequenceRunner::StopNamed(Component& owner, const std::string& name) {
  std::vector<SequenceState*> named;
  for (SequenceState* s : owner.sequences_)
    if (s->name == name) named.push_back(s);
  for (SequenceState* s : named) MarkStopped(*s);
}

bool SequenceRunner::IsRunning(SequenceId id) const {
  const SequenceState* s = Find(id.serial);
  return s && s->handle && !s->stopped;
}

bool SequenceRunner::HasNamed(const Component& owner, const std::string& name) const {
  for (const SequenceState* s : owner.sequences_)
    if (s->name == name && !s->stopped) return true;
  return false;
}

size_t SequenceRunner::RunningCount() const {
  size_t n = 0;
  for (const auto& s : states_)
    if (s->handle && !s->stopped) ++n;
  return n;
}

void SequenceRunner::WaitNextFrame(SequenceState& s) {
  s.wait = SequenceState::Wait::NextFrame;
  s.readyFrame = time_.frameCount + 1;
}

void SequenceRunner::WaitScaled(SequenceState& s, float seconds) {
  s.wait = SequenceState::Wait::ScaledTime;
  s.readyFrame = time_.frameCount + 1;
  s.readyTime = time_.timeAsDouble + static_cast<double>(seconds);
}

void SequenceRunner::WaitRealtime(SequenceState& s, float seconds) {
  s.wait = SequenceState::Wait::RealTime;
  s.readyFrame = time_.frameCount + 1;
  s.readyTime = time_.unscaledTimeAsDouble + static_cast<double>(seconds);
}

void SequenceRunner::WaitEndOfFrame(SequenceState& s) {
  s.wait = SequenceState::Wait::EndOfFrame;
  // Asked for during the end-of-frame phase itself: the end of the next frame.
  s.readyFrame = inEndOfFrame_ ? time_.frameCount + 1 : time_.frameCount;
}

void SequenceRunner::WaitCondition(SequenceState& s, std::function<bool()> condition, bool untilTrue) {
  s.wait = untilTrue ? SequenceState::Wait::Until : SequenceState::Wait::While;
  s.readyFrame = time_.frameCount + 1;
  s.condition = std::move(condition);
}

bool SequenceRunner::IsReady(const SequenceState& s) const {
  if (time_.frameCount < s.readyFrame) return false;
  switch (s.wait) {
    case SequenceState::Wait::NextFrame: return true;
    case SequenceState::Wait::ScaledTime: return time_.timeAsDouble + kTimeEpsilon >= s.readyTime;
    case SequenceState::Wait::RealTime: return time_.unscaledTimeAsDouble + kTimeEpsilon >= s.readyTime;
    case SequenceState::Wait::Until: return s.condition && s.condition();
    case SequenceState::Wait::While: return !s.condition || !s.condition();
    default: return false;
  }
}

void SequenceRunner::ResumeFrame() {
  // Sequences started during this pass are appended and already waiting for a later frame.
  const size_t n = states_.size();
  for (size_t i = 0; i < n; ++i) {
    SequenceState* s = states_[i].get();
    if (!s->handle || s->stopped || s->running) continue;
    if (s->wait == SequenceState::Wait::EndOfFrame || s->wait == SequenceState::Wait::Child ||
        s->wait == SequenceState::Wait::None)
      continue;
    if (!IsReady(*s)) continue;
    s->condition = nullptr;
    Resume(*s);
  }
  Cleanup();
}

void SequenceRunner::ResumeEndOfFrame() {
  inEndOfFrame_ = true;
  const size_t n = states_.size();
  for (size_t i = 0; i < n; ++i) {
    SequenceState* s = states_[i].get();
    if (!s->handle || s->stopped || s->running) continue;
    if (s->wait != SequenceState::Wait::EndOfFrame || s->readyFrame > time_.frameCount) continue;
    Resume(*s);
  }
  inEndOfFrame_ = false;
  Cleanup();
}

void SequenceRunner::Cleanup() {
  if (!needsCleanup_) return;
  needsCleanup_ = false;
  // Ended states have no parent or child links left (Finish and MarkStopped cut them); keep
  // those still on the call stack. The ended ones become spares, the live keep their order.
  size_t kept = 0;
  for (size_t i = 0; i < states_.size(); ++i) {
    if (states_[i]->handle || states_[i]->running) {
      if (kept != i) states_[kept] = std::move(states_[i]);
      ++kept;
    } else {
      states_[i]->condition = nullptr;  // what a wait captured goes now, not at the next start
      spare_.push_back(std::move(states_[i]));
    }
  }
  states_.resize(kept);
}

}  // namespace engine
