#pragma once
// One flying coin: drawn on screen at its transform's position (window pixels), sized by its
// scale, while its object is active. The coin pool's template carries it.

#include "engine/core/Scene.h"

namespace Utils::UI {

class CoinImage : public engine::Component {
  HW_COMPONENT(CoinImage, engine::Component)
 public:
  static void DeclareFields(engine::Fields<CoinImage>& f);

  float size = 90.0f;  ///< diameter at scale 1, in pixels of the 1080 x 1920 reference screen

  void OnEnable() override;
  void OnDisable() override;

 private:
  int drawer = 0;
};

}  // namespace Utils::UI
