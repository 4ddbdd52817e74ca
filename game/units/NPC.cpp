#include "game/units/NPC.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <random>

#include "engine/physics/PhysicsWorld.h"
#include "game/core/GameManager.h"
#include "game/economy/Economy.h"
#include "game/fortress/NPCFortress.h"
#include "game/level/RoadNode.h"
#include "game/level/StartNode.h"
#include "game/road/NPCMultipliers.h"
#include "game/units/FortressSight.h"
#include "game/units/TickCounter.h"
#include "game/units/UnitOrder.h"

HW_REGISTER_COMPONENT(NPC);

void NPC::DeclareFields(engine::Fields<NPC>& f) {
  f.Add("hasEnemy", &NPC::hasEnemy);
  f.Add("target", &NPC::target);
  f.Add("gm", &NPC::gm);
  f.Add("isMultiplied", &NPC::isMultiplied);
  f.Add("myMultiplier", &NPC::myMultiplier);
  f.Add("animator", &NPC::animator);
  f.Add("currentState", &NPC::currentState);
  f.Add("mobType", &NPC::mobType);
  f.Add("animatorTransform", &NPC::animatorTransform);
  f.Add("particles", &NPC::particles);
  f.Add("minMaxMovementSpeed", &NPC::minMaxMovementSpeed);
  f.Add("diverganceProbabilityInEachFrame", &NPC::diverganceProbabilityInEachFrame);
  f.Add("diverganceFactor", &NPC::diverganceFactor);
  f.Add("maxHealth", &NPC::maxHealth);
  f.Add("health", &NPC::health);
  f.Add("isGiantUnderAttack", &NPC::isGiantUnderAttack);
  f.Add("defeatAnimations", &NPC::defeatAnimations);
  f.Add("victoryAnimations", &NPC::victoryAnimations);
  f.Add("WalkingAnimations", &NPC::WalkingAnimations);
  f.Add("rb", &NPC::rb);
  f.Add("movementSpeed", &NPC::movementSpeed);
  f.Add("hasTarget", &NPC::hasTarget);
}

namespace {
constexpr float kFortressSight = 2.5f;  // how far an allied unit sees a fortress to lock on
constexpr float kForwardFeeler = 0.2f;
constexpr float kDiagonalFeeler = 0.3f;

engine::LayerMask MaskOf(std::initializer_list<const std::string*> names) {
  engine::LayerMask mask;
  for (const std::string* name : names)
    if (std::optional<int> layer = engine::Layers::FromName(*name)) mask.bits |= 1u << *layer;
  return mask;
}
}  // namespace

// ---- start-up ------------------------------------------------------------------------------------

void NPC::Start() {
  rb = GetComponent<engine::Rigidbody>();
  if (!rb) rb = &gameObject().AddComponent<engine::Rigidbody>();
  health = mobType == MobType::NormalGiant ? maxHealth : 1;

  // Units placed without a spawner (a designer's test scene) still find their model's animator.
  if (!animator && animatorTransform) animator = animatorTransform->GetComponent<engine::Animator>();
  if (animator && animator->controller) {
    animatorOverrideController = std::make_shared<engine::AnimatorOverrideController>(animator->controller.shared());
    animator->SetOverrideController(animatorOverrideController);
  }

  StartNode* builder = gm ? gm->startNode.get() : nullptr;
  if (builder && builder->isDebugPlayer && CompareTag(Keys().TAG_ALLY))
    movementSpeed = NextFloat(builder->mobSpeedMultiply * 0.4f, builder->mobSpeedMultiply * 0.6f);
  else
    movementSpeed = NextFloat(minMaxMovementSpeed.x, minMaxMovementSpeed.y);

  const TAGKeys& keys = Keys();
  fortressMask_ = MaskOf({&keys.TAG_LAYER_ENEMY});
  feelerMask_ = MaskOf({&keys.TAG_LAYER_ENEMY, &keys.TAG_LAYER_ENEMY_GIANT});
}

float NPC::NextFloat(float min, float max) {
  // A fresh generator per call, seeded with the tick: the same millisecond gives the same value.
  std::mt19937 generator(TickCounter::Of(scene()));
  const double unit = static_cast<double>(generator()) / 4294967296.0;  // [0, 1)
  return static_cast<float>(min + (max - min) * unit);
}

