#include "game/units/EffectPools.h"

#include "engine/core/Transform.h"

namespace {
constexpr double kDueSlack = 1e-5;  // as the scene's timed destructions: five 0.02 s frames make 0.1 s

// Pooled copies come back as a new copy would start; what else a template carries (scripts,
// sounds, lights) might keep state a reused copy would show, so such templates are not pooled.
bool OnlyParticles(const engine::SceneObject& o) {
  for (const auto& c : o.components())
    if (&c->Type() != &engine::Transform::StaticType() && &c->Type() != &engine::ParticleSystem::StaticType()) return false;
  for (const engine::Transform* child : o.transform().children())
    if (!OnlyParticles(child->gameObject())) return false;
  return true;
}
}  // namespace

EffectPools::Entry& EffectPools::EntryOf(const engine::SceneObject& model) {
  const engine::Ref<engine::SceneObject> key = const_cast<engine::SceneObject*>(&model);
  auto it = pools_.find(key);
  if (it != pools_.end()) return it->second;
  Entry& entry = pools_[key];
  // Only a loaded template stays as it is: a live object used as a model may change under us.
  // An inactive template makes inactive copies, which a pool could not tell from idle ones.
  entry.poolable = model.isPrototype() && model.activeSelf() && OnlyParticles(model);
  if (entry.poolable) {
    entry.pool = std::make_unique<Pool>(
        [this](engine::SceneObject* from) { return from ? &scene().Instantiate(*from, position_, rotation_) : nullptr; },
        [](engine::SceneObject* copy) {
          copy->SetActive(false);
          copy->SetHidden(true);
        });
    entry.pool->SetBlueprint(const_cast<engine::SceneObject*>(&model));
  }
  return entry;
}

void EffectPools::Show(const engine::ParticleSystem& model, const engine::Vec3& position, const engine::Quat& rotation,
                       bool play, float lifetimes) {
  const engine::SceneObject& source = model.gameObject();
  const double until = scene().time().timeAsDouble + static_cast<double>(model.duration * lifetimes);
  Entry& entry = EntryOf(source);
  if (!entry.poolable) {
    engine::SceneObject& copy = scene().Instantiate(source, position, rotation);
    if (play)
      if (engine::ParticleSystem* system = copy.GetComponent<engine::ParticleSystem>()) system->Play();
    scene().Destroy(copy, model.duration * lifetimes);
    return;
  }
  position_ = position;
  rotation_ = rotation;
  engine::SceneObject* copy = entry.pool->Instantiate();
  if (!copy) return;
  if (copy->activeSelf()) {
    // Just made: it woke at its place and started by itself if its template does.
    if (play)
      if (engine::ParticleSystem* system = copy->GetComponent<engine::ParticleSystem>()) system->Play();
  } else {
    copy->transform().SetPositionAndRotation(position, rotation);
    copy->SetHidden(false);
    copy->SetActive(true);
    Restart(*copy, play);
  }
  showing_.push_back({until, copy, entry.pool.get()});
}

void EffectPools::Restart(engine::SceneObject& copy, bool play) {
  // As a new copy: every system empty, those that play on awake started, and the root's when asked.
  const engine::ParticleSystem* root = copy.GetComponent<engine::ParticleSystem>();
  auto restart = [&](auto&& self, engine::SceneObject& o) -> void {
    for (const auto& c : o.components()) {
      if (&c->Type() != &engine::ParticleSystem::StaticType()) continue;
      auto& system = static_cast<engine::ParticleSystem&>(*c);
      system.Stop(true);
      if (system.playOnAwake || (play && &system == root)) system.Play();
    }
    for (engine::Transform* child : o.transform().children()) self(self, child->gameObject());
  };
  restart(restart, copy);
}

size_t EffectPools::Idle(const engine::ParticleSystem& model) const {
  auto it = pools_.find(engine::Ref<engine::SceneObject>(const_cast<engine::SceneObject*>(&model.gameObject())));
  return it == pools_.end() || !it->second.pool ? 0 : it->second.pool->queued();
}

void EffectPools::OnFrameEnd() {
  const double now = scene().time().timeAsDouble + kDueSlack;
  for (size_t i = 0; i < showing_.size();) {
    Showing& s = showing_[i];
    engine::SceneObject* copy = s.copy.get();
    // A copy destroyed meanwhile (a stage unloaded) is simply forgotten.
    if (copy && s.until > now) {
      ++i;
      continue;
    }
    if (copy) s.pool->Destroy(copy);
    s = showing_.back();
    showing_.pop_back();
  }
}
