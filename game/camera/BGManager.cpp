#include "game/camera/BGManager.h"

#include "game/core/GameManager.h"

HW_REGISTER_COMPONENT(BGManager);

void BGMaps::DeclareFields(engine::Fields<BGMaps>& /*f*/) {}

void BGManager::DeclareFields(engine::Fields<BGManager>& f) {
  f.Add("backgroundOffset", &BGManager::backgroundOffset);
  f.Add("maps", &BGManager::maps);
  f.Add("mapIndex", &BGManager::mapIndex);
}

void BGManager::UpdateElements() {}
