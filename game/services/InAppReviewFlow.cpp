/*
 * Opens the game's store page and reports the outcome through two static callbacks. The request
 * checks the network, builds the address from a validated package name and calls exactly one of
 * the callbacks, if it is set. SetActions replaces both together, and empty functions switch
 * reporting off.
 */
#include "game/services/InAppReviewFlow.h"

#include <cctype>

#include "engine/core/Log.h"
#include "engine/platform/AppPlatform.h"

std::function<void()> InAppReviewFlow::onFlowSuccess;
std::function<void()> InAppReviewFlow::onFlowFail;

void InAppReviewFlow::SetActions(std::function<void()> success, std::function<void()> fail) {
  onFlowSuccess = std::move(success);
  onFlowFail = std::move(fail);
}

// "com.my_game1" passes; "com..game" fails at the second dot, and "com.1game" at the digit that
// opens a segment.
bool InAppReviewFlow::IsPackageName(const std::string& identifier) {
  if (identifier.empty() || identifier.size() > 255) return false;
  bool segmentStart = true;
  for (const char ch : identifier) {
    // The character tests are undefined for negative values, which a plain char can hold.
    const unsigned char c = static_cast<unsigned char>(ch);
    if (c == '.') {
      if (segmentStart) return false;  // empty segment
      segmentStart = true;
      continue;
    }
    if (segmentStart ? !std::isalpha(c) : !(std::isalnum(c) || c == '_')) return false;
    segmentStart = false;
  }
  // Still at a segment start means the name ended in a dot.
  return !segmentStart;
}

std::string InAppReviewFlow::StorePageAddress(const std::string& packageIdentifier) {
  if (!IsPackageName(packageIdentifier)) return "";
  return std::string(kStoreHost) + kStorePath + "?" + kStoreQueryKey + "=" +
         engine::AppPlatform::EscapeQueryValue(packageIdentifier);
}

void InAppReviewFlow::RequestInAppReviewWithLink(engine::Scene& scene) {
  engine::AppPlatform& platform = engine::AppPlatform::Of(scene);
  if (platform.internetReachability() != engine::NetworkReachability::NotReachable) {
    const std::string address = StorePageAddress(platform.identifier());
    // The empty test comes first, so a rejected identifier is never handed to the platform.
    if (address.empty() || !platform.OpenURL(address)) {
      // Nothing was opened: the player is told, as for a missing network.
      engine::Log::Warning("The store page could not be opened for '" + platform.identifier() + "'");
      if (onFlowFail) onFlowFail();
      return;
    }
    // Success means that the page was opened, not that a rating was left.
    if (onFlowSuccess) onFlowSuccess();
  } else if (onFlowFail) {
    onFlowFail();
  }
}
