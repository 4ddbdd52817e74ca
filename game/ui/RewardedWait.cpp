/*
 * Polls the ad manager once per scheduler turn until an advertisement is ready.
 */
#include "game/ui/RewardedWait.h"

#include <stdexcept>

#include "game/ads/AdManager.h"

namespace rewarded_wait {

Utils::Tasks::Task WaitForRewardedAd(Utils::Tasks::TaskScheduler& scheduler, Utils::Tasks::CancellationToken ct) {
  for (;;) {
    // Checked first, so a cancelled wait ends normally even without an ad manager.
    if (ct.IsCancellationRequested()) co_return;
    AdManager* ads = AdManager::instance.get();
    if (!ads) throw std::runtime_error("no ad manager to ask whether a rewarded advertisement is ready");
    if (ads->IsRewardedReady()) co_return;
    co_await scheduler.NextTurn();
  }
}

}  // namespace rewarded_wait
