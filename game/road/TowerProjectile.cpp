#include "game/road/TowerProjectile.h"

#include "engine/physics/Collider.h"
#include "game/core/TAGKeys.h"
#include "game/units/NPC.h"

HW_REGISTER_COMPONENT(TowerProjectile);

void TowerProjectile::DeclareFields(engine::Fields<TowerProjectile>& f) {
  f.Add("destroyTime", &TowerProjectile::destroyTime);
  f.Add("isAllied", &TowerProjectile::isAllied);
  f.Add("speed", &TowerProjectile::speed);
  f.Add("target", &TowerProjectile::target);
}

void TowerProjectile::Move() {
  engine::Transform* aim = target.get();
  if (!aim) return;
  engine::Transform& t = transform();
  t.SetPosition(engine::MoveTowards(t.position(), aim->position(), speed * time().deltaTime));
}

void TowerProjectile::Start() { scene().Destroy(gameObject(), destroyTime); }

void TowerProjectile::Update() { Move(); }

void TowerProjectile::OnTriggerStay(engine::Collider& other) {
  // Spent earlier in this step on another unit: one shot, one unit.
  if (gameObject().isDestroyed()) return;
  NPC* unit = other.gameObject().GetComponent<NPC>();
  if (!unit) return;
  const TAGKeys& keys = unit->Keys();
  // The unit is its own attacker: it dies (or, a giant, loses a point) and the player is paid.
  if (other.CompareTag(isAllied ? keys.TAG_ENEMY : keys.TAG_ALLY)) unit->TakeHit(unit);
  scene().Destroy(gameObject());
}
