#pragma once
// The cannon: the only thing the player controls.

#include "engine/anim/Animator.h"
#include "engine/core/Scene.h"

class GameManager;
class UVScroller;

class Player : public engine::Component {
  HW_COMPONENT(Player, engine::Component)
 public:
  static void DeclareFields(engine::Fields<Player>& f);

  engine::Ref<engine::Transform> npcSpawnLocation;  ///< the muzzle
  engine::Ref<engine::Animator> animator;           ///< its bool "isShooting" is the stage flow's
  engine::Ref<GameManager> gm;                      ///< set at start
  engine::Ref<engine::SceneObject> parentGo;        ///< container of the allied units ("_AlliedHUB")
  engine::Ref<UVScroller> uvScroller;               ///< the tread scroller
  engine::Vec3 bgOffset{0, 0, 0};                   ///< handed to the background grid

  void Start() override;
  void Update() override;

  void StartScrollingUV();
  void StopScrollingUV();
};
