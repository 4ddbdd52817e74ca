// The game manager's timed sequences that carry the game from stage to stage and level to level.

#include <string>

#include "engine/core/Log.h"
#include "game/ads/AdManager.h"
#include "game/audio/AudioManager.h"
#include "game/camera/BGManager.h"
#include "game/core/GameManager.h"
#include "game/economy/Economy.h"
#include "game/level/RoadNode.h"
#include "game/level/StartNode.h"
#include "game/player/Player.h"
#include "game/road/NPCMultipliers.h"
#include "game/services/GameAnalyticsEventsHandler.h"
#include "game/ui/CoinSpawner.h"
#include "game/ui/UIManager.h"
#include "game/ui/UIParticleManager.h"
#include "game/ui/UIStages.h"
#include "game/units/NPC.h"
#include "game/util/TransformEx.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/ParticleSystem.h"

namespace {
// The slide between nodes uses this at both ends: once behind the cannon at the node it leaves,
// once short of the next node's start point.
constexpr float kSlideStandBack = 0.6f;  ///< the slide starts and ends this far before a standing point
constexpr float kApproachShare = 0.2f;   ///< seconds of the approach per unit of distance to p0
constexpr int kCoinsPerCelebratedUnit = 2;
}  // namespace

// Quadratic ease in and out for u from 0 to 1: u = 0.25 gives 0.125, 0.5 gives 0.5 from either
// formula, and 0.75 gives 1 - 0.25 / 2 = 0.875. The halves meet at the same value and speed, so
// the slide has no jolt midway.
float GameManager::SlideEase(float u) {
  if (u < 0.5f) return 2.0f * u * u;
  const float m = 2.0f - 2.0f * u;
  return 1.0f - m * m / 2.0f;
}

// The four weights add up to 1. At e = 0.5 they are 1/8 for p0, 3/4 for p1 in total and 1/8 for
// p2, so p1 bends the path strongly while the ends stay exact: e = 0 gives p0 and e = 1 gives p2.
engine::Vec3 GameManager::SlideCurve(const engine::Vec3& p0, const engine::Vec3& p1, const engine::Vec3& p2, float e) {
  const float r = 1.0f - e;
  return r * r * r * p0 + 3.0f * e * r * r * p1 + 3.0f * e * e * r * p1 + e * e * e * p2;
}

// Resets the stage and energy, freezes the game and clears the units, then brings in play either
// through Transition, when the cannon arrives, or at once. Because of the one-frame wait, code
// that starts this still sees the previous state for the rest of its frame.
engine::Sequence GameManager::FirstStageTransition(bool transition) {
  engine::Ref<GameManager> self = this;
  co_await engine::NextFrame();
  if (!self) co_return;
  engine::Log::Info("LevelStarted");
  const int n = LevelNumber();
  GameAnalyticsEventsHandler* analytics = GameAnalyticsEventsHandler::Instance(scene());
  analytics->LevelStarted(n);
  if (n <= 1) analytics->StageStarted(n, 1);
  if (economy) playerShared.currentFireRate = economy->GetCurrentFireRate();
  ResetPlayerEnergy();
  ResetCurrentStage();
  GameModeFreeze();
  DestroyAllNPCs();
  if (transition) {
    RoadNode* node = GetCurrentNode(0);
    if (player && node && node->startPosition) {
      // A start point at x = 4, z = 10 with an offset of z = 3 sends the cannon to (4, 0, 7).
      const engine::Vec3 s = node->startPosition->transform().position();
      const engine::Vec3 offset = playerShared.playerStartOffset;
      // The walk always ends on the ground, whatever the height of the standing point.
      const engine::Vec3 to{s.x - offset.x, 0.0f, s.z - offset.z};
      engine::Transform& cannon = player->transform();
      StartSequence(Transition(cannon, nullptr, cannon.position(), to, GameStates::gameplay,
                               playerShared.playerMovementTransitionTime));
    }
  } else {
    SetGameState(GameStates::gameplay);
  }
  if (uiManager && uiManager->uiElemetns.stage) {
    if (!IsBossLevel()) uiManager->uiElemetns.stage->DisplayFirstRound();
    else uiManager->uiElemetns.stage->ShowBossLevel();
  }
}

// Not a sequence itself: it turns the plain reference into an engine::Ref before the first wait,
// so the steps can tell when the moved object has been destroyed instead of holding a dangling
// reference across frames.
engine::Sequence GameManager::Transition(engine::Transform& src, engine::Transform* target, engine::Vec3 from,
                                         engine::Vec3 to, GameStates gs, float transitionDuration) {
  return TransitionSteps(&src, target, from, to, gs, transitionDuration);
}