void NPC::PickRunClip() {
  if (WalkingAnimations.empty() || !animatorOverrideController) return;
  const int pick = random().Range(0, static_cast<int>(WalkingAnimations.size()));
  animatorOverrideController->Set("Running", WalkingAnimations[static_cast<size_t>(pick)]);
}

// ---- state and walking ---------------------------------------------------------------------------

void NPC::UpdateState() {
  if (!animatorTransform) return;
  if (engine::Animator* a = animator.get()) {
    animatorSeen_ = a;
    a->SetInteger(stateParameter_, static_cast<int>(currentState));
  }
}

namespace {
/// Asks for the cache lines holding bytes [from, to) of `at`; never reads them.
void Warm(const void* at, size_t from, size_t to) {
  if (!at) return;
  const uintptr_t first = (reinterpret_cast<uintptr_t>(at) + from) & ~uintptr_t(63);
  const uintptr_t last = reinterpret_cast<uintptr_t>(at) + to - 1;
  for (uintptr_t line = first; line <= last; line += 64) __builtin_prefetch(reinterpret_cast<const void*>(line));
}
}  // namespace

void NPC::Lookahead() {
  // The next unit reads the whole of its record, its transform's local and world placement, and
  // the animator's controller, flags and parameters (SetInteger); its first checks of the
  // model's references read their object-table slots.
  Warm(ahead_.unit, 0, sizeof(NPC));
  Warm(ahead_.transform, 64, 176);
  Warm(ahead_.animator, 80, 208);
  engine::Object::PrefetchSlot(ahead_.animatorTransform);
  engine::Object::PrefetchSlot(ahead_.animatorId);
  if (!order_) order_ = &UnitOrder::Of(scene());
  if (NPC* before = order_->last)
    before->ahead_ = {this, &transform(), animatorSeen_, animatorTransform.id(), animator.id()};
  order_->last = this;
}

void NPC::LookAtTarget(engine::Transform* lookTarget) {
  if (!lookTarget) return;
  const engine::Vec3 toTarget = lookTarget->position() - transform().position();
  if (toTarget == engine::Vec3{0, 0, 0}) return;
  transform().SetRotation(engine::LookRotation(toTarget, engine::Vectors::up));
}

void NPC::Move(engine::Transform* moveTarget) {
  engine::Transform& t = transform();
  const float step = movementSpeed * time().deltaTime;
  if (moveTarget) {
    t.SetPosition(engine::MoveTowards(t.position(), moveTarget->position(), step));
    return;
  }
  engine::Vec3 forward, right;
  Axes(forward, right);
  const StartNode* builder = gm ? gm->startNode.get() : nullptr;
  if (builder && builder->removeDiverganceProbability) {
    t.SetPosition(t.position() + forward * step);
    return;
  }
  engine::Vec3 side{0, 0, 0};
  if (random().Range(0, diverganceProbabilityInEachFrame) == 1) {
    // Only a product of exactly 1 picks the right: with the default factor every step goes left.
    const int r2 = random().Range(0, 2);
    side = diverganceFactor * static_cast<float>(r2) == 1.0f ? right : -right;
  }
  t.SetPosition(t.position() + engine::SafeNormalize(forward + side) * step);
}

void NPC::Axes(engine::Vec3& forward, engine::Vec3& right) {
  // Only allied units with a target ever turn; the others keep one rotation all their lives.
  const engine::Quat q = transform().rotation();
  if (!axesKnown_ || std::memcmp(&q, &axesRotation_, sizeof q) != 0) {
    axesRotation_ = q;
    forward_ = q * engine::Vectors::forward;
    right_ = q * engine::Vectors::right;
    axesKnown_ = true;
  }
  forward = forward_;
  right = right_;
}

const engine::PhysicsWorld* NPC::Physics() {
  if (!physics_) physics_ = scene().FindSystem<engine::PhysicsWorld>();
  return physics_;
}

// ---- senses --------------------------------------------------------------------------------------

engine::Vec3 NPC::RayOrigin() const {
  const engine::Vec3 p = transform().position();
  const float height = mobType == MobType::NormalGiant ? 0.03f : 0.2f;
  return {p.x, p.y + height, p.z + 0.1f};
}

RoadNode* NPC::CurrentNode() const { return gm ? gm->GetCurrentNode(0) : nullptr; }

const TAGKeys& NPC::Keys() const {
  static const TAGKeys defaults;
  return gm ? gm->tagKeys : defaults;
}

