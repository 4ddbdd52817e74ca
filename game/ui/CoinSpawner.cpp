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
    Fly(&t, to, duration, shrink, shared, own);
  }
}

void CoinSpawner::Fly(engine::Ref<engine::Transform> image, engine::Vec3 to, float duration, bool grow,
                      std::shared_ptr<Share> shared, Share own) {
  if (!image) return;
  // The flights go only while the spawner may run sequences; StartSequence says why not.
  if (!scene().sequences().IsRunning(stepper_)) {
    ++stepperRuns_;
    stepper_ = StartSequence(StepFlights(this));
    if (stepper_.IsNull()) return;
  }
  Flight flight;
  flight.image = image;
  flight.origin = image->position();
  flight.to = to;
  flight.duration = duration;
  flight.growFor = _animationDurationInSeconds;
  flight.growing = grow;
  flight.startFrame = time().frameCount;
  flight.shared = std::move(shared);
  flight.own = own;
  if (!Advance(flight)) return;
  (inStep_ ? takingOff_ : flights_).push_back(std::move(flight));
}

bool CoinSpawner::Advance(Flight& flight) {
  // The flight eases in from the start point and lands once its time is over.
  if (!(flight.t <= flight.duration)) {
    engine::Transform* image = flight.image.get();
    std::shared_ptr<Share> shared = std::move(flight.shared);
    Share own = flight.own;
    Land(image ? &image->gameObject() : nullptr, shared ? *shared : own);
    return false;
  }
  engine::Transform* image = flight.image.get();
  if (!image) {
    engine::Log::Error("CoinSpawner: a coin image was destroyed in flight");
    return false;
  }
  const float f = engine::Mathf::Clamp01(Easing::ExpoIn(flight.t / flight.duration));
  image->SetPosition(flight.origin + (flight.to - flight.origin) * f);
  flight.t += time().deltaTime;
  return true;
}

bool CoinSpawner::Resume(Flight& flight) {
  // A counting coin keeps its start size for the frame it appears and then grows, each frame
  // before it moves.
  if (flight.growing)
    if (engine::Transform* image = flight.image.get()) {
      if (flight.grown < flight.growFor) {
        flight.grown += time().deltaTime;
        const float g = flight.growFor > 0.0f ? engine::Mathf::Clamp01(flight.grown / flight.growFor) : 1.0f;
        image->SetLocalScale(engine::Vec3{kCountingStartScale + (kCountingScale - kCountingStartScale) * g});
      } else {
        image->SetLocalScale(engine::Vec3{kCountingScale});
        flight.growing = false;
      }
    }
  return Advance(flight);
}

engine::Sequence CoinSpawner::StepFlights(engine::Ref<CoinSpawner> self) {
  // However this sequence ends or is stopped, the flights it carried end with it, unflown, as
  // sequences of their own would.
  struct Grounded {
    engine::Ref<CoinSpawner> spawner;
    uint64_t run;
    ~Grounded() {
      CoinSpawner* s = spawner.get();
      if (!s || s->stepperRuns_ != run) return;  // a later run carries them now
      s->flights_.clear();
      s->takingOff_.clear();
      s->stepper_ = {};
    }
  };
  Grounded grounded{self, self ? self->stepperRuns_ : 0};
  co_await engine::NextFrame();
  for (;;) {
    CoinSpawner* s = self.get();
    if (!s) co_return;
    const int64_t frame = s->time().frameCount;
    const engine::SequenceRunner& runner = s->scene().sequences();
    size_t kept = 0;
    s->inStep_ = true;
    for (size_t i = 0; i < s->flights_.size(); ++i) {
      Flight& flight = s->flights_[i];
      // One taken off during this frame already made its move for it.
      const bool flying = flight.startFrame >= frame || s->Resume(flight);
      if (flying) {
        if (kept != i) s->flights_[kept] = std::move(flight);
        ++kept;
      } else if (!runner.IsRunning(s->stepper_)) {
        // The landing's credit stopped the spawner's sequences: the rest stay where they are.
        s->inStep_ = false;
        co_return;
      }
    }
    s->flights_.resize(kept);
    s->inStep_ = false;
    for (Flight& flight : s->takingOff_) s->flights_.push_back(std::move(flight));
    s->takingOff_.clear();
    if (s->flights_.empty()) co_return;
    co_await engine::NextFrame();
  }
}

void CoinSpawner::Land(engine::SceneObject* image, Share& share) {
  if (image) image->SetActive(false);
  if (_addCoinAction) _addCoinAction(share.value + share.change);
  share.change = 0;
  if (AudioManager* audio = AudioManager::instance.get()) audio->PlaySFX(audio->SFX.coinDling, 1.0f);
}

}  // namespace Utils::UI