// Moves src in a straight line, one step per frame, and sets the state gs on arrival. If src is
// destroyed on the way the sequence ends without setting gs.
engine::Sequence GameManager::TransitionSteps(engine::Ref<engine::Transform> src, engine::Ref<engine::Transform> target,
                                              engine::Vec3 from, engine::Vec3 to, GameStates gs,
                                              float transitionDuration) {
  engine::Ref<GameManager> self = this;
  float t = 0.0f;
  const engine::Vec3 start = from;
  // A negative time would never arrive and leave the game frozen; none at all arrives at once.
  const bool instant = !(transitionDuration > 0.0f);
  // Zero passes silently as a request for an instant move, while a negative or NaN time is
  // reported. The test is negated because a comparison with NaN is false.
  if (!(transitionDuration >= 0.0f))
    engine::Log::Error("GameManager: a move of " + std::to_string(transitionDuration) +
                       " s cannot run (playerShared.playerMovementTransitionTime); the cannon arrives at once");
  if (src && target) src->SetRotation(target->rotation());
  if (player) player->StartScrollingUV();
  for (;;) {
    if (!self || !src) co_return;
    // Arrival is noticed on the frame after the last step, so even an instant move takes one frame
    // before the state changes.
    if (t >= 1.0f) {
      if (player) {
        if (player->animator) player->animator->SetBool("isShooting", true);
        player->StopScrollingUV();
      }
      SetGameState(gs);
      co_return;
    }
    // t is the fraction travelled, not seconds: with 2.5 s and a 0.02 s frame it grows by 0.008,
    // so the walk takes about 125 frames.
    t += instant ? 1.0f : time().deltaTime / transitionDuration;
    src->SetPosition(engine::Lerp(start, to, t));
    co_await engine::NextFrame();
  }
}

// Runs from the won stage to the next one: celebration, coin count, victory state, then an
// interstitial or the direct way on. Each wait is followed by a check of self, because the manager
// may be destroyed while the sequence sleeps.
engine::Sequence GameManager::CurrentStageCompleted() {
  engine::Ref<GameManager> self = this;
  engine::Log::Info("1");
  canGoToNextStage = true;
  if (AudioManager* audio = AudioManager::instance.get()) audio->PlaySFX(audio->SFX.win, 1.0f);
  SetGameState(GameStates::celebrate);
  EmotionCall();
  if (uiManager) uiManager->DisplayEnergyBar(false);
  if (RoadNode* node = GetCurrentNode(0)) {
    // The gates' own sequences are stopped before the node starts removing its road items and
    // maze.
    if (node->maze) {
      std::vector<NPCMultipliers*> gates;
      node->maze->gameObject().GetComponentsInChildren(gates);
      for (NPCMultipliers* gate : gates) gate->StopAllSequences();
    }
    StartSequence(node->RemoveRoadItemsAndMaze());
  }
  // Either flag replaces the 2 s pause, the coin count and the closing second with a single
  // second, and also skips the interstitial; units left over then pay nothing.
  const bool debug = startNode && (startNode->isDebugPlayer || startNode->ignoreCelebration);
  if (debug) {
    co_await engine::WaitForSeconds(1.0f);
  } else {
    co_await engine::WaitForSeconds(2.0f);
    if (!self) co_return;
    // The coin count: remaining units turn into coins one by one.
    StartSequence(SpawnCoins());
    // With no units left SpawnCoins can finish without waiting, hence the test first. The
    // condition also passes once the manager is gone, so that this sequence wakes up and ends.
    if (!isCelebrated) co_await engine::WaitUntil([self] { return !self || self->isCelebrated; });
    if (!self) co_return;
    // Cleared for the next stage, whose wait would otherwise pass before its coins were counted.
    isCelebrated = false;
    co_await engine::WaitForSeconds(1.0f);
  }
  if (!self) co_return;
  DestroyAllNPCs();
  SetGameState(GameStates::victory);
  co_await engine::EndOfFrame();
  if (!self) co_return;
  if (player) player->StopAllSequences();
  if (!player || playerShared.nodeDetails.empty()) co_return;
  if (bgManager) bgManager->UpdateElements();
  if (!debug && CheckForInterstitialCondition()) {
    // The flow goes on when the interstitial has closed, or at once when none can be shown.
    auto proceed = [self] {
      if (self) self->CheckCanGoToNextLevelState();
    };
    if (AdManager* ads = AdManager::instance.get()) ads->ShowInterstitial(proceed);
    else proceed();
  } else {
    CheckCanGoToNextLevelState();
  }
  if (levelGarbages && levelGarbages->transform().childCount() > 0 && !IsTutorialDue())
    TransformEx::Clear(levelGarbages->transform());
}

