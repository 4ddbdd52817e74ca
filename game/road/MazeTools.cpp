/*
 * Runs one maze obstacle, with toolType choosing the branch in each callback. Start derives end
 * points or starting health from the settings record, and Update then moves the object or
 * refreshes its display, but only during gameplay. The trigger callbacks do not check the game
 * state: they change the counters whenever units enter or leave, and Update shows or applies the
 * result on a later frame.
 */
#include "game/road/MazeTools.h"

#include <cstdlib>
#include <string>

#include "engine/physics/Collider.h"
#include "engine/render/MeshRenderer.h"
#include "game/core/GameManager.h"
#include "game/economy/Economy.h"
#include "game/units/NPC.h"

HW_REGISTER_COMPONENT(MazeTools);

void MazeTools::DeclareFields(engine::Fields<MazeTools>& f) {
  f.Add("toolType", &MazeTools::toolType);
  f.Add("pingPongMover", &MazeTools::pingPongMover);
  f.Add("pingPongRotator", &MazeTools::pingPongRotator);
  f.Add("hitWall", &MazeTools::hitWall);
  f.Add("pushWall", &MazeTools::pushWall);
  f.Add("speed", &MazeTools::speed);
}

namespace {
void ShowOn(const engine::Ref<engine::TextMesh>& text, int value) {
  if (engine::TextMesh* t = text.get()) t->text = std::to_string(value);
}

// Push calls this each frame, so the material is set only when it differs from the one shown.
void ShowSurface(const PushWall& wall, const engine::AssetRef<engine::Material>& surface) {
  engine::SceneObject* pusher = wall.pusherMesh.get();
  if (!pusher) return;
  engine::MeshRenderer* renderer = pusher->GetComponent<engine::MeshRenderer>();
  // One shared material per colour keeps every push wall in the same draw call.
  if (renderer && renderer->sharedMaterial.get() != surface.get()) renderer->SetSharedMaterial(surface);
}
}  // namespace

// Without a game manager the default tags apply, so the trigger callbacks can still tell the sides
// apart.
const TAGKeys& MazeTools::Keys() const {
  static const TAGKeys defaults;
  return gm ? gm->tagKeys : defaults;
}

void MazeTools::Start() {
  gm = GameManager::Instance(scene());
  engine::Transform& t = transform();
  switch (toolType) {
    case MazeToolType::PingPong:
      // Both ends are offsets from the starting position, so they are taken once, before PingPong
      // first moves the wall.
      lPos = rPos = t.localPosition();
      lPos.x += pingPongMover.slideMoverArea.x;
      rPos.x += pingPongMover.slideMoverArea.y;
      break;
    case MazeToolType::HitWall:
      // The drawn value replaces health itself, because OnTriggerExit uses health as the ceiling
      // for points given back. A range of {10, 21} draws 10 to 20.
      if (hitWall.useRange) hitWall.health = random().Range(hitWall.range[0], hitWall.range[1]);
      hitWall.currentHealth = hitWall.health;
      ShowHealth();
      break;
    case MazeToolType::PushWall:
      pushWall.topPosition = pushWall.bottomPosition = t.localPosition();
      pushWall.topPosition.z += pushWall.moveArea.x;
      pushWall.bottomPosition.z += pushWall.moveArea.y;
      ShowSurface(pushWall, pushWall.graySurface);
      break;
    default:
      break;
  }
}

void MazeTools::Update() {
  if (!gm || gm->gameState() != GameStates::gameplay) return;
  switch (toolType) {
    case MazeToolType::PingPong: PingPong(); break;
    case MazeToolType::PivotRotator: PivotRotator(); break;
    case MazeToolType::PingPongRotator:
      PingPongRotator(engine::EulerToQuat(pingPongRotator.rotationFrom), engine::EulerToQuat(pingPongRotator.rotationTo));
      break;
    case MazeToolType::HitWall: ShowHealth(); break;
    case MazeToolType::PushWall: Push(); break;
    default: break;
  }
}

// The clock value folds back and forth between 0 and 1. At speed 2, t = 2.5 gives 0.5, t = 5 gives
// 1 and t = 7.5 gives 0.5 again on the way back. Only x is replaced, so y and z stay as they are.
void MazeTools::PingPong() {
  engine::Transform& t = transform();
  engine::Vec3 p = t.localPosition();
  p.x = engine::Mathf::Lerp(lPos.x, rPos.x, engine::Mathf::PingPong(time().time * speed / 10.0f, 1.0f));
  t.SetLocalPosition(p);
}

