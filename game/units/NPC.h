#pragma once
// A unit on the road: allied or enemy, soldier, giant or demolition man. Allied units do all the
// sensing (a fortress to lock on, three short feeler rays for what is ahead); enemy units only
// walk and are what the feelers find. The variants (NPCBlue, NPCRed, NPCDemolitionMan) add the
// frame step; this class holds the record, the walk, the senses and the rules of a fight.

#include <cstdint>
#include <memory>
#include <vector>

#include "engine/anim/AnimationClip.h"
#include "engine/anim/Animator.h"
#include "engine/core/Layers.h"
#include "engine/core/Scene.h"
#include "engine/physics/RaycastHit.h"
#include "engine/physics/Rigidbody.h"
#include "game/units/NPCParticles.h"
#include "game/units/NPCTypes.h"

class FortressSight;
class UnitOrder;
class GameManager;
class RoadNode;
struct TAGKeys;

namespace engine {
class PhysicsWorld;
}

class NPC : public engine::Component {
  HW_COMPONENT(NPC, engine::Component)

 private:
  // First in the record: the frame step reads them before anything else.
  /// Where the record, transform and animator of the unit that ran after this one last frame lay
  /// (see UnitOrder), and the ids its model references resolve through. Only ever prefetched:
  /// that unit may have died since.
  struct Ahead {
    const void* unit = nullptr;
    const void* transform = nullptr;
    const void* animator = nullptr;
    engine::ObjectId animatorTransform, animatorId;
  };
  Ahead ahead_;
  const void* animatorSeen_ = nullptr;  ///< the animator as last resolved, for the unit before this one
  UnitOrder* order_ = nullptr;          ///< the scene's, looked up once: a scene keeps its systems

 public:
  static void DeclareFields(engine::Fields<NPC>& f);

  bool hasEnemy = false;                        ///< engaged by an attacker; an engaged soldier is not engaged again
  engine::Ref<engine::Transform> target;        ///< what the unit walks toward; none walks straight ahead
  engine::Ref<GameManager> gm;                  ///< set by whoever spawns the unit
  bool isMultiplied = false;                    ///< has produced clones at a gate; never multiplied again
  engine::Ref<engine::Transform> myMultiplier;  ///< the gate that multiplied it, or that made this clone
  engine::Ref<engine::Animator> animator;       ///< the animator on animatorTransform, fetched by the spawner
  /// Made at start on top of the animator's controller; emotion and run clips are swapped through it.
  std::shared_ptr<engine::AnimatorOverrideController> animatorOverrideController;
  NPCState currentState = NPCState::idle;       ///< mirrored into the animator's "State" every frame
  MobType mobType = MobType::NormalGuy;         ///< a giant pick-up may change it at run time
  engine::Ref<engine::Transform> animatorTransform;  ///< the model child that carries the animator
  NPCParticles particles;
  engine::Vec2 minMaxMovementSpeed{0.4f, 0.6f};  ///< walking speed range, world units per second
  int32_t diverganceProbabilityInEachFrame = 20;  ///< one frame in this many takes a sideways step
  float diverganceFactor = 0.25f;                 ///< decides the side of a sideways step (see Move)
  int32_t maxHealth = 5;                          ///< a giant's starting health
  int32_t health = 1;                             ///< only giants lose it step by step
  bool isGiantUnderAttack = false;                ///< short lock while one hit on a giant resolves
  std::vector<engine::AssetRef<engine::AnimationClip>> defeatAnimations;
  std::vector<engine::AssetRef<engine::AnimationClip>> victoryAnimations;
  std::vector<engine::AssetRef<engine::AnimationClip>> WalkingAnimations;
  engine::Ref<engine::Rigidbody> rb;              ///< the unit's own rigid body
  float movementSpeed = 0.0f;                     ///< drawn at start; belts scale it while the unit is on them
  bool hasTarget = false;                         ///< locked on a fortress once; never cleared

 private:
  bool defeatAnimationPicked = false;
  bool victoryAnimationPicked = false;

