#pragma once
// The cannon: the only thing the player controls. It slides sideways under the finger, fires
// allied soldiers while the finger is down and, when the finger lifts with a full energy bar,
// one allied giant. It acts only in gameplay.

#include <vector>

#include "engine/anim/Animator.h"
#include "engine/core/Scene.h"
#include "engine/render/TrailRenderer.h"
#include "game/units/NPCTypes.h"

class GameManager;
class UVScroller;

class Player : public engine::Component {
  HW_COMPONENT(Player, engine::Component)
 public:
  static void DeclareFields(engine::Fields<Player>& f);

  float maxDistanceFromCenter = 1.5f;                  ///< world units either side of the road's centre point
  std::vector<engine::Ref<engine::TrailRenderer>> trails;  ///< on in gameplay only; the first one decides
  engine::Ref<engine::Transform> npcSpawnLocation;     ///< the muzzle: fired units appear here, facing its way
  engine::Ref<engine::Animator> animator;              ///< its bool "isShooting" is the stage flow's
  engine::Ref<GameManager> gm;                         ///< set at start
  engine::Ref<engine::SceneObject> parentGo;           ///< container of the allied units ("_AlliedHUB")
  float nextFire = 0.0f;                               ///< game time before which nothing is fired
  float shootForce = 1.2f;                             ///< impulse given to each fired unit
  engine::Ref<UVScroller> uvScroller;                  ///< the tread scroller
  engine::Vec3 bgOffset{0, 0, 0};                      ///< handed to the background grid
  float _gap = 0.0f;     ///< drag anchor: the touch value when the drag began minus mouseX then
  float mouseX = 0.0f;   ///< the steering value, -1.5 to 1.5
  bool hasGap = false;   ///< a finger is down and its anchor is recorded
  float steerSpeed = 3.0f;  ///< keys and sticks: steering value per second at full tilt

  void Start() override;
  void Update() override;

  void StartScrollingUV();
  void StopScrollingUV();
  /// Fires one unit of `mobType` from the muzzle (soldiers and giants; other kinds fire nothing).
  void NpcSpawn(MobType mobType);
  /// Keys and game controllers: moves the steering value by `axis` (-1..1) × steerSpeed × `dt`,
  /// within its range. A finger that is steering wins; nothing changes while it is down.
  void Steer(float axis, float dt);

  // The frame's steps, in the order Update runs them.
  void TrailsSettings();
  void Movement();
  void Spawner();

 private:
  void ReadFinger();
  void GlideToFinger();
};
