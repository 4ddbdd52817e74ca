/*
 * Senses allied units with a trigger sphere, aims at one and shoots at intervals. Start prepares
 * the sphere, the trigger callback fills target, and Update reads target to turn the barrel and
 * spawn shots. That field is the link between the two, so nothing is fired until the trigger has
 * reported an ally.
 */
#include "game/road/Tower.h"

#include "engine/physics/SphereCollider.h"
#include "game/core/GameManager.h"
#include "game/road/TowerProjectile.h"

HW_REGISTER_COMPONENT(Tower);

void Tower::DeclareFields(engine::Fields<Tower>& f) {
  f.Add("gm", &Tower::gm);
  f.Add("isFriendlyTower", &Tower::isFriendlyTower);
  f.Add("targetRadius", &Tower::targetRadius);
  f.Add("cannon", &Tower::cannon);
  f.Add("projectileSpawnpoint", &Tower::projectileSpawnpoint);
  f.Add("target", &Tower::target);
  f.Add("projectile", &Tower::projectile);
  f.Add("fireRate", &Tower::fireRate);
}

const TAGKeys& Tower::Keys() const {
  // Static, so the returned reference stays valid after the call when there is no game manager.
  static const TAGKeys defaults;
  return gm ? gm->tagKeys : defaults;
}

bool Tower::InGameplay() const { return gm && gm->gameState() == GameStates::gameplay; }

void Tower::LookAtTarget(engine::Transform* t, engine::Transform* lookTarget) {
  if (!t || !lookTarget) return;
  const engine::Vec3 toTarget = lookTarget->position() - t->position();
  // A zero vector has no direction to build a rotation from.
  if (toTarget == engine::Vec3{0, 0, 0}) return;
  t->SetRotation(engine::LookRotation(toTarget, engine::Vectors::up));
}

void Tower::Start() {
  if (!gm) gm = GameManager::Instance(scene());
  engine::SphereCollider* sphere = GetComponent<engine::SphereCollider>();
  if (!sphere) sphere = &gameObject().AddComponent<engine::SphereCollider>();
  // A solid sphere this size would wall off the road.
  sphere->SetIsTrigger(true);
  // Read once here: changing targetRadius later leaves the sphere as it is.
  sphere->SetRadius(targetRadius);
}

void Tower::SpawnProjectile(engine::Transform* shootAt) {
  // With fireRate 0.5, a shot at 2.0 sets nextFire to 2.5, and the next needs a clock beyond 2.5.
  if (!shootAt || time().time <= nextFire) return;
  nextFire = time().time + fireRate;
  const TowerProjectile* model = projectile.get();
  if (!model) return;
  const engine::Transform& from = projectileSpawnpoint ? *projectileSpawnpoint : transform();
  engine::SceneObject& shot = scene().Instantiate(model->gameObject(), from.position(), from.rotation());
  tp = shot.GetComponent<TowerProjectile>();
  if (tp) tp->target = shootAt;
}

void Tower::OnTriggerStay(engine::Collider& other) {
  if (isFriendlyTower || target) return;
  if (other.CompareTag(Keys().TAG_ALLY)) target = &other.transform();
}

void Tower::Update() {
  if (!InGameplay()) return;
  LookAtTarget(cannon.get(), target.get());
  SpawnProjectile(target.get());
}
