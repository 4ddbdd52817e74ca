/*
 * Scrolls the belt's texture from the game clock and scales the speed of units crossing it. Enter
 * and exit apply inverse factors, so neither setting may change while a unit is on the belt.
 */
#include "game/road/ConveyorBelt.h"

#include <cmath>

#include "engine/physics/Collider.h"
#include "engine/render/Material.h"
#include "engine/render/MeshRenderer.h"
#include "game/units/NPC.h"

HW_REGISTER_COMPONENT(ConveyorBelt);

void ConveyorBelt::DeclareFields(engine::Fields<ConveyorBelt>& f) {
  f.Add("isReverseMode", &ConveyorBelt::isReverseMode);
  f.Add("speedMultiplier", &ConveyorBelt::speedMultiplier);
  f.Add("uvSpeedMultiplier", &ConveyorBelt::uvSpeedMultiplier);
}

float ConveyorBelt::TextureOffset(float t) const {
  const float travelled = t * uvSpeedMultiplier;
  return std::fmod(isReverseMode ? travelled : -travelled, 1.0f);
}

void ConveyorBelt::Update() {
  engine::MeshRenderer* belt = GetComponent<engine::MeshRenderer>();
  if (!belt) return;
  const engine::Material* material = belt->sharedMaterial.get();
  const engine::Vec2 scale = material ? material->mainTextureScale : engine::Vec2{1, 1};
  // Scale and offset share one vector, so the material's scale is sent again with the offset.
  block.SetVector("_MainTex_ST", {scale.x, scale.y, 0.0f, TextureOffset(time().time)});
  belt->SetPropertyBlock(block);
}

// With a multiplier of 3, speed 2 becomes 6 here and 2 again on exit.
void ConveyorBelt::OnTriggerEnter(engine::Collider& other) {
  NPC* unit = other.gameObject().GetComponent<NPC>();
  if (!unit) return;
  if (isReverseMode) unit->movementSpeed /= speedMultiplier;
  else unit->movementSpeed *= speedMultiplier;
}

void ConveyorBelt::OnTriggerExit(engine::Collider& other) {
  NPC* unit = other.gameObject().GetComponent<NPC>();
  if (!unit) return;
  if (isReverseMode) unit->movementSpeed *= speedMultiplier;
  else unit->movementSpeed /= speedMultiplier;
}
