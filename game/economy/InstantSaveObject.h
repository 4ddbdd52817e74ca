#pragma once
#include <cstdint>
#include <string>

/// Progress carried over from the instant edition: a flat JSON object of integers.
struct InstantSaveObject {
  int32_t level = 0;            ///< levels completed
  int32_t coin = 0;             ///< coin balance
  int32_t rewardPowerUp = 0;    ///< reward upgrade level
  int32_t fireRatePowerUp = 0;  ///< fire-rate upgrade level
  int32_t giantPowerUp = 0;     ///< giant-power upgrade level

  /// Reads the record; a member left out stays 0. Throws std::invalid_argument, saying what was
  /// expected, on text that is not such an object or a member that is not a 32-bit integer.
  static InstantSaveObject FromJson(const std::string& text);

  /// A hash of the five values (not of the text, so spacing and member order do not matter):
  /// never 0, which stands for "no record".
  int32_t Fingerprint() const;
};
