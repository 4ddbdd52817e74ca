#pragma once
// The wait both rewarded-ad widgets share: one readiness question to the ad manager per turn.

#include "engine/core/Scene.h"
#include "game/ui/UiTask.h"

namespace rewarded_wait {
/// Ends when `ct` is cancelled or the ad manager reports a rewarded advertisement ready; fails
/// (with an exception inside the task) when there is no ad manager at a check.
Utils::Tasks::Task WaitForRewardedAd(Utils::Tasks::TaskScheduler& scheduler, Utils::Tasks::CancellationToken ct);
}  // namespace rewarded_wait
