#include "game/ui/CoinSpawner.h"

#include <algorithm>

#include "engine/core/Log.h"
#include "engine/render/RenderSystem.h"
#include "game/audio/AudioManager.h"
#include "game/ui/ObjectPool.h"
#include "game/util/RandomHelper.h"
#include "game/util/Tweener.h"

namespace Utils::UI {

HW_REGISTER_COMPONENT(CoinSpawner);

void CoinSpawner::DeclareFields(engine::Fields<CoinSpawner>& f) {
  f.Add("_coinMoveTarget", &CoinSpawner::_coinMoveTarget);
  f.Add("_coinPool", &CoinSpawner::_coinPool);
  f.Add("_maxCoinCount", &CoinSpawner::_maxCoinCount);
  f.Add("_animationDurationInSeconds", &CoinSpawner::_animationDurationInSeconds);
  f.Add("_animationDurationVariance", &CoinSpawner::_animationDurationVariance);
  f.Add("_spreadSpawn", &CoinSpawner::_spreadSpawn);
  f.Add("_spreadTarget", &CoinSpawner::_spreadTarget);
  f.Add("_spreadIntensity", &CoinSpawner::_spreadIntensity);
}

void CoinSpawner::Start() {
  if (_coinPool) _maxCoinCount = std::min(_coinPool->_poolSize, _maxCoinCount);
  _spreadFactor = engine::RenderSystem::Of(scene()).viewportWidth() / 5;
}

void CoinSpawner::AddCoin(const engine::Vec3& position, int amount, float useMaxCoinQuote) {
  AddCoinInternal(position, static_cast<int>(static_cast<float>(_maxCoinCount) * useMaxCoinQuote), amount, false);
}

void CoinSpawner::AddCoin(const engine::Vec3& position, int amount, bool shrink) {
  AddCoinInternal(position, _maxCoinCount, amount, shrink);
}

void CoinSpawner::AddCoinInternal(const engine::Vec3& spawnPosition, int maxCoinCount, int amount, bool shrink) {
  const int n = std::min({_maxCoinCount, maxCoinCount, amount});
  if (n <= 0) return;
  // Shared by this call's coins only; each arrival reads it, so it outlives the call.
  auto share = std::make_shared<Share>(Share{amount / n, amount % n});
  const float scatter = _spreadIntensity * static_cast<float>(_spreadFactor);
  engine::Ref<CoinSpawner> self = this;
  for (int i = 0; i < n; ++i) {
    engine::SceneObject* image = _coinPool ? _coinPool->GetObject() : nullptr;
    if (!image) {
      engine::Log::Warning("The pool is not ready yet, force adding ");
      // Everything not yet flown, remainder included; the coins in the air still pay their value.
      if (_addCoinAction) _addCoinAction(share->change + (n - i) * share->value);
      share->change = 0;
      return;
    }
    engine::Transform& t = image->transform();
    const engine::Vec3 from = spawnPosition + (_spreadSpawn ? RandomHelper::RandomVector3(random(), scatter) : engine::Vec3{0, 0, 0});
    t.SetPosition(from);
    image->SetActive(true);
    // Set when this flight lands, so its grow cannot reach the image's next flight.
    auto landed = std::make_shared<bool>(false);
    if (shrink) {
      ++numberOfCollectedCoins;
      t.SetLocalScale(engine::Vec3{kCountingStartScale});
      StartSequence(Grow(&t, landed, kCountingStartScale, kCountingScale, _animationDurationInSeconds));
    }
    engine::Vec3 to = _coinMoveTarget ? _coinMoveTarget->position() : engine::Vec3{0, 0, 0};
    if (_spreadTarget) to += RandomHelper::RandomVector3(random(), scatter);
    const float duration = _animationDurationInSeconds + random().Range(0.0f, _animationDurationVariance);
    engine::Ref<engine::SceneObject> flying = image;
    StartSequence(Tweener::MoveFromTo(t, to, duration, EaseType::CircInOut, [self, flying, share, landed] {
      *landed = true;
      if (self) self->Land(flying.get(), *share);
    }));
  }
}

void CoinSpawner::Land(engine::SceneObject* image, Share& share) {
  if (image) image->SetActive(false);
  if (_addCoinAction) _addCoinAction(share.value + share.change);
  share.change = 0;
  if (AudioManager* audio = AudioManager::instance.get()) audio->PlaySFX(audio->SFX.coinDling, 1.0f);
}

engine::Sequence CoinSpawner::Grow(engine::Ref<engine::Transform> image, std::shared_ptr<bool> landed, float from,
                                   float to, float duration) {
  // The start size holds for the frame the coin appears; the grow begins with the next.
  co_await engine::NextFrame();
  float t = 0.0f;
  while (image && !*landed && t < duration) {
    t += image->time().deltaTime;
    const float f = duration > 0.0f ? engine::Mathf::Clamp01(t / duration) : 1.0f;
    image->SetLocalScale(engine::Vec3{from + (to - from) * f});
    co_await engine::NextFrame();
  }
  if (image && !*landed) image->SetLocalScale(engine::Vec3{to});
}

}  // namespace Utils::UI