void NPC::FindTheForts() {
  // A unit locks on once: after that nothing these rays found could change anything.
  if (hasTarget) return;
  RoadNode* node = CurrentNode();
  const engine::PhysicsWorld* physics = Physics();
  if (!node || !physics) return;
  const engine::Vec3 position = transform().position();
  const engine::Vec3 origin = RayOrigin();
  const std::string& fortressTag = Keys().TAG_FORTRESS;
  // Far from every fortress no ray can lock on: skip them all.
  if (!fortressSight_) fortressSight_ = &FortressSight::Of(scene());
  FortressSight& sight = *fortressSight_;
  if (!sight.InReach(origin, kFortressSight, fortressMask_, fortressTag)) return;
  for (const engine::Ref<engine::Transform>& fort : node->forts) {
    engine::Transform* f = fort.get();
    if (!f) continue;
    const engine::Vec3 toFort = f->position() - position;
    // Only a ray that enters a fortress's box can end on a fortress; the others lock nothing.
    if (!sight.Crosses(origin, toFort, kFortressSight)) continue;
    // Only whether the ray ends on a fortress matters, not on what else.
    if (physics->RaycastEndsOnTag(origin, toFort, kFortressSight, fortressMask_, fortressTag)) {
      target = f;
      hasTarget = true;
      return;
    }
  }
}

void NPC::CastARay(bool /*debugMode*/) {
  const engine::PhysicsWorld* physics = Physics();
  if (!physics) return;
  const engine::Vec3 origin = RayOrigin();
  // Most of a crowd has nothing within its feelers' reach: one look at the ray index rules out
  // all three rays at once. Most feelers of the rest point past what is near: a second look
  // rules out each ray whose segment enters no body's box, and those would strike nothing.
  if (!physics->RayMayStrikeNear(origin, std::max(kForwardFeeler, kDiagonalFeeler), feelerMask_)) return;
  engine::Vec3 forward, right;
  Axes(forward, right);
  const engine::Vec3 directions[3] = {forward, engine::SafeNormalize(forward + right), engine::SafeNormalize(forward - right)};
  const float lengths[3] = {kForwardFeeler, kDiagonalFeeler, kDiagonalFeeler};
  const uint32_t may = physics->RaysMayStrike(origin, directions, lengths, 3, feelerMask_);
  if (!may) return;
  const auto cast = [&](int i) -> std::optional<engine::RaycastHit> {
    if (!((may >> i) & 1u)) return std::nullopt;
    return physics->Raycast(origin, directions[i], lengths[i], feelerMask_);
  };
  const std::optional<engine::RaycastHit> a = cast(0);
  const std::optional<engine::RaycastHit> b = cast(1);
  const std::optional<engine::RaycastHit> c = cast(2);
  // Every hit is acted on, even after an earlier one has doomed this unit: destruction waits for
  // the end of the frame, so one enemy seen by two feelers is struck twice.
  if (a) DetectHit(*a);
  if (c) DetectHit(*c);
  if (b) DetectHit(*b);
}

int NPC::FortressDamage() const {
  if (mobType != MobType::NormalGiant) return 1;
  return gm && gm->economy ? gm->economy->GetCurrentGiantAttack() : 1;
}

void NPC::DetectHit(const engine::RaycastHit& hit) {
  if (!hit.transform) return;
  engine::SceneObject& struck = hit.transform->gameObject();
  const TAGKeys& keys = Keys();
  if (struck.CompareTag(keys.TAG_FORTRESS)) {
    if (NPCFortress* fortress = struck.GetComponentInParent<NPCFortress>()) fortress->TakeDamage(FortressDamage());
    OnDeath();
  }
  if (struck.CompareTag(keys.TAG_MULTIPLIERS)) {
    if (NPCMultipliers* gate = struck.GetComponentInParent<NPCMultipliers>()) {
      if (gate->isKillerGate) {
        OnDeath();
      } else if (!isMultiplied && myMultiplier.get() != &gate->transform()) {
        StartSequence(gate->MultiplyAllied(this));
      }
    }
  }
  if (struck.CompareTag(keys.TAG_ENEMY)) {
    TakeHit(struck.GetComponentInParent<NPC>());
    // An allied giant pays for every enemy it runs into, at most once per lock.
    if (mobType == MobType::NormalGiant && !isGiantUnderAttack) StartSequence(ReduceAllyGiantHealth(this));
  }
}
