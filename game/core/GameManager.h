#pragma once
// The centre of the game: owns the progress record, the name record and the economy, builds the
// playing scene, holds the one game state, watches the current node's fortresses every frame,
// starts their attack on the first tap, keeps the energy count, and runs the stage and level flow.

#include <vector>

#include "engine/core/Scene.h"
#include "game/core/CollectedPowerUps.h"
#include "game/core/GameStates.h"
#include "game/core/GenericSingleton.h"
#include "game/core/PlayerShared.h"
#include "game/core/TAGKeys.h"

class AudioManager;
class Economy;
class RoadNode;
class Player;
class UIManager;
class BGManager;
class StartNode;
class SwipeDetector;

class GameManager : public GenericSingleton<GameManager> {
  HW_COMPONENT(GameManager, GenericSingleton<GameManager>)
 public:
  static void DeclareFields(engine::Fields<GameManager>& f);

 private:
  engine::Ref<AudioManager> audioManager;  ///< the audio manager template, copied at start

 public:
  engine::Ref<Economy> economy;                       ///< added to this object at start
  PlayerShared playerShared;
  TAGKeys tagKeys;

 private:
  GameStates currentGameState = GameStates::menu;  ///< written only through SetGameState

 public:
  engine::Ref<engine::Transform> startNodeTransform;  ///< level-builder template
  engine::Ref<engine::Transform> uiTransform;         ///< interface template
  engine::Ref<engine::Transform> bgTransform;         ///< background template
  std::vector<engine::Ref<RoadNode>> tutorials;       ///< the tutorial level's nodes, in order
  std::vector<engine::Ref<RoadNode>> mazes;           ///< ordinary nodes
  std::vector<engine::Ref<RoadNode>> bosses;          ///< boss nodes
  std::vector<engine::Ref<RoadNode>> bonusLevels;
  engine::Ref<Player> player;                         ///< the cannon, which registers at its start
  engine::Ref<UIManager> uiManager;
  engine::Ref<BGManager> bgManager;
  engine::Ref<engine::Transform> npcBlue;             ///< allied soldier template
  engine::Ref<engine::Transform> giantBlue;           ///< allied giant template
  CollectedPowerUps collectedPowerUps;
  bool isLevelVictory = false;
  engine::Ref<StartNode> startNode;
  engine::Ref<SwipeDetector> sDetector;

 private:
  engine::Ref<engine::SceneObject> levelGarbages;  ///< "_LevelGarbeges": remains of fallen fortresses
  bool isCelebrated = false;                       ///< the won stage's coin count is done

 public:
  bool isWaitingForTap = false;  ///< the stage waits for its first tap; the cannon clears it
  bool onceSpawn = false;        ///< the stage's fortresses have been set attacking
  bool destroyForts = false;     ///< debug: zero every fortress of the current node once

 private:
  bool canGoToNextStage = false;  ///< armed by a won stage, consumed once by the continuation

 public:
  // ---- the state property: the one writer, which raises the camera notification ----
  GameStates gameState() const { return currentGameState; }
  void SetGameState(GameStates state);

  void Start() override;
  void Update() override;
  void CheckFields(std::vector<engine::FieldProblem>& problems) const override;

  /// Road nodes the tutorial level is built of, one per stage.
  static constexpr size_t kTutorialNodes = 3;

  void CreateScene();
  /// The node at currentNodeIndex + add, or nullptr outside the road.
  RoadNode* GetCurrentNode(int add);
  int GetPlayerEnergy() const { return playerShared.playerEnergy; }
  int GetPlayerMaxEnergy() const { return playerShared.playerMaxEnergy; }
  void SetPlayerMaxEnergy(int energy) { playerShared.playerMaxEnergy = energy; }
  void AddPlayerAnEnergy();
  /// A full bar becomes one step short of full; anything lower stays.
  void ReducePlayerEnergyByOne();
  void ResetPlayerEnergy() { playerShared.playerEnergy = 0; }
  void ResetCurrentStage() { playerShared.currentStage = 1; }
  void CheckFortsHealth();
  void ActivateAttack();
  void DestroyFortsHealth();
  void ChangeBG();
  virtual void DestroyAllNPCs();
  void GameModeFreeze() { SetGameState(GameStates::freeze); }
  /// Starts the level-start sequence; false when there is no cannon or road to start on.
  bool GameModePlay(bool transition);
  void GameModeMenu();
  /// The level is lost; ignored once the stage has an outcome (won or lost) or outside play.
  void GameModeGameOver();
  /// A stage is being played: its outcome, won or lost, is still open.
  bool IsStageInPlay() const;

  // ---- stage and level flow ----
  engine::Sequence FirstStageTransition(bool transition);
  engine::Sequence Transition(engine::Transform& src, engine::Transform* target, engine::Vec3 from, engine::Vec3 to,
                              GameStates gs, float transitionDuration);
  engine::Sequence CurrentStageCompleted();
  void EmotionCall();
  engine::Sequence SpawnCoins();
  bool CheckForInterstitialCondition();
  void CheckCanGoToNextLevelState();
  engine::Sequence CheckCanGoToNextLevel(bool bypassRules);
  void CheckStageCount();
  engine::Sequence TransitionToNextStage(bool bypassRules);

  /// The eased parameter of the slide between nodes at fraction u of its duration.
  static float SlideEase(float u);
  /// The slide's curve: a cubic Bezier whose two inner control points are both p1.
  static engine::Vec3 SlideCurve(const engine::Vec3& p0, const engine::Vec3& p1, const engine::Vec3& p2, float e);

  /// The level number: levels completed so far (0 in the tutorial).
  int LevelNumber();
  bool IsBossLevel();
  bool IsTutorialDue();

 private:
  void StopFortressSequences(RoadNode& node);
  engine::Sequence TransitionSteps(engine::Ref<engine::Transform> src, engine::Ref<engine::Transform> target,
                                   engine::Vec3 from, engine::Vec3 to, GameStates gs, float transitionDuration);
};
