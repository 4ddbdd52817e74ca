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
  e.block = reinterpret_cast<const char*>(a.states_);  // the block starts with the state table
  e.blockBytes = 0;
  e.channels = nullptr;
  e.channelBytes = 0;
  e.target[0] = e.target[1] = nullptr;
  if (!a.states_) return;
  // The values a frame reads end with the pose, or with the blend while a cross-fade runs.
  const float* valuesEnd = a.fading_ ? a.blend() + a.slotCount_ * AnimatedProperties::kMaxChannels : a.blend();
  e.blockBytes = static_cast<uint32_t>(reinterpret_cast<const char*>(valuesEnd) - e.block);
  if (a.current_.state >= 0) {
    const Animator::StateClip& playing = a.states_[a.current_.state];
    e.channels = reinterpret_cast<const char*>(a.channels_ + playing.first);
    e.channelBytes = static_cast<uint32_t>(playing.count * sizeof(Animator::Channel));
  }
  // The own transform (nearly always the first property's) lives as long as the animator; a
  // child's may have gone, and is left to the write's own check.
  if (a.slotCount_ == 0 || !a.slots_[0].own) return;
  const Transform& t = static_cast<const Transform&>(*a.slots_[0].target);
  e.target[0] = &t.localPosition();  // address arithmetic: nothing of the transform is read here
  e.target[1] = &t.localScale();
}

inline void AnimatorSystem::Prefetch(const Entry& e) {
  // The fields a frame reads, from the controller field to the inline parameters, span a few lines.
  const Animator& a = *e.animator;
  const char* first = reinterpret_cast<const char*>(&a.controller);
  const char* last = reinterpret_cast<const char*>(&a.hotEnd_);
  for (const char* at = first; at < last; at += 64) __builtin_prefetch(at);
  __builtin_prefetch(last);
  // A unit's block is a handful of lines; a bigger machine's is read ahead in part.
  for (uint32_t at = 0, bytes = std::min<uint32_t>(e.blockBytes, 8 * 64); at < bytes; at += 64) __builtin_prefetch(e.block + at);
  if (e.blockBytes) __builtin_prefetch(e.block + std::min<uint32_t>(e.blockBytes, 8 * 64) - 1);
  for (uint32_t at = 0, bytes = std::min<uint32_t>(e.channelBytes, 4 * 64); at < bytes; at += 64) __builtin_prefetch(e.channels + at);
  if (e.channelBytes) __builtin_prefetch(e.channels + std::min<uint32_t>(e.channelBytes, 4 * 64) - 1);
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
    a.Tick(a.unscaledTime ? time.unscaledDeltaTime : time.deltaTime, &eulerMemo_);
    Refresh(e);
  }
}

}  // namespace engine
