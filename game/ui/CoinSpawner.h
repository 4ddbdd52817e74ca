#pragma once
// Earned coins fly to the coin counter and are credited as they land, through the add-coin
// action the game manager connects to the economy.

#include <cstdint>
#include <functional>

#include "engine/core/Scene.h"

namespace Utils::UI {

class CoinSpawner : public engine::Component {
  HW_COMPONENT(CoinSpawner, engine::Component)
 public:
  static void DeclareFields(engine::Fields<CoinSpawner>& f);

  int32_t _maxCoinCount = 10;                ///< most coin images per call
  std::function<void(int)> _addCoinAction;   ///< credits coins; set by the game manager
  int32_t numberOfCollectedCoins = 0;        ///< coins flown in counting mode since the last reset

  void SetAddCoinAction(std::function<void(int)> action) { _addCoinAction = std::move(action); }

  /// At most floor(_maxCoinCount * useMaxCoinQuote) images, not counting.
  void AddCoin(const engine::Vec3& position, int amount, float useMaxCoinQuote);
  /// At most _maxCoinCount images, counting when `shrink` is set.
  void AddCoin(const engine::Vec3& position, int amount, bool shrink);
  void AddCoinInternal(const engine::Vec3& spawnPosition, int maxCoinCount, int amount, bool shrink);
};

}  // namespace Utils::UI
