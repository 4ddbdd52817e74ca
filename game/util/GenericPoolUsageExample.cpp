/*
 * Drives a shared particle pool by mouse. Start-up installs the hooks and then stocks the pool;
 * the first press of button 1 takes an object out, and later presses hand that same one back.
 * Tearing the component down empties the queue.
 */
#include "game/util/GenericPoolUsageExample.h"

#include "engine/core/Log.h"
#include "engine/platform/Input.h"
#include "game/util/GenericPoolUtils.h"

HW_REGISTER_COMPONENT(GenericPoolUsageExample);

void GenericPoolUsageExample::DeclareFields(engine::Fields<GenericPoolUsageExample>& f) {
  f.Add("particle", &GenericPoolUsageExample::particle);
}

void GenericPoolUsageExample::Start() {
  GenericPool<engine::ParticleSystem>& pool = GenericPoolUtils::GetPool<engine::ParticleSystem>();
  // The pool outlives this scene: its hook must not reach a scene that has gone.
  engine::Ref<GenericPoolUsageExample> self = this;
  pool.CreateFunction = [self](engine::ParticleSystem* model) -> engine::ParticleSystem* {
    if (!model || !self) return nullptr;
    return self->scene().Instantiate(model->gameObject()).GetComponent<engine::ParticleSystem>();
  };
  pool.OnInstantiate = [](engine::ParticleSystem* p) {
    engine::Log::Info("OnInstantiate");
    // Null arrives here when the queue was empty and no new object could be made.
    if (p) p->gameObject().SetActive(true);
  };
  pool.OnDestroy = [](engine::ParticleSystem* p) {
    engine::Log::Info("OnDestroy");
    if (p) p->gameObject().SetActive(false);
  };
  // Comes after the hooks are set: each new object is given back at once, so it passes through
  // OnDestroy and waits inactive.
  pool.Populate(particle.get(), 5);
}

void GenericPoolUsageExample::Update() {
  if (engine::Input::Of(scene()).GetMouseButtonDown(1)) Press();
}

void GenericPoolUsageExample::Press() {
  GenericPool<engine::ParticleSystem>& pool = GenericPoolUtils::GetPool<engine::ParticleSystem>();
  if (!tookOne) {
    held = pool.Instantiate();
    tookOne = true;
  } else {
    pool.Destroy(held.get());
  }
}

// Clear reaches queued objects only, so one taken out and not yet given back is left as it is.
void GenericPoolUsageExample::OnDestroy() { GenericPoolUtils::GetPool<engine::ParticleSystem>().Clear(true); }
