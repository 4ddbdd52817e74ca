#pragma once
// An obstacle of a maze section, set by its designer to one kind: a wall sliding from side to
// side, a bar spinning about its own position, a bar swinging between two angles, a breakable
// wall with a counter, or a wall that allied and enemy units push against each other.
//
// The moving kinds only move their object, and only during play; they read the game clock rather
// than adding up motion, so after a pause they stand where the clock says. Their colliders meet
// the units through the physics step, which pushes units out of the way of anything that moves.
// The two walls count units entering and leaving their trigger volume.

#include "engine/core/Scene.h"
#include "game/road/HitWall.h"
#include "game/road/MazeToolType.h"
#include "game/road/PingPongMover.h"
#include "game/road/PingPongRotator.h"
#include "game/road/PushWall.h"

class GameManager;
class NPC;
struct TAGKeys;

class MazeTools : public engine::Component {
  HW_COMPONENT(MazeTools, engine::Component)
 public:
  static void DeclareFields(engine::Fields<MazeTools>& f);

  MazeToolType toolType = MazeToolType::Disable;
  // One settings record of each kind; only the one matching toolType is used.
  ::PingPongMover pingPongMover;
  ::PingPongRotator pingPongRotator;
  ::HitWall hitWall;
  ::PushWall pushWall;
  /// Sliding wall: a sweep takes 10 / speed seconds; spinning bar: degrees per second;
  /// swinging bar: a sweep takes 1 / speed seconds.
  float speed = 2.0f;

 private:
  engine::Vec3 lPos{0, 0, 0};  ///< the sliding wall's left end, local
  engine::Vec3 rPos{0, 0, 0};  ///< the sliding wall's right end, local
  engine::Ref<GameManager> gm;

 public:
  void Start() override;
  void Update() override;
  void OnTriggerEnter(engine::Collider& other) override;
  void OnTriggerExit(engine::Collider& other) override;

  /// One frame of the sliding wall: local x between its ends by the game clock.
  void PingPong();
  /// One frame of the spinning bar: about its own position, around world up.
  void PivotRotator();
  /// One frame of the swinging bar: local rotation between `from` and `to` by the game clock.
  void PingPongRotator(const engine::Quat& from, const engine::Quat& to);

 private:
  void ShowHealth();
  void Push();
  void HitBy(NPC& unit);
  const TAGKeys& Keys() const;
};
