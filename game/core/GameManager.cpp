/*
 * Runs the game from menu to stage to defeat and back. Start adds the economy and calls
 * CreateScene, which places the road builder, the UI and the background and ends in the menu
 * state. Update then watches the current node: it starts the attack once the tap wait is over,
 * removes fallen fortresses one per frame, and starts the stage-completed sequence when none are
 * left. GameModeMenu tears the road down and calls CreateScene again. State changes go through
 * SetGameState, which also informs the camera.
 */
#include "game/core/GameManager.h"

#include "engine/core/Log.h"
#include "engine/platform/Telemetry.h"
#include "game/ads/AdManager.h"
#include "game/audio/AudioManager.h"
#include "game/audio/Vibration.h"
#include "game/camera/BGManager.h"
#include "game/camera/CameraHandler.h"
#include "game/core/SwipeDetector.h"
#include "game/economy/Economy.h"
#include "game/fortress/NPCFortress.h"
#include "game/level/RoadNode.h"
#include "game/level/StartNode.h"
#include "game/player/Player.h"
#include "game/services/GameAnalyticsEventsHandler.h"
#include "game/ui/CoinSpawner.h"
#include "game/ui/UIManager.h"
#include "game/units/NPC.h"
#include "game/util/TransformEx.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/ParticleSystem.h"

HW_REGISTER_COMPONENT(GameManager);

void GameManager::DeclareFields(engine::Fields<GameManager>& f) {
  f.Add("audioManager", &GameManager::audioManager);
  f.Add("playerShared", &GameManager::playerShared);
  f.Add("tagKeys", &GameManager::tagKeys);
  f.Add("startNodeTransform", &GameManager::startNodeTransform);
  f.Add("uiTransform", &GameManager::uiTransform);
  f.Add("bgTransform", &GameManager::bgTransform);
  f.Add("tutorials", &GameManager::tutorials);
  f.Add("mazes", &GameManager::mazes);
  f.Add("bosses", &GameManager::bosses);
  f.Add("bonusLevels", &GameManager::bonusLevels);
  f.Add("npcBlue", &GameManager::npcBlue);
  f.Add("giantBlue", &GameManager::giantBlue);
  f.Add("collectedPowerUps", &GameManager::collectedPowerUps);
  f.Add("sDetector", &GameManager::sDetector);
  f.Add("destroyForts", &GameManager::destroyForts);
}

// Problems are appended to the list and nothing is corrected, so a single pass can report all
// three.
void GameManager::CheckFields(std::vector<engine::FieldProblem>& problems) const {
  // Each of these would stall the game: a walk that never ends, a slide with no time, a tutorial
  // that runs out of road before its last stage.
  const float walk = playerShared.playerMovementTransitionTime;
  // Written as a negated comparison so that NaN is reported too, since it fails every ordered
  // comparison. Zero passes here.
  if (!(walk >= 0.0f))
    problems.push_back({"playerShared.playerMovementTransitionTime",
                        "the walk to the first node lasts 0 seconds or more, got " + engine::Json(walk).dump()});
  const float slide = playerShared.playerNextLevelTransitionTime;
  // Also catches NaN, but unlike the walk above a slide of 0 seconds is refused.
  if (!(slide > 0.0f))
    problems.push_back({"playerShared.playerNextLevelTransitionTime",
                        "the slide between nodes needs a positive number of seconds, got " + engine::Json(slide).dump()});
  if (tutorials.size() < kTutorialNodes)
    problems.push_back({"tutorials", "the tutorial level needs " + std::to_string(kTutorialNodes) + " road nodes, got " +
                                         std::to_string(tutorials.size())});
}

namespace {
// A copy of a template placed at the world origin with the template's own rotation.
engine::SceneObject& PlaceAtOrigin(engine::Scene& scene, const engine::Transform& templateRoot) {
  return scene.Instantiate(templateRoot.gameObject(), engine::Vec3{0, 0, 0}, templateRoot.localRotation());
}

// The object's own component wins over one on a child. The result is null when neither has it, so
// callers must test it.
template <class T>
T* FindOn(engine::SceneObject& object) {
  if (T* own = object.GetComponent<T>()) return own;
  return object.GetComponentInChildren<T>(true);
}
}  // namespace

