#include "engine/anim/AnimatorSystem.h"

#include <algorithm>

#include "engine/anim/Animator.h"
#include "engine/core/Transform.h"

namespace engine {

void AnimatorSystem::Add(Animator& animator) {
  if (animator.systemIndex_ >= 0) return;
  animator.systemIndex_ = static_cast<int>(entries_.size());
  Entry e;
  e.animator = &animator;
  Refresh(e);
  entries_.push_back(e);
}

void AnimatorSystem::Remove(Animator& animator) {
  const int index = animator.systemIndex_;
  if (index < 0 || index >= static_cast<int>(entries_.size()) || entries_[index].animator != &animator) return;
  entries_[index] = entries_.back();
  entries_[index].animator->systemIndex_ = index;
  entries_.pop_back();
  animator.systemIndex_ = -1;
}

void AnimatorSystem::Refresh(Entry& e) {
  const Animator& a = *e.animator;
  e.block = a.states_;  // the block starts with the state table
  e.blockLines = a.blockLines_;
  e.target[0] = e.target[1] = nullptr;
  if (a.slotCount_ == 0) return;
  const Animator::Slot& first = a.slots_[0];
  if (first.transform != TransformProperty::None) {
    // A transform's local values and flags (address arithmetic: nothing of it is read here).
    const Transform& t = static_cast<const Transform&>(*first.target);
    e.target[0] = &t.localPosition();
    e.target[1] = &t.localScale();
  } else {
    e.target[0] = first.target;
  }
}

inline void AnimatorSystem::Prefetch(const Entry& e) {
  // The fields a frame reads, from the controller field to the inline parameters, span a few lines.
  const Animator& a = *e.animator;
  const char* first = reinterpret_cast<const char*>(&a.controller);
  const char* last = reinterpret_cast<const char*>(&a.hotEnd_);
  for (const char* at = first; at < last; at += 64) __builtin_prefetch(at);
  __builtin_prefetch(last);
  // A unit's block is a handful of lines; a bigger machine's is read ahead in part.
  const char* block = static_cast<const char*>(e.block);
  for (uint32_t line = 0, lines = std::min<uint32_t>(e.blockLines, 12); line < lines; ++line) __builtin_prefetch(block + 64 * line);
  if (e.target[0]) __builtin_prefetch(e.target[0]);
  if (e.target[1]) __builtin_prefetch(e.target[1]);
}

void AnimatorSystem::OnLateFrame() {
  const Time& time = scene().time();
  const size_t n = entries_.size();
  // Each animator, its block and its transform lie apart from the others': the frame's time
  // here goes in waiting for memory, so the walk asks for what is a few animators ahead.
  constexpr size_t kAhead = 4;
  for (size_t i = 0; i < std::min(n, kAhead); ++i) Prefetch(entries_[i]);
  for (size_t i = 0; i < n; ++i) {
    if (i + kAhead < n) Prefetch(entries_[i + kAhead]);
    Entry& e = entries_[i];
    Animator& a = *e.animator;
    a.Tick(a.unscaledTime ? time.unscaledDeltaTime : time.deltaTime);
    Refresh(e);
  }
}

}  // namespace engine