void GameManager::EmotionCall() {
  if (!player || playerShared.nodeDetails.empty()) return;
  for (NPC* unit : scene().FindObjectsOfType<NPC>()) {
    if (unit->CompareTag(tagKeys.TAG_ALLY)) unit->EmotionVictory();
    else unit->EmotionDefeat();
  }
}

// Removes the units one by one and raises isCelebrated at the end, which CurrentStageCompleted
// waits for. The list is taken once, as references, because units may vanish by other means during
// the pauses.
engine::Sequence GameManager::SpawnCoins() {
  engine::Ref<GameManager> self = this;
  std::vector<engine::Ref<NPC>> units;
  scene().ForEachObjectOfType<NPC>([&units](NPC& unit) { units.emplace_back(&unit); });
  const int count = static_cast<int>(units.size());
  // Must come before the division below, which would otherwise divide by zero.
  if (count == 0) {
    isCelebrated = true;
    co_return;
  }
  // Integer division on purpose: 3 s for one unit, 1 s for two or three, a frame for more.
  const float pause = static_cast<float>(3 / count);
  for (int i = 0; i < count; ++i) {
    if (!self) co_return;
    if (NPC* unit = units[static_cast<size_t>(i)].get()) {
      // Only allies at odd positions in the list that have a coin effect pay. Five such allies pay
      // at positions 1 and 3, which makes 4 coins; the others just disappear.
      const bool pays = unit->particles.coinPop && i % 2 == 1 && unit->CompareTag(tagKeys.TAG_ALLY);
      if (pays) {
        unit->gameObject().SetActive(false);
        engine::Transform& at = unit->transform();
        const engine::ParticleSystem& model = *unit->particles.coinPop;
        // The burst is a separate object placed one unit above the soldier, so it outlives the
        // soldier destroyed below and goes away after the effect's own duration.
        engine::SceneObject& burst =
            scene().Instantiate(model.gameObject(), at.position() + engine::Vec3{0, 1, 0}, at.rotation());
        if (engine::ParticleSystem* effect = burst.GetComponent<engine::ParticleSystem>()) effect->Play();
        scene().Destroy(burst, model.duration);
        if (economy) economy->AddMoney(kCoinsPerCelebratedUnit);
      }
      scene().Destroy(unit->gameObject());
    }
    co_await engine::WaitForSeconds(pause);
  }
  if (self) isCelebrated = true;
}

// True from the third completed stage on; without an economy the count is taken as 0 and the
// answer is false.
bool GameManager::CheckForInterstitialCondition() {
  const int stages = economy ? economy->GetStageCompleteCount() : 0;
  return !(stages == 0 || stages == 1 || stages == 2);
}

// Clearing the flag before starting the sequence means a won stage moves on once, even if this is
// called again.
void GameManager::CheckCanGoToNextLevelState() {
  if (!canGoToNextStage) return;
  canGoToNextStage = false;
  StartSequence(CheckCanGoToNextLevel(false));
}

// Chooses between ending the level and sliding to the next stage. With 3 stages, winning stage 1
// or 2 slides on and winning stage 3 ends the level; a boss level ends after any won stage. With
// bypassRules set it slides in every case.
engine::Sequence GameManager::CheckCanGoToNextLevel(bool bypassRules) {
  engine::Ref<GameManager> self = this;
  if (uiManager && uiManager->uiElemetns.coinSpawner) uiManager->uiElemetns.coinSpawner->numberOfCollectedCoins = 0;
  const int n = LevelNumber();
  if (!bypassRules && (playerShared.currentStage >= playerShared.maxStages || IsBossLevel())) {
    GameAnalyticsEventsHandler::Instance(scene())->LevelCompleted(n);
    UIParticleManager::Instance(scene())->PlayConfetti();
    co_await engine::WaitForSeconds(1.0f);
    if (!self) co_return;
    if (uiManager) uiManager->ShowVictory(true);
    if (economy) economy->ResetStageAndSave();
    isLevelVictory = true;
    co_return;
  }
  // The slide belongs to the game manager whoever started this sequence.
  StartSequence(TransitionToNextStage(bypassRules));
}

// Moves stage 1 of 3 to 2 and 2 to 3, and saves the completed count each time; at the last stage
// it changes nothing.
void GameManager::CheckStageCount() {
  if (playerShared.currentStage >= playerShared.maxStages) return;
  isLevelVictory = false;
  if (economy) economy->AddAndSaveStageCompleteCount();
  isWaitingForTap = true;
  onceSpawn = false;
  playerShared.currentStage += 1;
}