// The new state is stored before it is announced, so a listener that asks for the current state
// already sees it. Nothing compares it with the old one: setting the same state again announces it
// again.
void GameManager::SetGameState(GameStates state) {
  currentGameState = state;
  if (CameraHandler::StateChanged.HasListeners()) CameraHandler::StateChanged.Emit(state);
  engine::Telemetry::Emit("state", {{"state", engine::EnumName(state)}});
}

void GameManager::Start() {
  Vibration::Init(scene());
  // Has to exist before CreateScene, which reads the saved balance from it and hands it to the
  // coin spawner.
  economy = &gameObject().AddComponent<Economy>();
  economy->gm = this;
  if (audioManager) scene().Instantiate(audioManager->gameObject());
  CreateScene();
  levelGarbages = &scene().CreateObject("_LevelGarbeges");
  playerShared.currentStage = 1;
  isWaitingForTap = true;
}

// Runs at start and again on each return to the menu. The road builder and the background are
// placed anew every time, while an existing UI and swipe detector are kept and only wired up
// again.
void GameManager::CreateScene() {
  if (startNodeTransform) startNode = FindOn<StartNode>(PlaceAtOrigin(scene(), *startNodeTransform));
  else engine::Log::Error("GameManager: startNodeTransform is not set; no road is built");
  if (economy) playerShared.currencyBalance = economy->LoadCurrencyBalance();
  if (!uiManager && uiTransform) uiManager = FindOn<UIManager>(PlaceAtOrigin(scene(), *uiTransform));
  if (uiManager) {
    uiManager->gm = this;
    uiManager->tempGameState = GameStates::freeze;  // so the coming menu counts as a change
    uiManager->SetMaxEnergyCount(playerShared.playerMaxEnergy);
    if (Utils::UI::CoinSpawner* coins = uiManager->uiElemetns.coinSpawner.get()) {
      // The callback holds a reference rather than a raw pointer, so coins arriving after the
      // economy is gone are ignored.
      engine::Ref<Economy> wallet = economy;
      coins->SetAddCoinAction([wallet](int amount) {
        if (wallet) wallet->AddMoney(amount);
      });
    }
  }
  ChangeBG();
  if (!sDetector) sDetector = &gameObject().AddComponent<SwipeDetector>();
  sDetector->gm = this;
  // Comes after the UI and the swipe detector are wired, so whatever reacts to the menu state
  // finds them ready.
  SetGameState(GameStates::menu);
  playerShared.playerEnergy = 0;
}

void GameManager::ChangeBG() {
  if (!bgTransform) return;
  // The map is chosen on the template, so the copy below carries it.
  if (BGManager* model = bgTransform->GetComponent<BGManager>())
    model->mapIndex = random().Range(0, static_cast<int>(model->maps.size()));
  if (bgManager) scene().Destroy(bgManager->gameObject());
  bgManager = FindOn<BGManager>(PlaceAtOrigin(scene(), *bgTransform));
  if (bgManager) bgManager->gm = this;
}

// The node `add` places from the current one. With three nodes and index 2, add 0 gives the last
// node and add 1 gives nullptr. An entry inside the range can be empty as well, so callers test
// the result in every case.
RoadNode* GameManager::GetCurrentNode(int add) {
  const int index = playerShared.currentNodeIndex + add;
  if (index < 0 || index >= static_cast<int>(playerShared.nodeDetails.size())) return nullptr;
  return playerShared.nodeDetails[static_cast<size_t>(index)].get();
}

// Adds one without passing the maximum: with a maximum of 5, 4 becomes 5 and 5 stays 5. A result
// below zero is raised to 0.
void GameManager::AddPlayerAnEnergy() {
  PlayerShared& s = playerShared;
  s.playerEnergy = s.playerEnergy < s.playerMaxEnergy ? s.playerEnergy + 1 : s.playerMaxEnergy;
  if (s.playerEnergy < 0) s.playerEnergy = 0;
}

void GameManager::ReducePlayerEnergyByOne() {
  PlayerShared& s = playerShared;
  if (s.playerEnergy >= s.playerMaxEnergy) s.playerEnergy = s.playerMaxEnergy - 1;
}