 public:
  // ---- virtual operations, in the order variants rely on ----
  /// Start-up: own rigid body, health by kind, the override controller, the walking speed.
  void Start() override;
  /// One attack on an enemy giant; runs on the attacker.
  virtual engine::Sequence AttackNormalGiant(engine::Ref<NPC> nme);
  /// One point off an allied giant at once, then a 0.1 s lock; the giant runs it on itself.
  virtual engine::Sequence ReduceAllyGiantHealth(engine::Ref<NPC> allyGiant);
  virtual void EmotionDefeat();
  virtual void EmotionVictory();
  /// Local scale 0.5 x health on every axis.
  virtual void GiantScaleByHealth();
  /// Kills `enemy` 0.1 s later. Nothing in the game starts it; kept for designers' tools.
  virtual engine::Sequence AttackDelay(engine::Ref<NPC> enemy);
  /// Allied units: locks on the first fortress of the current node seen within 2.5 units.
  virtual void FindTheForts();
  /// Allied units: the three feeler rays; each hit goes to DetectHit. The debug flag has no
  /// scene view to draw into here and is accepted for callers that pass it.
  virtual void CastARay(bool debugMode);
  /// One frame of walking toward `target`, or straight ahead with the odd sideways step.
  virtual void Move(engine::Transform* moveTarget);
  virtual void LookAtTarget(engine::Transform* lookTarget);
  /// A float in [min, max) from a generator seeded afresh with the millisecond tick counter, so
  /// units starting within the same millisecond draw the same value.
  virtual float NextFloat(float min, float max);

  // ---- plain operations ----
  /// This unit (the attacker) touched `nme`: the fight rules by nme's kind, and the payment.
  void TakeHit(NPC* nme);
  /// Plays the death effect and destroys `enemy`.
  void Death(NPC* enemy);
  /// Destroys this unit's object at the end of the frame; its code runs on until then.
  void OnDeath();
  /// Acts on one feeler hit: a fortress, a gate or an enemy.
  void DetectHit(const engine::RaycastHit& hit);
  void UpdateState();

  /// The damage this unit deals to a fortress: 1, or the giant attack for a giant.
  int FortressDamage() const;
  /// The road node being played, through the progress record; nullptr without one.
  RoadNode* CurrentNode() const;
  /// The game's tag and layer names (the game manager's, or the defaults when it is not set).
  const TAGKeys& Keys() const;

 protected:
  /// Puts a random clip of WalkingAnimations into the "Running" slot; none leaves the animator's own.
  void PickRunClip();
  /// First thing of every frame step: fetches ahead what the unit that ran after this one last
  /// frame will read, and tells the unit that ran before this one what this one reads.
  void Lookahead();
  /// A copy of an effect template at a place, played, removed after `lifetimes` of its duration.
  void SpawnEffect(const engine::Ref<engine::ParticleSystem>& model, const engine::Transform& at, bool play,
                   float lifetimes = 1.0f);

 private:
  /// Where rays start: raised 0.03 (giants) or 0.2 (others) and 0.1 along world z.
  engine::Vec3 RayOrigin() const;

  static engine::Sequence AttackNormalGiantSteps(engine::Ref<NPC> attacker, engine::Ref<NPC> nme);
  static engine::Sequence ReduceAllyGiantHealthSteps(engine::Ref<NPC> allyGiant);
  static engine::Sequence AttackDelaySteps(engine::Ref<NPC> attacker, engine::Ref<NPC> enemy);

  /// The scene's physics world, looked up once it exists: a scene keeps its systems to the end.
  const engine::PhysicsWorld* Physics();
  /// The unit's world forward and right, worked out again only when its rotation has changed.
  void Axes(engine::Vec3& forward, engine::Vec3& right);

  engine::LayerMask fortressMask_;  ///< "Enemies": where fortress colliders must lie
  engine::LayerMask feelerMask_;    ///< "Enemies" and "EnemyGiant": all the feelers see
  const engine::PhysicsWorld* physics_ = nullptr;
  FortressSight* fortressSight_ = nullptr;
  bool axesKnown_ = false;
  engine::Quat axesRotation_ = engine::kIdentityRotation;  ///< what forward_ and right_ were worked out for
  engine::Vec3 forward_{0, 0, 1};
  engine::Vec3 right_{1, 0, 0};
  engine::AnimatorParameterId stateParameter_{"State"};  ///< set every frame: named once, not looked up each time
};
