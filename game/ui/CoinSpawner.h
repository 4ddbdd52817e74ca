#pragma once
// Earned coins fly to the coin counter and are credited as they land, through the add-coin
// action the game manager connects to the economy. One call splits its amount over at most
// _maxCoinCount images: every image is worth the same share, and the first to land also carries
// what the division left over, so a call always credits exactly its amount.

#include <cstdint>
#include <functional>
#include <memory>

#include "engine/core/Scene.h"

namespace Utils {
class ObjectPool;
}

namespace Utils::UI {

class CoinSpawner : public engine::Component {
  HW_COMPONENT(CoinSpawner, engine::Component)
 public:
  static void DeclareFields(engine::Fields<CoinSpawner>& f);

  engine::Ref<engine::Transform> _coinMoveTarget;  ///< the coin counter, in screen pixels
  engine::Ref<Utils::ObjectPool> _coinPool;        ///< the coin images
  int32_t _maxCoinCount = 10;                      ///< most images per call; capped at the pool's size at start
  float _animationDurationInSeconds = 1.0f;        ///< base flight time, and the counting-mode grow
  float _animationDurationVariance = 0.25f;        ///< up to this much is added to each flight
  bool _spreadSpawn = true;                        ///< scatter the start points
  bool _spreadTarget = true;                       ///< scatter the end points
  float _spreadIntensity = 0.0f;                   ///< scatter size, in multiples of _spreadFactor
  std::function<void(int)> _addCoinAction;         ///< credits coins; set by the game manager
  int32_t _spreadFactor = 0;                       ///< a fifth of the screen width, set at start
  int32_t numberOfCollectedCoins = 0;              ///< images flown in counting mode since the last reset

  void Start() override;

  void SetAddCoinAction(std::function<void(int)> action) { _addCoinAction = std::move(action); }

  /// At most floor(_maxCoinCount * useMaxCoinQuote) images, not counting.
  void AddCoin(const engine::Vec3& position, int amount, float useMaxCoinQuote);
  /// At most _maxCoinCount images, counting when `shrink` is set.
  void AddCoin(const engine::Vec3& position, int amount, bool shrink);
  void AddCoinInternal(const engine::Vec3& spawnPosition, int maxCoinCount, int amount, bool shrink);

  /// Counting-mode images start this small and grow to kCountingScale while they fly.
  static constexpr float kCountingStartScale = 0.1f;
  static constexpr float kCountingScale = 0.7f;

 private:
  /// What one call pays: each image's value, and the remainder the first to land adds.
  struct Share {
    int value = 0;
    int change = 0;
  };
  void Land(engine::SceneObject* image, Share& share);
  /// One image's flight to `to`, and in counting mode its grow; pays `shared` when given, else `own`.
  engine::Sequence Fly(engine::Ref<engine::Transform> image, engine::Vec3 to, float duration, bool grow,
                       std::shared_ptr<Share> shared, Share own);
};

}  // namespace Utils::UI
