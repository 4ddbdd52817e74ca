#pragma once
// The rating itself: in direct-link mode, the game's page in the store, opened at a fixed
// address whose only variable part is the application's own package identifier.

#include <functional>
#include <string>

#include "engine/core/Scene.h"

class InAppReviewFlow {
 public:
  static std::function<void()> onFlowSuccess;
  static std::function<void()> onFlowFail;

  static void SetActions(std::function<void()> success, std::function<void()> fail);
  /// With a reachable network opens the store page and reports success; otherwise reports failure.
  static void RequestInAppReviewWithLink(engine::Scene& scene);

  /// The store's web page of a package: a fixed host and path, the identifier as the "id" query
  /// value, escaped. Empty when the identifier is not a valid package name.
  static std::string StorePageAddress(const std::string& packageIdentifier);
  /// Dot-separated segments, each a letter followed by letters, digits or underscores.
  static bool IsPackageName(const std::string& identifier);

  static constexpr const char* kStoreHost = "https://play.google.com";
  static constexpr const char* kStorePath = "/store/apps/details";
  static constexpr const char* kStoreQueryKey = "id";
};