// Builds the road ahead, then moves the cannon in two parts, a straight approach to p0 and a
// curved slide to p2, and opens the next stage for its first tap.
engine::Sequence GameManager::TransitionToNextStage(bool bypassRules) {
  engine::Ref<GameManager> self = this;
  UIParticleManager::Instance(scene())->StopConfetti();
  const int n = LevelNumber();
  GameAnalyticsEventsHandler* analytics = GameAnalyticsEventsHandler::Instance(scene());
  analytics->LevelStarted(n);
  if (n <= 1) {
    analytics->StageCompleted(n, playerShared.currentStage - 1);
    analytics->StageStarted(n, playerShared.currentStage);
  }
  if (!bypassRules && !IsBossLevel() && uiManager) uiManager->ShowNextStage();

  RoadNode* node = GetCurrentNode(0);
  RoadNode* next = GetCurrentNode(1);
  if (!player || !node || !next || !node->startPosition || !node->attachmentTransform || !next->startPosition) {
    // Waiting here would hold the game on an empty road for good: back to the menu instead.
    engine::Log::Error("GameManager: no road node to slide onto; back to the menu");
    GameModeMenu();
    co_return;
  }
  // Kept as references, with the positions copied out, before the level builder runs and the waits
  // begin; either transform may be gone later.
  engine::Ref<engine::Transform> cannon = &player->transform();
  engine::Ref<engine::Transform> arrival = &next->startPosition->transform();
  const engine::Vec3 c = cannon->position();
  const engine::Vec3 p0 = node->startPosition->transform().position() - kSlideStandBack * cannon->forward();
  const engine::Vec3 p1 = node->attachmentTransform->position();
  const engine::Vec3 q = arrival->position();
  // Stops short on the side of p1: with q at z = 20 and p1 at z = 10 on the same line, p2 lies at
  // z = 19.4.
  const engine::Vec3 p2 = q + kSlideStandBack * engine::SafeNormalize(p1 - q);

  const bool boss = economy && economy->IsNextStageIsBossLevel();
  engine::Log::Info(boss ? "True" : "False");
  // The builder runs while currentStage still holds the stage just won; CheckStageCount raises it
  // afterwards.
  if (startNode) {
    if (boss) startNode->CreateBossLevel(false);
    else startNode->CreateLevel();
  }
  if (!bypassRules) CheckStageCount();

  // Approach: straight to p0 in 0.2 s per unit of distance.
  float t = 0.0f;
  const float d = kApproachShare * engine::Distance(p0, c);
  while (t <= d) {
    // A cannon already at p0 gives d = 0; the loop then runs once, and the test avoids 0 / 0.
    cannon->SetPosition(engine::Lerp(c, p0, d > 0.0f ? t / d : 1.0f));
    t += time().deltaTime;
    co_await engine::NextFrame();
    if (!self || !cannon) co_return;
  }
  // The last step usually falls a little short of p0, and the curve starts exactly there.
  cannon->SetPosition(p0);
  t = 0.0f;
  engine::Vec3 previous = p0;
  if (player) {
    if (player->animator) player->animator->SetBool("isShooting", false);
    player->StartScrollingUV();
  }

  // Slide: along the curve, eased in and out, facing where it goes.
  const float duration = playerShared.playerNextLevelTransitionTime;
  if (!(duration > 0.0f))
    engine::Log::Error("GameManager: playerShared.playerNextLevelTransitionTime must be positive; the slide is skipped");
  while (duration > 0.0f && t <= duration) {
    const float e = SlideEase(t / duration);
    const engine::Vec3 position = SlideCurve(p0, p1, p2, e);
    cannon->SetPosition(position);
    // The first step of the slide is p0 itself, so there is no direction to face yet.
    if (position != previous) cannon->SetRotation(engine::LookRotation(position - previous, engine::Vectors::up));
    previous = position;
    t += time().deltaTime;
    co_await engine::NextFrame();
    if (!self || !cannon) co_return;
  }

  // Also places the cannon when the slide was skipped, so the stage still opens at the right spot.
  cannon->SetPosition(p2);
  if (arrival) cannon->SetRotation(arrival->rotation());
  if (player) {
    if (player->animator) player->animator->SetBool("isShooting", true);
    player->StopScrollingUV();
  }
  // Raised only on arrival; until then GetCurrentNode(0) still gives the node being left.
  playerShared.currentNodeIndex += 1;
  ReducePlayerEnergyByOne();
  if (!IsTutorialDue() && economy) economy->AddPlayerVictoryCount();
  if (bypassRules) {
    isLevelVictory = true;
    playerShared.currentStage = 1;
    if (uiManager && uiManager->uiElemetns.stage) {
      if (IsBossLevel()) uiManager->uiElemetns.stage->ShowBossLevel();
      else uiManager->uiElemetns.stage->DisplayFirstRound();
    }
  }
  // Set again because CheckStageCount is skipped under bypassRules. The flags come before the
  // state, so play never resumes with the last stage's values.
  isWaitingForTap = true;
  onceSpawn = false;
  SetGameState(GameStates::gameplay);
}
