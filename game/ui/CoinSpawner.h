#pragma once
// Earned coins fly to the coin counter and are credited as they land, through the add-coin
// action the game manager connects to the economy. One call splits its amount over at most
// _maxCoinCount images: every image is worth the same share, and the first to land also carries
// what the division left over, so a call always credits exactly its amount.
//
// In a big fight thousands of coins are in the air at once. Their flights are kept side by side
// in one list and stepped by one timed sequence of the spawner, once per frame, in the order they
// took off: each flight moves exactly as it would in a sequence of its own, and they all stop
// together when the spawner's object is deactivated or destroyed, as their sequences would.

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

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

  /// One coin in the air.
  struct Flight {
    engine::Ref<engine::Transform> image;
    engine::Vec3 origin{0, 0, 0}, to{0, 0, 0};
    float duration = 0.0f;
    float t = 0.0f;           ///< flight time so far
    float growFor = 0.0f;     ///< counting mode: how long the coin grows
    float grown = 0.0f;
    bool growing = false;
    int64_t startFrame = 0;   ///< it first moves again in the frame after this one
    std::shared_ptr<Share> shared;  ///< the call's record when it flew several images
    Share own;                      ///< the record of a call that flew this image alone
  };
  /// Takes `image` off toward `to`: placed at its start point now, moved on in every later frame.
  void Fly(engine::Ref<engine::Transform> image, engine::Vec3 to, float duration, bool grow,
           std::shared_ptr<Share> shared, Share own);
  /// Moves the flight for this frame, or lands it once its time is over; false when it is done.
  bool Advance(Flight& flight);
  /// A later frame of a flight: the counting coin's growth, then the move.
  bool Resume(Flight& flight);
  static engine::Sequence StepFlights(engine::Ref<CoinSpawner> self);

  std::vector<Flight> flights_;    ///< in take-off order
  std::vector<Flight> takingOff_;  ///< flown while flights_ is being stepped; joins it after
  bool inStep_ = false;
  engine::SequenceId stepper_;     ///< the running StepFlights, or none
  uint64_t stepperRuns_ = 0;       ///< StepFlights started so far; tells a stale one from the running one
};

}  // namespace Utils::UI