void GameManager::Update() {
  CheckFortsHealth();
  // onceSpawn limits this to one launch per wait. GameModeMenu and GameModeGameOver set
  // isWaitingForTap and clear onceSpawn, which arms it for the next attempt.
  if (!isWaitingForTap && !onceSpawn) {
    ActivateAttack();
    onceSpawn = true;
  }
  // The flag is cleared first, so one request acts once. It is handled after CheckFortsHealth, so
  // the emptied fortresses start to fall in the next frame.
  if (destroyForts) {
    destroyForts = false;
    DestroyFortsHealth();
  }
}

void GameManager::CheckFortsHealth() {
  if (gameState() != GameStates::gameplay) return;
  RoadNode* node = GetCurrentNode(0);
  if (!node) return;
  std::vector<engine::Ref<engine::Transform>>& forts = node->forts;
  if (forts.empty()) {
    // Only in the frame after the last removal, and only once: the sequence leaves gameplay at once.
    if (node->ring && startNode && startNode->newLevelRing)
      if (engine::MeshRenderer* ring = node->ring->GetComponent<engine::MeshRenderer>())
        ring->SetSharedMaterial(startNode->newLevelRing);
    StartSequence(CurrentStageCompleted());
    return;
  }
  // The loop ends right after an erase, so no index is used on the shifted list.
  for (size_t i = 0; i < forts.size(); ++i) {
    engine::Transform* entry = forts[i].get();
    if (!entry) continue;
    NPCFortress* fortress = entry->GetComponent<NPCFortress>();
    if (!fortress || fortress->GetHealth() > 0) continue;
    // At most one fortress falls per frame.
    fortress->StopAllSequences();
    // Only the list's reference goes here; the object lives until the Destroy below. Being off the
    // list, the fortress cannot be handled or counted a second time.
    forts.erase(forts.begin() + static_cast<std::ptrdiff_t>(i));
    // Moved before the fortress is destroyed, so what hangs under it does not depend on the
    // fortress object any more.
    if (fortress->parentGo && levelGarbages) fortress->parentGo->transform().SetParent(&levelGarbages->transform());
    if (engine::ParticleSystem* explosion = fortress->explodeParticle.get(); explosion && levelGarbages) {
      // The blast outlives the fortress: it plays from the garbage container.
      explosion->transform().SetParent(&levelGarbages->transform());
      explosion->Play();
      scene().Destroy(fortress->gameObject(), 0.1f);
    } else {
      scene().Destroy(fortress->gameObject());
    }
    if (economy) economy->AddPlayerFortDestroyCount();
    break;
  }
}

// Lets the current node's fortresses spawn. Walls get canSpawn as well but no spawn schedule, and
// outside gameplay no schedule is started at all. Without a current node the energy bar is not
// shown either.
void GameManager::ActivateAttack() {
  RoadNode* node = GetCurrentNode(0);
  if (!node) return;
  for (const auto& entry : node->forts) {
    if (!entry) continue;
    NPCFortress* fortress = entry->GetComponent<NPCFortress>();
    if (!fortress) continue;
    fortress->canSpawn = true;
    // Run here, not on the fortress: stopping the fortress's own sequences leaves the schedule,
    // which ends by itself when the stage leaves gameplay or its fortress is gone.
    if (gameState() == GameStates::gameplay && !fortress->isWall) StartSequence(fortress->SpawnEnemies());
  }
  if (uiManager) uiManager->DisplayEnergyBar(true);
}

// Only sets health to zero; CheckFortsHealth does the removal. Three fortresses emptied in one
// frame fall over the next three, and the frame after that finds the list empty and completes the
// stage.
void GameManager::DestroyFortsHealth() {
  if (gameState() != GameStates::gameplay) return;
  RoadNode* node = GetCurrentNode(0);
  if (!node || node->forts.empty()) return;
  for (const auto& entry : node->forts)
    if (entry)
      if (NPCFortress* fortress = entry->GetComponent<NPCFortress>()) fortress->SetHealth(0);
}

// Stops what runs on the fortresses themselves. The spawn schedules run on this object and end
// when the state leaves gameplay.
void GameManager::StopFortressSequences(RoadNode& node) {
  for (const auto& entry : node.forts)
    if (entry)
      if (NPCFortress* fortress = entry->GetComponent<NPCFortress>()) fortress->StopAllSequences();
}

