#pragma once
#include "engine/core/Scene.h"

namespace engine {

/// The scene's sun: lights along its forward axis, with a soft sky-and-ground ambient.
class Light : public Component {
  HW_COMPONENT(Light, Component)
 public:
  static void DeclareFields(Fields<Light>& f);

  engine::Color color{1.0f, 0.97f, 0.92f};
  float intensity = 1.0f;
  engine::Color ambientSky = Color::Hex(0xb8d4f0);     ///< fill light from above
  engine::Color ambientGround = Color::Hex(0x8a8070);  ///< fill light from below
  float shadowStrength = 0.45f;                        ///< darkness of blob shadows, 0..1

  void OnEnable() override;
  void OnDisable() override;
  int registryIndex = -1;
};

}  // namespace engine
