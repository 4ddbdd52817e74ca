#pragma once
// A whole game in a headless scene, for tests that read like scripts:
//
//   GameFixture g;               // the game's content, built as templates in code
//   g.content.gameManager->destroyForts = ...;   // adjust templates before booting
//   g.Boot();                    // Executor -> game manager -> scene built -> menu
//   g.SwipeInMenu();             // the cannon walks to the first node
//   g.RunUntil([&] { return g.gm().gameState() == GameStates::gameplay; }, 5);
//
// Time is a fixed frame step, randomness a fixed seed, the preferences an in-memory store and
// the analytics a recorder, so every run is the same.

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/core/Scene.h"
#include "engine/platform/Analytics.h"
#include "engine/platform/Prefs.h"
#include "engine/render/Material.h"
#include "game/ads/AdManager.h"
#include "game/core/GameStates.h"
#include "game/level/LevelType.h"

class GameManager;
class Economy;
class RoadNode;
class StartNode;
class Player;
class UIManager;
class NPC;
class NPCFortress;
class Executor;

/// Records every analytics event as "start:Level1 Stage1", "design:PassedLevel1", ...
struct RecordingAnalytics : engine::Analytics {
  std::vector<std::string> events;
  int initialized = 0;
  void Initialize() override { ++initialized; }
  void ProgressionEvent(engine::ProgressionStatus status, const std::string& progression) override;
  void DesignEvent(const std::string& eventName) override { events.push_back("design:" + eventName); }
  void NamedEvent(const std::string& eventName) override { events.push_back("named:" + eventName); }
  int Count(const std::string& event) const;
};

/// An ad network with scripted answers: rewarded ads succeed or fail as told, and an interstitial
/// runs its completion `completionsPerInterstitial` times (a stray second call included).
class ScriptedAdManager : public AdManager {
  HW_COMPONENT(ScriptedAdManager, AdManager)
 public:
  bool rewardedSucceeds = true;
  int completionsPerInterstitial = 1;
  int rewardedRequests = 0;
  int interstitialRequests = 0;
  void ShowInterstitial(InterstitialCompletion OnComplete) override;
  void ShowRewarded(RewardedResult callback) override;
};

/// Objects outside the scene that act as templates. Owns them; children go before parents.
class Prototypes {
 public:
  ~Prototypes();
  engine::SceneObject& Root(const std::string& name);
  engine::SceneObject& Child(engine::SceneObject& parent, const std::string& name, engine::Vec3 localPosition = {0, 0, 0});

 private:
  std::vector<std::unique_ptr<engine::SceneObject>> owned_;
};

/// The game's content as templates built in code: three tutorial nodes, ordinary nodes, boss
/// nodes with pre-placed fortresses, the cannon, the level builder, the interface, the background,
/// the game manager and the boot object.
struct GameContent {
  explicit GameContent(int mazeCount = 3, int bossCount = 2);

  /// A road node 20 units long: standing point, a maze with one gate, attachment point and ring;
  /// `preplacedForts` fortresses at its far end.
  RoadNode& MakeNode(const std::string& name, LevelType type, int preplacedForts, bool randomForts);
  /// Gives the interface a pool of flying coins, so coins fly and land instead of being credited
  /// at once (the spawner's fallback when it has no images).
  void AddCoinPool(int poolSize = 20);

  Prototypes protos;
  engine::SceneObject* fortress = nullptr;      ///< the random fortress template
  std::vector<RoadNode*> tutorials, mazes, bosses;
  Player* cannon = nullptr;
  StartNode* levelBuilder = nullptr;
  UIManager* ui = nullptr;
  engine::SceneObject* background = nullptr;
  GameManager* gameManager = nullptr;
  Executor* executor = nullptr;
  engine::SceneObject* unit = nullptr;          ///< an allied soldier with a coin burst
  engine::SceneObject* giant = nullptr;         ///< an allied giant whose stored health is 5
  engine::SceneObject* coinBurst = nullptr;
  engine::SceneObject* coinImage = nullptr;     ///< the pooled flying coin, after AddCoinPool
  std::shared_ptr<engine::Material> ringMaterial, clearedRingMaterial, cloudMaterial;
};

/// Sets a designer field by name, as a template would; fails the test on a bad name or value.
void SetField(engine::Component& component, const std::string& field, const engine::Json& value);

class GameFixture {
 public:
  explicit GameFixture(int mazeCount = 3, int bossCount = 2, float frameTime = 0.02f, uint64_t seed = 7);
  ~GameFixture();

  /// Places the boot object and runs until the game manager has built the scene (state menu).
  void Boot();
  /// The same with the game's real templates from data/ instead of the ones built in code.
  void BootFromData();
  void Frames(int n);
  /// Whole frames until `seconds` of game time have passed.
  void Simulate(float seconds);
  /// Runs frames until `done` holds; false if it did not within `maxSeconds`.
  bool RunUntil(const std::function<bool()>& done, float maxSeconds);

  /// A horizontal drag of `dx` pixels (and `dy` up) over two frames, released on a third.
  void Swipe(float dx, float dy = 0.0f);
  void SwipeInMenu() { Swipe(200.0f); }
  /// Holds the pointer for one frame and releases it on the next.
  void Tap();
  /// The primary pointer (a touch, or the mouse standing in for one), in screen pixels with the
  /// origin bottom-left; takes effect at the next frame.
  void PointerDown(engine::Vec2 position);
  void PointerMove(engine::Vec2 position);
  void PointerUp(engine::Vec2 position);

  GameManager& gm() const;
  Economy& economy() const;
  RoadNode* CurrentNode() const;
  /// A unit of the allied test template placed in the scene, tagged as given.
  NPC& SpawnUnit(const std::string& tag, engine::Vec3 position = {0, 0, 0});
  /// Levels completed, as the preferences hold it; seeds a profile before Boot.
  void SetLevelsCompleted(int levels);
  void SetStagesCompleted(int stages);
  /// Puts a scripted ad network in the scene.
  ScriptedAdManager& AddAds();
  /// Runs until the state is `state`; false if not within `maxSeconds`.
  bool RunUntilState(GameStates state, float maxSeconds);

  float dt;
  GameContent content;  ///< outlives the scene: its Refs point at these templates
  engine::Prefs prefs;  ///< in memory
  RecordingAnalytics analytics;
  engine::Scene scene;
};
