#pragma once
// The review panel's preference keys, both integers read with default 0.

struct PrefsKeyManager {
  static constexpr const char* HAS_RATED = "RATE";                   ///< 1 once the player went to the store
  static constexpr const char* IAP_POPUP_COUNT = "IAP_POPUP_COUNT";  ///< panels shown on this installation
};
