#include "game/player/Player.h"

#include "engine/physics/Rigidbody.h"
#include "engine/platform/Input.h"
#include "engine/ui/UiInput.h"
#include "game/audio/AudioManager.h"
#include "game/audio/Vibration.h"
#include "game/camera/BGManager.h"
#include "game/core/GameManager.h"
#include "game/economy/Economy.h"
#include "game/level/RoadNode.h"
#include "game/level/StartNode.h"
#include "game/player/CannonControls.h"
#include "game/player/UVScroller.h"
#include "game/ui/PauseMenu.h"
#include "game/ui/UIManager.h"
#include "game/ui/UIWorldObjectFollower.h"
#include "game/units/NPC.h"

HW_REGISTER_COMPONENT(Player);

void Player::DeclareFields(engine::Fields<Player>& f) {
  f.Add("maxDistanceFromCenter", &Player::maxDistanceFromCenter);
  f.Add("trails", &Player::trails);
  f.Add("npcSpawnLocation", &Player::npcSpawnLocation);
  f.Add("animator", &Player::animator);
  f.Add("shootForce", &Player::shootForce);
  f.Add("uvScroller", &Player::uvScroller);
  f.Add("bgOffset", &Player::bgOffset);
  f.Add("steerSpeed", &Player::steerSpeed);
}

namespace {
constexpr float kSteeringRange = 1.5f;  // mouseX runs from -this to +this
constexpr float kScreenToSteering = 6.0f;  // the screen's width spans -3 to +3 of touch value
constexpr float kWantedPerSteering = 1.25f;
constexpr float kGlidePerFrame = 0.25f;  // of the remaining way, per frame: faster at higher frame rates
constexpr float kCentreBehindStart = 0.6f;
constexpr int64_t kGiantVibrationMs = 200;
}  // namespace

void Player::Start() {
  gm = GameManager::Instance(scene());
  gm->player = this;
  if (gm->uiManager && gm->uiManager->uiElemetns.energyBarParent)
    gm->uiManager->uiElemetns.energyBarParent->objectToFollow = &transform();
  if (gm->bgManager) {
    gm->bgManager->target = &transform();
    gm->bgManager->backgroundOffset = bgOffset;
    gm->bgManager->GenerateGrid();
    gm->bgManager->UpdateElements();
  }
  if (gm->economy) gm->playerShared.currentFireRate = gm->economy->GetCurrentFireRate();
  parentGo = &scene().CreateObject(gm->tagKeys.TAG_ALLIEDHUB);
}

void Player::Update() {
  if (!gm) return;
  TrailsSettings();
  if (PauseMenu::IsPaused(gm.get())) return;  // the cannon neither steers nor fires under the pause overlay
  if (gm->gameState() == GameStates::gameplay) {
    Movement();
    if (RoadNode* node = gm->GetCurrentNode(0); node && node->slideToMoveAnimator)
      node->slideToMoveAnimator->SetBool("blink", !hasGap);  // the hint blinks while no finger is down
    Spawner();
  } else {
    // The cannon stands still outside gameplay and glides back to the centre when it returns.
    hasGap = false;
    _gap = 0.0f;
    mouseX = 0.0f;
  }
}

void Player::TrailsSettings() {
  if (trails.empty() || !trails.front()) return;
  const bool wanted = gm && gm->gameState() == GameStates::gameplay;
  if (wanted == trails.front()->emitting) return;
  for (const engine::Ref<engine::TrailRenderer>& trail : trails)
    if (trail) trail->emitting = wanted;
}

void Player::Movement() {
  ReadFinger();
  Steer(CannonControls::Read(engine::Input::Of(scene())).steer, time().deltaTime);
  GlideToFinger();
}

void Player::Steer(float axis, float dt) {
  if (hasGap || axis == 0.0f) return;
  mouseX = engine::Mathf::Clamp(mouseX + axis * steerSpeed * dt, -kSteeringRange, kSteeringRange);
}

void Player::ReadFinger() {
  const engine::Input& input = engine::Input::Of(scene());
  if (input.touchCount() == 0) return;
  // A press on an interface button is the button's: it neither steers nor fires.
  if (engine::UiInput::PrimaryPressBeganOnUi(scene())) return;
  const engine::Touch& touch = input.GetTouch(0);
  const float v = (touch.position.x / static_cast<float>(input.screenWidth()) - 0.5f) * kScreenToSteering;
  if (touch.phase == engine::TouchPhase::Ended || touch.phase == engine::TouchPhase::Canceled) {
    // Lifted, or cancelled (focus lost, the system took the touch): the drag is over and the
    // cannon keeps its steering. Only a lifted finger counts as letting go (see Spawner).
    hasGap = false;
  } else if (!hasGap || touch.phase == engine::TouchPhase::Began) {
    // Putting the finger down anchors the drag; the cannon does not jump to it. A new press
    // always starts a new drag from the steering the cannon has, whatever came before it.
    _gap = v - mouseX;
    hasGap = true;
  } else {
    mouseX = engine::Mathf::Clamp(v - _gap, -kSteeringRange, kSteeringRange);
  }
}

