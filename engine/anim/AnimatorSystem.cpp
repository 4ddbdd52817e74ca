#include "engine/anim/AnimatorSystem.h"

#include "engine/anim/Animator.h"
#include "engine/core/Transform.h"

namespace engine {

void AnimatorSystem::Add(Animator& animator) {
  if (animator.systemIndex_ >= 0) return;
  animator.systemIndex_ = static_cast<int>(animators_.size());
  animators_.push_back(&animator);
}

void AnimatorSystem::Remove(Animator& animator) {
  const int index = animator.systemIndex_;
  if (index < 0 || index >= static_cast<int>(animators_.size()) || animators_[index] != &animator) return;
  animators_[index] = animators_.back();
  animators_[index]->systemIndex_ = index;
  animators_.pop_back();
  animator.systemIndex_ = -1;
}

void AnimatorSystem::OnLateFrame() {
  const Time& time = scene().time();
  const size_t n = animators_.size();
  for (size_t i = 0; i < n; ++i) {
    // Each animator lives apart from the others, with its buffers apart again: the frame's time
    // here goes in waiting for memory, so the walk asks for what is a few animators ahead.
    if (i + 4 < n) Prefetch(*animators_[i + 4]);
    if (i + 2 < n) PrefetchBuffers(*animators_[i + 2]);
    if (i + 1 < n) PrefetchTargets(*animators_[i + 1]);
    Animator& a = *animators_[i];
    a.Tick(a.unscaledTime ? time.unscaledDeltaTime : time.deltaTime);
  }
}

void AnimatorSystem::Prefetch(const Animator& a) {
  // The fields a frame reads, from the controller field to the pose's buffer, span a few lines.
  const char* first = reinterpret_cast<const char*>(&a.controller);
  const char* last = reinterpret_cast<const char*>(&a.pose_ + 1);
  for (const char* at = first; at < last; at += 64) __builtin_prefetch(at);
  __builtin_prefetch(last - 1);
}

void AnimatorSystem::PrefetchBuffers(const Animator& a) {
  __builtin_prefetch(a.stateClips_.data());
  __builtin_prefetch(a.channels_.data());
  const char* slots = reinterpret_cast<const char*>(a.slots_.data());
  const char* slotsEnd = reinterpret_cast<const char*>(a.slots_.data() + a.slots_.size());
  for (const char* at = slots; at < slotsEnd; at += 64) __builtin_prefetch(at);
  __builtin_prefetch(a.rest_.data());
  __builtin_prefetch(a.pose_.data());
}

void AnimatorSystem::PrefetchTargets(const Animator& a) {
  const Component* last = nullptr;
  for (const Animator::Slot& slot : a.slots_) {
    if (slot.target == last) continue;
    last = slot.target;
    if (slot.transform != TransformProperty::None) {
      const Transform& t = static_cast<const Transform&>(*slot.target);
      __builtin_prefetch(&t.localPosition());
      __builtin_prefetch(&t.localScale());
    } else {
      __builtin_prefetch(slot.target);
    }
  }
}

}  // namespace engine
