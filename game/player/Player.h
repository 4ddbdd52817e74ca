#pragma once
// The cannon: the only thing the player controls.

#include "engine/core/Scene.h"

class GameManager;
class UVScroller;

class Player : public engine::Component {
  HW_COMPONENT(Player, engine::Component)
 public:
  static void DeclareFields(engine::Fields<Player>& f);

  engine::Ref<engine::Transform> npcSpawnLocation;  ///< the muzzle
  engine::Ref<GameManager> gm;                      ///< set at start
  engine::Ref<engine::SceneObject> parentGo;        ///< container of the allied units ("_AlliedHUB")
  engine::Ref<UVScroller> uvScroller;               ///< the tread scroller
  engine::Vec3 bgOffset{0, 0, 0};                   ///< handed to the background grid
  /// What the cannon's animator bool "isShooting" was last set to by the stage flow.
  bool isShooting = false;

  void Start() override;
  void Update() override;

  void StartScrollingUV();
  void StopScrollingUV();
  void SetShooting(bool shooting);
};
