#pragma once
#include <string>

/// Texts of the ad results that callers show to the player.
struct AdResponses {
  static inline const std::string cantConnectAdService = "Could not connect to ad services";
  static inline const std::string rewardReceived = "Reward Received ";  ///< the trailing blank is part of it
  /// "You need To Wait For 60 Seconds ...", with the seconds in their shortest decimal form.
  static std::string WaitForSeconds(float seconds);
};
