#pragma once
// AnimatorOverrideController: a controller's state machine with some clips swapped by slot
// name, made at run time for one animator (a unit picks its own run and emotion clips):
//
//   auto overrides = std::make_shared<engine::AnimatorOverrideController>(animator.controller.shared());
//   animator.SetOverrideController(overrides);
//   overrides->Set("Defeat", pickedClip);
//
// A state whose slot is filled plays the slot's clip from its next entry; the state playing
// at that moment switches to the new clip at once, from its start.

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "engine/anim/AnimatorController.h"
#include "engine/assets/AssetStore.h"

namespace engine {

class Animator;

class AnimatorOverrideController {
 public:
  explicit AnimatorOverrideController(std::shared_ptr<const AnimatorController> base);

  const std::shared_ptr<const AnimatorController>& runtimeController() const { return base_; }

  /// Fills a slot; an empty clip gives the slot back its own clip. A slot that no state of the
  /// controller uses is refused with a warning.
  void Set(std::string_view slot, std::shared_ptr<const AnimationClip> clip);
  void Set(std::string_view slot, const AssetRef<AnimationClip>& clip) { Set(slot, std::shared_ptr<const AnimationClip>(clip.shared())); }
  /// The clip put in a slot, or nullptr when the slot holds its own.
  const std::shared_ptr<const AnimationClip>& Get(std::string_view slot) const;
  /// The clip a state plays under these overrides (may be nullptr for an empty slot state).
  const std::shared_ptr<const AnimationClip>& ClipFor(const AnimatorState& state) const;
  /// Grows with every change, so an animator notices without comparing clips.
  uint64_t version() const { return version_; }

 private:
  std::shared_ptr<const AnimatorController> base_;
  friend class Animator;
  std::vector<std::pair<std::string, std::shared_ptr<const AnimationClip>>> slots_;
  uint64_t version_ = 1;
  /// Animators running these overrides, told of every change: they need not look here each
  /// frame to find out.
  std::vector<Animator*> users_;
};

}  // namespace engine
