#pragma once
// Evaluates every enabled animator of a scene once per frame, after LateUpdate and before
// drawing, so what is drawn is this frame's pose. Animators add and remove themselves as they
// are enabled and disabled; the list is unordered, and walked in order.

#include <vector>

#include "engine/core/Scene.h"

namespace engine {

class Animator;

class AnimatorSystem final : public SceneSystem {
 public:
  explicit AnimatorSystem(Scene& scene) : SceneSystem(scene) {}

  void Add(Animator& animator);
  void Remove(Animator& animator);
  size_t count() const { return animators_.size(); }

  void OnLateFrame() override;

 private:
  static void Prefetch(const Animator& a);
  static void PrefetchBuffers(const Animator& a);
  static void PrefetchTargets(const Animator& a);

  std::vector<Animator*> animators_;
};

}  // namespace engine
