#include "game/ui/CoinSpawner.h"

#include <algorithm>

#include "engine/core/Log.h"

namespace Utils::UI {

HW_REGISTER_COMPONENT(CoinSpawner);

void CoinSpawner::DeclareFields(engine::Fields<CoinSpawner>& f) { f.Add("_maxCoinCount", &CoinSpawner::_maxCoinCount); }

void CoinSpawner::AddCoin(const engine::Vec3& position, int amount, float useMaxCoinQuote) {
  AddCoinInternal(position, static_cast<int>(static_cast<float>(_maxCoinCount) * useMaxCoinQuote), amount, false);
}

void CoinSpawner::AddCoin(const engine::Vec3& position, int amount, bool shrink) {
  AddCoinInternal(position, _maxCoinCount, amount, shrink);
}

void CoinSpawner::AddCoinInternal(const engine::Vec3& /*spawnPosition*/, int maxCoinCount, int amount, bool /*shrink*/) {
  const int n = std::min({_maxCoinCount, maxCoinCount, amount});
  if (n <= 0) return;
  const int value = amount / n;
  const int change = amount % n;
  // With no coin image to fly, every coin is credited at once, remainder included.
  engine::Log::Warning("The pool is not ready yet, force adding ");
  if (_addCoinAction) _addCoinAction(change + n * value);
}

}  // namespace Utils::UI
