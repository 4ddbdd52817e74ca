#pragma once
// Evaluates every enabled animator of a scene once per frame, after LateUpdate and before
// drawing, so what is drawn is this frame's pose. Animators add and remove themselves as they
// are enabled and disabled; the list is unordered, and walked in order.

#include <cstdint>
#include <vector>

#include "engine/anim/AnimatedProperties.h"
#include "engine/core/Scene.h"

namespace engine {

class Animator;

class AnimatorSystem final : public SceneSystem {
 public:
  explicit AnimatorSystem(Scene& scene) : SceneSystem(scene) {}

  void Add(Animator& animator);
  void Remove(Animator& animator);
  size_t count() const { return entries_.size(); }

  void OnLateFrame() override;

 private:
  /// Where an animator's frame reads, kept beside it in the list so the walk can ask for an
  /// animator's memory several places ahead without first reading the animator. Refreshed as
  /// each animator runs: a binding made this frame is read ahead from the next frame on (reading
  /// ahead from a stale address costs a wasted fetch, nothing more).
  struct Entry {
    Animator* animator = nullptr;
    const char* block = nullptr;     ///< the animator's binding block: states, slots and values
    const char* channels = nullptr;  ///< the channels of the state it plays
    uint32_t blockBytes = 0, channelBytes = 0;
    const void* target[2] = {};      ///< the own transform's local values, when it is the first property's
  };
  static void Refresh(Entry& e);
  /// Inlined into the walk on purpose: a function that only prefetches counts as free of side
  /// effects to the optimiser, and its calls would be dropped.
  [[gnu::always_inline]] static inline void Prefetch(const Entry& e);

  std::vector<Entry> entries_;
  EulerMemo eulerMemo_;  ///< shared by the walk: animators in step write the same angles
};

}  // namespace engine
