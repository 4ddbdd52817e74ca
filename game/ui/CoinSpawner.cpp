#include "game/ui/CoinSpawner.h"

#include <algorithm>

#include "engine/core/Log.h"
#include "engine/render/RenderSystem.h"
#include "game/audio/AudioManager.h"
#include "game/ui/ObjectPool.h"
#include "game/util/RandomHelper.h"
#include "game/util/Easing.h"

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
  // One image carries the whole call in its own flight; several share one record, since each
  // arrival reads what is left of the remainder.
  std::shared_ptr<Share> shared = n > 1 ? std::make_shared<Share>(Share{amount / n, amount % n}) : nullptr;
  Share own{amount / n, amount % n};
  const float scatter = _spreadIntensity * static_cast<float>(_spreadFactor);
  for (int i = 0; i < n; ++i) {
    engine::SceneObject* image = _coinPool ? _coinPool->GetObject() : nullptr;
    if (!image) {
      engine::Log::Warning("The pool is not ready yet, force adding ");
      // Everything not yet flown, remainder included; the coins in the air still pay their value.
      Share& left = shared ? *shared : own;
      if (_addCoinAction) _addCoinAction(left.change + (n - i) * left.value);
      left.change = 0;
      return;
    }
    engine::Transform& t = image->transform();
    const engine::Vec3 from = spawnPosition + (_spreadSpawn ? RandomHelper::RandomVector3(random(), scatter) : engine::Vec3{0, 0, 0});
    t.SetPosition(from);
    image->SetActive(true);
    if (shrink) {
      ++numberOfCollectedCoins;
      t.SetLocalScale(engine::Vec3{kCountingStartScale});
    }
    engine::Vec3 to = _coinMoveTarget ? _coinMoveTarget->position() : engine::Vec3{0, 0, 0};
    if (_spreadTarget) to += RandomHelper::RandomVector3(random(), scatter);
    const float duration = _animationDurationInSeconds + random().Range(0.0f, _animationDurationVariance);
    StartSequence(Fly(&t, to, duration, shrink, shared, own));
  }
}

engine::Sequence CoinSpawner::Fly(engine::Ref<engine::Transform> image, engine::Vec3 to, float duration, bool grow,
                                  std::shared_ptr<Share> shared, Share own) {
  if (!image) co_return;
  const engine::Vec3 origin = image->position();
  const engine::Time& clock = image->time();
  const float growFor = _animationDurationInSeconds;
  bool growing = grow;
  float grown = 0.0f;
  float t = 0.0f;
  // The flight eases in from the start point and lands once its time is over. A counting coin
  // keeps its start size for the frame it appears and then grows, each frame before it moves.
  while (t <= duration) {
    if (!image) {
      engine::Log::Error("CoinSpawner: a coin image was destroyed in flight");
      co_return;
    }
    const float f = engine::Mathf::Clamp01(Easing::ExpoIn(t / duration));
    image->SetPosition(origin + (to - origin) * f);
    t += clock.deltaTime;
    co_await engine::NextFrame();
    if (growing && image) {
      if (grown < growFor) {
        grown += clock.deltaTime;
        const float g = growFor > 0.0f ? engine::Mathf::Clamp01(grown / growFor) : 1.0f;
        image->SetLocalScale(engine::Vec3{kCountingStartScale + (kCountingScale - kCountingStartScale) * g});
      } else {
        image->SetLocalScale(engine::Vec3{kCountingScale});
        growing = false;
      }
    }
  }
  engine::SceneObject* landed = image ? &image->gameObject() : nullptr;
  Land(landed, shared ? *shared : own);
}

void CoinSpawner::Land(engine::SceneObject* image, Share& share) {
  if (image) image->SetActive(false);
  if (_addCoinAction) _addCoinAction(share.value + share.change);
  share.change = 0;
  if (AudioManager* audio = AudioManager::instance.get()) audio->PlaySFX(audio->SFX.coinDling, 1.0f);
}

}  // namespace Utils::UI
