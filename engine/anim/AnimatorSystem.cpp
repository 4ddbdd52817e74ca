#include "engine/anim/AnimatorSystem.h"

#include "engine/anim/Animator.h"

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
  for (size_t i = 0; i < animators_.size(); ++i) {
    Animator& a = *animators_[i];
    a.Tick(a.unscaledTime ? time.unscaledDeltaTime : time.deltaTime);
  }
}

}  // namespace engine
