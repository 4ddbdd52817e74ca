/*
 * Hides the spinner image once a wait for a rewarded advertisement ends. Start launches the first
 * wait and Restart shows the image again and launches another, both without awaiting the result.
 */
#include "game/ui/RewardedSpinner.h"

#include "game/ui/RewardedWait.h"

HW_REGISTER_COMPONENT(RewardedSpinner);

void RewardedSpinner::Awake() { _image = GetComponent<engine::Image>(); }

void RewardedSpinner::Start() {
  Utils::Tasks::TaskScheduler::Of(scene()).Forget(RewardedReady(Utils::Tasks::CancellationToken::None()));
}

Utils::Tasks::Task RewardedSpinner::WaitForRewardedAd(Utils::Tasks::CancellationToken ct) {
  return rewarded_wait::WaitForRewardedAd(Utils::Tasks::TaskScheduler::Of(scene()), std::move(ct));
}

Utils::Tasks::Task RewardedSpinner::RewardedReady(Utils::Tasks::CancellationToken ct) {
  // Copied before the wait, because the component may be destroyed by the time the task resumes.
  engine::Ref<engine::Image> image = _image;
  auto linked = Utils::Tasks::CancellationTokenSource::CreateLinkedTokenSource(ct);
  std::exception_ptr failure;
  try {
    co_await WaitForRewardedAd(linked.Token());
    linked.Cancel();
  } catch (...) {
    // Holds the failure until the image is hidden, then it is rethrown.
    failure = std::current_exception();
  }
  linked.Dispose();
  if (image) image->SetEnabled(false);
  if (failure) std::rethrow_exception(failure);
}

void RewardedSpinner::Restart() {
  if (_image) _image->SetEnabled(true);
  Utils::Tasks::TaskScheduler::Of(scene()).Forget(RewardedReady(Utils::Tasks::CancellationToken::None()));
}
