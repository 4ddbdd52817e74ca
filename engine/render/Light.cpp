/*
 * Lists the light's fields by name for the field system, and keeps the light in its scene's
 * RenderSystem from OnEnable to OnDisable.
 */
#include "engine/render/Light.h"

#include "engine/render/RenderSystem.h"

namespace engine {

HW_REGISTER_COMPONENT(Light);

void Light::DeclareFields(Fields<Light>& f) {
  f.Add("color", &Light::color);
  f.Add("intensity", &Light::intensity);
  f.Add("ambientSky", &Light::ambientSky);
  f.Add("ambientGround", &Light::ambientGround);
  f.Add("shadowStrength", &Light::shadowStrength);
}

void Light::OnEnable() { RenderSystem::Of(scene()).Add(*this); }
void Light::OnDisable() {
  // The lookup can give null, and then there is nothing to remove.
  if (RenderSystem* rs = scene().FindSystem<RenderSystem>()) rs->Remove(*this);
}

}  // namespace engine
