/*
 * Swaps a controller's clips by slot without changing the shared controller. Set stores the clip,
 * raises the version and flags each animator in users_; ClipFor then prefers the slot's clip to
 * the state's own.
 */
#include "engine/anim/AnimatorOverrideController.h"

#include "engine/anim/Animator.h"
#include "engine/core/Log.h"

namespace engine {

namespace {
const std::shared_ptr<const AnimationClip> kNoClip;
}

AnimatorOverrideController::AnimatorOverrideController(std::shared_ptr<const AnimatorController> base)
    : base_(std::move(base)) {}

void AnimatorOverrideController::Set(std::string_view slot, std::shared_ptr<const AnimationClip> clip) {
  bool used = false;
  if (base_)
    for (const AnimatorState& s : base_->states) used |= s.slot == slot;
  if (!used) {
    Log::Warning("override controller: controller '" + (base_ ? base_->name : std::string("(none)")) +
                 "' has no state with the slot '" + std::string(slot) + "'; ignored");
    return;
  }
  for (auto& [name, held] : slots_) {
    if (name != slot) continue;
    // Setting the clip already held returns early, so no animator is flagged. An empty clip stays
    // in the entry as null, which makes ClipFor fall back.
    if (held == clip) return;
    held = std::move(clip);
    ++version_;
    for (Animator* user : users_) user->overridesChanged_ = true;
    return;
  }
  if (!clip) return;
  slots_.emplace_back(std::string(slot), std::move(clip));
  ++version_;
  for (Animator* user : users_) user->overridesChanged_ = true;
}

// The reference may point into slots_, so a Set that adds a slot can invalidate it.
const std::shared_ptr<const AnimationClip>& AnimatorOverrideController::Get(std::string_view slot) const {
  for (const auto& [name, held] : slots_)
    if (name == slot) return held;
  return kNoClip;
}

const std::shared_ptr<const AnimationClip>& AnimatorOverrideController::ClipFor(const AnimatorState& state) const {
  if (!state.slot.empty())
    if (const auto& clip = Get(state.slot)) return clip;
  return state.clip;
}

}  // namespace engine
