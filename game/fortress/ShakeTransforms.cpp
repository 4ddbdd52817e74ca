/*
 * Runs each shake as a coroutine that holds a reference to the component and rechecks it after
 * every wait, since the object may be destroyed mid-shake.
 */
#include "game/fortress/ShakeTransforms.h"

HW_REGISTER_COMPONENT(ShakeTransforms);

void ShakeTransforms::DeclareFields(engine::Fields<ShakeTransforms>& f) {
  f.Add("_time", &ShakeTransforms::_time);
  f.Add("_distance", &ShakeTransforms::_distance);
  f.Add("_delayBetweenShakes", &ShakeTransforms::_delayBetweenShakes);
}

void ShakeTransforms::Awake() { _startPos = transform().position(); }

engine::Sequence ShakeTransforms::Shake() { return ShakeSteps(this); }

engine::Sequence ShakeTransforms::ShakeSteps(engine::Ref<ShakeTransforms> self) {
  if (!self) co_return;
  self->_timer = 0.0f;
  while (self->_timer < self->_time) {
    self->_timer += self->time().deltaTime;
    // Measured from the rest position, not the current one, so the jitter cannot wander away.
    self->_randomPos = self->_startPos + self->random().insideUnitSphere() * self->_distance;
    self->transform().SetPosition(self->_randomPos);
    if (self->_delayBetweenShakes > 0.0f) co_await engine::WaitForSeconds(self->_delayBetweenShakes);
    else co_await engine::NextFrame();
    if (!self) co_return;
  }
  self->transform().SetPosition(self->_startPos);
}