void MazeTools::PivotRotator() {
  engine::Transform& t = transform();
  t.RotateAround(t.position(), engine::Vectors::up, speed * time().deltaTime);
}

// Speed is not divided by 10 as it is in PingPong, so speed 2 swings from one end to the other in
// half a second.
void MazeTools::PingPongRotator(const engine::Quat& from, const engine::Quat& to) {
  transform().SetLocalRotation(engine::Slerp(from, to, engine::Mathf::PingPong(time().time * speed, 1.0f)));
}

void MazeTools::ShowHealth() { ShowOn(hitWall.text, hitWall.currentHealth); }

// Turns the crowd counts into one frame of motion. With local z 10, forcePower 0.05, a lead of 3
// and a 0.02 s frame, the step is 10 * 0.05 * 3 * 0.02 = 0.03. Equal crowds give a lead of 0 and
// no motion.
void MazeTools::Push() {
  PushWall& wall = pushWall;
  const int lead = wall.totalAlliedPusher - wall.totalEnemyPusher;
  engine::Transform& t = transform();
  // The push scales with the wall's own local position, not a unit axis: that is how far
  // designers place it from its parent's origin, and it sets the pace with forcePower.
  t.Translate(t.localPosition() * (wall.forcePower * static_cast<float>(lead) * time().deltaTime), true);
  // The number has no sign; the surface colour tells which side leads.
  ShowOn(wall.text, std::abs(lead));
  ShowSurface(wall, lead == 0 ? wall.graySurface : lead > 0 ? wall.blueSurface : wall.redSurface);

  // Read after the move, so an end reached this frame opens the way at once. The start must lie
  // strictly between the ends, with moveArea.x above 0 and moveArea.y below 0: from z = 10, {4,
  // -3} opens at 14 or 7, while {0, 0} opens on the first frame of play.
  const float z = t.localPosition().z;
  if (z - wall.topPosition.z >= 0.0f || z - wall.bottomPosition.z <= 0.0f) {
    // Pushed to either end: the way is open.
    for (const engine::Ref<engine::SceneObject>& linked : wall.objectsToDestroy)
      if (linked) scene().Destroy(linked);
    scene().Destroy(gameObject());
  }
}

void MazeTools::HitBy(NPC& unit) {
  // A wall already broken this step swallows nobody else.
  if (gameObject().isDestroyed()) return;
  // A unit costs one point, except a giant, which costs its current attack when the economy is
  // available.
  int damage = 1;
  if (unit.mobType == MobType::NormalGiant && gm && gm->economy) damage = gm->economy->GetCurrentGiantAttack();
  hitWall.currentHealth -= damage;
  if (!hitWall.isRequireQueueNpc) unit.OnDeath();
  // A giant can take the counter below zero, as 3 points less 5 gives -2, so the test is not for
  // exactly 0.
  if (hitWall.currentHealth <= 0) scene().Destroy(gameObject());
}

void MazeTools::OnTriggerEnter(engine::Collider& other) {
  NPC* unit = other.gameObject().GetComponent<NPC>();
  if (!unit) return;
  const TAGKeys& keys = Keys();
  if (toolType == MazeToolType::HitWall) {
    if (unit->CompareTag(keys.TAG_ALLY)) HitBy(*unit);
  } else if (toolType == MazeToolType::PushWall) {
    if (unit->CompareTag(keys.TAG_ALLY)) ++pushWall.totalAlliedPusher;
    else if (unit->CompareTag(keys.TAG_ENEMY)) ++pushWall.totalEnemyPusher;
  }
}

void MazeTools::OnTriggerExit(engine::Collider& other) {
  NPC* unit = other.gameObject().GetComponent<NPC>();
  if (!unit) return;
  const TAGKeys& keys = Keys();
  if (toolType == MazeToolType::HitWall) {
    // Only queue mode gives points back, one for each allied unit leaving and never above the
    // starting health: 18 of 20 becomes 19, while 20 stays 20.
    if (hitWall.isRequireQueueNpc && unit->CompareTag(keys.TAG_ALLY) && hitWall.currentHealth < hitWall.health)
      ++hitWall.currentHealth;
  } else if (toolType == MazeToolType::PushWall) {
    // Units that were never counted (there before the wall started) may still leave.
    if (unit->CompareTag(keys.TAG_ALLY) && pushWall.totalAlliedPusher > 0) --pushWall.totalAlliedPusher;
    else if (unit->CompareTag(keys.TAG_ENEMY) && pushWall.totalEnemyPusher > 0) --pushWall.totalEnemyPusher;
  }
}