// Clears the units but leaves the fortresses and the cannon standing. It does nothing without a
// cannon or nodes, so it must run before either is removed.
void GameManager::DestroyAllNPCs() {
  if (!player || playerShared.nodeDetails.empty()) return;
  engine::Log::Info("Destroy");
  if (RoadNode* node = GetCurrentNode(0)) {
    for (const auto& entry : node->forts) {
      if (!entry) continue;
      NPCFortress* fortress = entry->GetComponent<NPCFortress>();
      if (!fortress) continue;
      fortress->StopAllSequences();
      if (fortress->parentGo) TransformEx::Clear(fortress->parentGo->transform());
    }
  }
  scene().ForEachObjectOfType<NPC>([this](NPC& unit) { scene().Destroy(unit.gameObject()); });
  player->StopAllSequences();
  if (player->parentGo) TransformEx::Clear(player->parentGo->transform());
}

// The result tells whether the sequence was started, not whether it has finished; false means
// there is no cannon or no road to play on.
bool GameManager::GameModePlay(bool transition) {
  if (!player || playerShared.nodeDetails.empty()) return false;
  StartSequence(FirstStageTransition(transition));
  return true;
}

void GameManager::GameModeMenu() {
  // Leaving gameplay first stops CheckFortsHealth from taking the emptied fortress lists below for
  // a completed stage.
  SetGameState(GameStates::freeze);
  DestroyAllNPCs();
  ChangeBG();
  playerShared.currentStage = 1;
  // Covers every node of the road, not just the current one, because fortresses of nodes not yet
  // reached have to go too.
  for (auto& nodeRef : playerShared.nodeDetails) {
    RoadNode* node = nodeRef.get();
    if (!node) continue;
    for (const auto& entry : node->forts) {
      if (!entry) continue;
      if (NPCFortress* fortress = entry->GetComponent<NPCFortress>()) fortress->StopAllSequences();
      scene().Destroy(entry->gameObject());
    }
    node->forts.clear();
  }
  if (StartNode* builder = scene().FindObjectOfType<StartNode>()) scene().Destroy(builder->gameObject());
  if (Player* cannon = scene().FindObjectOfType<Player>()) scene().Destroy(cannon->gameObject());
  std::vector<engine::SceneObject*> hubs;
  scene().FindAllByName(tagKeys.TAG_ALLIEDHUB, hubs, true);
  scene().FindAllByName(tagKeys.TAG_ENEMYHUB, hubs, true);
  for (engine::SceneObject* hub : hubs) scene().Destroy(*hub);
  for (auto& nodeRef : playerShared.nodeDetails)
    if (nodeRef) scene().Destroy(nodeRef->gameObject());
  // With the list empty and the index at 0, GetCurrentNode returns nullptr until nodes are added
  // again.
  playerShared.nodeDetails.clear();
  playerShared.currentNodeIndex = 0;
  CreateScene();
  isWaitingForTap = true;
  onceSpawn = false;
}

// A paused stage still counts, so a defeat can be recorded during a pause.
bool GameManager::IsStageInPlay() const {
  return currentGameState == GameStates::gameplay || currentGameState == GameStates::pause;
}

void GameManager::GameModeGameOver() {
  // One outcome per stage: a stage already won (or lost) keeps its outcome.
  if (!IsStageInPlay()) return;
  Vibration::Vibrate(400);
  // Set early because it makes IsStageInPlay false: a second call returns at the top and cannot
  // report the same defeat twice.
  SetGameState(GameStates::defeat);
  const int level = LevelNumber();
  GameAnalyticsEventsHandler* analytics = GameAnalyticsEventsHandler::Instance(scene());
  analytics->LevelFailed(level);
  playerShared.currentStage = 1;
  engine::Log::Info("Level Failed");
  if (level <= 1) analytics->StageFailed(level, playerShared.currentStage);
  if (playerShared.nodeDetails.empty()) return;
  if (RoadNode* node = GetCurrentNode(0)) StopFortressSequences(*node);
  if (AudioManager* audio = AudioManager::instance.get()) audio->PlaySFX(audio->SFX.gameover, 1.0f);
  isWaitingForTap = true;
  onceSpawn = false;
  if (AdManager* ads = AdManager::instance.get()) ads->ShowInterstitial();
}

// Reads as 0 without an economy; the two queries below then answer false.
int GameManager::LevelNumber() { return economy ? economy->GetLevelCompleteCount() : 0; }
bool GameManager::IsBossLevel() { return economy && economy->IsBossLevel(); }
bool GameManager::IsTutorialDue() { return economy && economy->NeedsToCheckIsTutorial(true); }