void Player::GlideToFinger() {
  RoadNode* node = gm->GetCurrentNode(0);
  if (!node || !node->startPosition) return;
  engine::Transform& t = transform();
  const engine::Vec3 forward = t.forward();
  const engine::Vec3 right = t.right();
  const engine::Vec3 centre = node->startPosition->transform().position() - kCentreBehindStart * forward;
  engine::Vec3 p = t.position();
  const float side = p.x > centre.x ? 1.0f : (p.x < centre.x ? -1.0f : 0.0f);
  const float offset = side * engine::Distance(p, centre);
  const float wanted = kWantedPerSteering * mouseX;
  p += right * (kGlidePerFrame * (wanted - offset));
  if (engine::Distance(p, centre) >= maxDistanceFromCenter + 0.01f)
    p = p.x > centre.x ? centre + right * maxDistanceFromCenter : centre - right * maxDistanceFromCenter;
  t.SetPosition(p);
}

void Player::Spawner() {
  const engine::Input& input = engine::Input::Of(scene());
  const bool onUi = engine::UiInput::PrimaryPressBeganOnUi(scene());
  const CannonControls controls = CannonControls::Read(input);
  const bool fingerHeld = input.GetMouseButton(0) && !onUi;
  const bool held = fingerHeld || controls.fireHeld;
  // Fire buttons are a second finger on the same trigger: the giant goes when the last one lifts.
  const bool released = (input.GetMouseButtonUp(0) && !onUi && !controls.fireHeld) ||
                        (controls.fireReleased && !fingerHeld);
  // The first touch of a stage ends the game manager's wait, which starts the fortresses' attack.
  if (gm->isWaitingForTap && held) gm->isWaitingForTap = false;
  if (gm->isWaitingForTap || gm->gameState() != GameStates::gameplay) return;
  const float clock = time().time;
  if (held && clock > nextFire) {
    nextFire = clock + gm->playerShared.currentFireRate;
    const bool instantGiant = gm->startNode && gm->startNode->isInstantGiant;
    NpcSpawn(instantGiant ? MobType::NormalGiant : MobType::NormalGuy);
  }
  // Lifting the finger with a full bar fires a giant, on top of any shot of this frame.
  if (released && gm->GetPlayerEnergy() >= gm->GetPlayerMaxEnergy()) {
    gm->ResetPlayerEnergy();
    NpcSpawn(MobType::NormalGiant);
    Vibration::Vibrate(kGiantVibrationMs);
  }
}

void Player::NpcSpawn(MobType mobType) {
  const int clip = random().Range(0, 2);
  if (AudioManager* audio = AudioManager::instance.get())
    if (static_cast<size_t>(clip) < audio->SFX.shoot.size()) audio->PlaySFX(audio->SFX.shoot[static_cast<size_t>(clip)], 1.0f);

  const bool giant = mobType == MobType::NormalGiant;
  if (!giant && mobType != MobType::NormalGuy) return;
  const engine::Ref<engine::Transform>& model = giant ? gm->giantBlue : gm->npcBlue;
  if (!model) return;
  const engine::Transform& muzzle = npcSpawnLocation ? *npcSpawnLocation : transform();
  engine::SceneObject& copy = scene().Instantiate(model->gameObject(), muzzle.position(), muzzle.rotation());
  NPC* unit = copy.GetComponent<NPC>();
  if (giant) {
    // Its health is still the template's here: the template's stored health sets the size.
    if (unit) unit->GiantScaleByHealth();
    copy.SetName("Normal-Giant");
  } else {
    gm->AddPlayerAnEnergy();
    copy.SetName("Normal-Guy");
  }
  if (unit) {
    unit->myMultiplier = nullptr;
    unit->hasEnemy = false;
    unit->isMultiplied = false;
    unit->currentState = NPCState::walk;
    if (unit->mobType == MobType::NormalGiant) unit->isGiantUnderAttack = false;
    unit->rb = copy.GetComponent<engine::Rigidbody>();
    if (unit->rb) {
      unit->rb->SetConstraints(engine::RigidbodyConstraints::None);
      unit->rb->SetConstraints(engine::RigidbodyConstraints::FreezeRotation);
    }
  }
  copy.SetActive(true);
  if (unit) {
    unit->animator = unit->animatorTransform ? unit->animatorTransform->GetComponent<engine::Animator>() : nullptr;
    unit->currentState = NPCState::walk;
    unit->target = nullptr;
    unit->gm = gm;
    if (unit->rb) unit->rb->AddForce(transform().forward() * shootForce, engine::ForceMode::Impulse);
  }
  if (parentGo) copy.transform().SetParent(&parentGo->transform());
}

void Player::StartScrollingUV() {
  if (uvScroller) uvScroller->SetScrollingSpeed(-5.0f, 0);
}

void Player::StopScrollingUV() {
  if (uvScroller) uvScroller->SetScrollingSpeed(0.0f, 0);
}
