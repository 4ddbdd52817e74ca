/*
 * Starts one wait for a rewarded advertisement in Start and makes the button interactable when
 * that wait ends, whether it succeeded or failed.
 */
#include "game/ui/RewardedAdButton.h"

#include "game/ui/RewardedWait.h"

HW_REGISTER_COMPONENT(RewardedAdButton);

void RewardedAdButton::Awake() { _button = GetComponent<engine::Button>(); }

void RewardedAdButton::Start() {
  Utils::Tasks::TaskScheduler::Of(scene()).Forget(RewardedReady(Utils::Tasks::CancellationToken::None()));
}

Utils::Tasks::Task RewardedAdButton::WaitForRewardedAd(Utils::Tasks::CancellationToken ct) {
  return rewarded_wait::WaitForRewardedAd(Utils::Tasks::TaskScheduler::Of(scene()), std::move(ct));
}

Utils::Tasks::Task RewardedAdButton::RewardedReady(Utils::Tasks::CancellationToken ct) {
  // The component may be gone when the wait ends; only the handles are used after it.
  engine::Ref<engine::Button> button = _button;
  // Linked to the caller's token, so cancelling that one ends the wait too.
  auto linked = Utils::Tasks::CancellationTokenSource::CreateLinkedTokenSource(ct);
  std::exception_ptr failure;
  try {
    co_await WaitForRewardedAd(linked.Token());
    linked.Cancel();
  } catch (...) {
    // Kept rather than thrown on at once, so the button is unlocked before the failure reaches the
    // caller.
    failure = std::current_exception();
  }
  linked.Dispose();
  if (button) button->interactable = true;
  if (failure) std::rethrow_exception(failure);
}
