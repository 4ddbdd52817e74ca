#pragma once
// The short particle effects of fights (hit bursts, coin bursts, explosions): every death shows
// one for about a second, so in a big fight hundreds are made and thrown away each second. Each
// effect template gets a pool of copies: an effect is taken from it, placed and played, and goes
// back (deactivated and hidden) when it would have been destroyed. A copy looks and plays as a
// new one would; only templates made of particle systems alone are pooled, anything else is
// copied and destroyed as before.

#include <memory>
#include <unordered_map>
#include <vector>

#include "engine/core/Scene.h"
#include "engine/render/ParticleSystem.h"
#include "game/util/GenericPool.h"

class EffectPools final : public engine::SceneSystem {
 public:
  explicit EffectPools(engine::Scene& scene) : SceneSystem(scene) {}
  static EffectPools& Of(engine::Scene& scene) { return scene.System<EffectPools>(); }

  /// Shows a copy of `model` at the placement, started when `play` (it also starts by itself when
  /// its template plays on awake), for `lifetimes` times its main duration.
  void Show(const engine::ParticleSystem& model, const engine::Vec3& position, const engine::Quat& rotation, bool play,
            float lifetimes);
  /// Copies of `model`'s template waiting in its pool.
  size_t Idle(const engine::ParticleSystem& model) const;

  void OnFrameEnd() override;

 private:
  using Pool = GenericPool<engine::SceneObject>;
  struct Entry {
    bool poolable = false;
    std::unique_ptr<Pool> pool;
  };
  struct Showing {
    double until;
    engine::Ref<engine::SceneObject> copy;
    Pool* pool;
  };
  Entry& EntryOf(const engine::SceneObject& model);
  static void Restart(engine::SceneObject& copy, bool play);

  std::unordered_map<engine::Ref<engine::SceneObject>, Entry, engine::RefHash<engine::SceneObject>> pools_;
  std::vector<Showing> showing_;
  // Where the pool's next new copy goes: new copies wake at their place, as before.
  engine::Vec3 position_{0, 0, 0};
  engine::Quat rotation_ = engine::kIdentityRotation;
};
