/*
 * Plays one road node in the whole game, run after run, and records how each run ends. Start loads
 * the document's JSON into the shared template store, points the game manager's lists at it and
 * makes the first scene. Frame ticks that scene and watches the game state; on a win, a defeat or
 * the time limit, EndRun stores the result and NewRun replaces the scene. The destructor ends the
 * last scene before Restore puts the templates back.
 */
#include "game/editor/Playtest.h"

#include <filesystem>
#include <fstream>
#include <sstream>

#include "engine/assets/TemplateStore.h"
#include "engine/audio/AudioDevice.h"
#include "engine/core/Log.h"
#include "engine/platform/AdNetworkSimulator.h"
#include "engine/platform/Haptics.h"
#include "engine/platform/LocalClock.h"
#include "engine/platform/Prefs.h"
#include "engine/ui/UiInput.h"
#include "game/Boot.h"
#include "game/automation/AutoPlayer.h"
#include "game/core/GameManager.h"
#include "game/economy/SaveKeys.h"
#include "game/editor/RoadDocument.h"
#include "game/level/RoadNode.h"
#include "game/units/NPC.h"

namespace {
constexpr const char* kGameManager = "core/game_manager.json";
}

const char* OutcomeName(PlaytestRun::Outcome outcome) {
  switch (outcome) {
    case PlaytestRun::Outcome::Won: return "won";
    case PlaytestRun::Outcome::Lost: return "lost";
    case PlaytestRun::Outcome::TimedOut: return "timed out";
  }
  return "";
}

Playtest::Playtest(const RoadDocument& document, const engine::Prefs* playerPrefs, PlaytestOptions options)
    : document_(document), playerPrefs_(playerPrefs), options_(options), nextSeed_(options.seed) {
  // The tutorial (no level completed) plays its own three nodes; the edited node starts at one.
  if (options_.levelsCompleted < 1) options_.levelsCompleted = 1;
}

Playtest::~Playtest() {
  // The order matters: sceneEnding gets a scene that is still whole, the quit message comes before
  // destruction, and the templates are put back once this scene no longer uses them.
  if (scene_) {
    if (sceneEnding) sceneEnding(*scene_);
    scene_->SendApplicationQuit();
    scene_.reset();
  }
  Restore();
}

void Playtest::Restore() {
  if (!overridden_) return;
  overridden_ = false;
  // The node as its file has it, for whatever else of the program loads it later.
  if (std::ifstream in(std::filesystem::path(engine::Templates::Store().dataRoot()) / document_.path(), std::ios::binary); in) {
    std::ostringstream text;
    text << in.rdbuf();
    engine::Templates::Store().LoadText(document_.path(), text.str());
  }
  if (engine::SceneObject* root = engine::Templates::Store().Find(kGameManager))
    if (GameManager* gm = root->GetComponent<GameManager>()) {
      gm->mazes = savedMazes_;
      gm->bosses = savedBosses_;
    }
}

bool Playtest::Start(std::string& error) {
  if (!document_.root()) {
    error = "no road node is open";
    return false;
  }
  // The game plays the node as it is in the editor, saved or not.
  engine::TemplateResult node = engine::Templates::Store().LoadText(document_.path(), document_.json().dump());
  if (!node) {
    error = node.ErrorText();
    return false;
  }
  // This component belongs to the shared store's copy, made from the JSON above, and not to the
  // document's own tree, so later edits do not reach a play-test under way.
  RoadNode* roadNode = node.root->GetComponent<RoadNode>();
  if (!roadNode) {
    error = document_.path() + " has no RoadNode component: it is not a road node";
    return false;
  }
  engine::TemplateResult gmTemplate = engine::Templates::Load(kGameManager);
  GameManager* gm = gmTemplate ? gmTemplate.root->GetComponent<GameManager>() : nullptr;
  if (!gm) {
    error = gmTemplate ? std::string(kGameManager) + " has no GameManager" : gmTemplate.ErrorText();
    return false;
  }
  // Every ordinary and every boss stage is this node, whatever the difficulty makes the level.
  savedMazes_ = gm->mazes;
  savedBosses_ = gm->bosses;
  // Set before NewRun can fail, so the destructor puts the lists back even if the first run does
  // not start.
  overridden_ = true;
  gm->mazes = {roadNode};
  gm->bosses = {roadNode};

  audio_ = options_.window ? engine::AudioDevice::OpenOutput() : engine::AudioDevice::OpenLoopback();
  haptics_ = std::make_unique<engine::NullHaptics>();
  return NewRun(error);
}

bool Playtest::NewRun(std::string& error) {
  // The old scene was given plain pointers to the preferences, ads and clock, so it must go before
  // they are replaced. Audio and haptics are made once in Start and serve each run.
  if (scene_) {
    if (sceneEnding) sceneEnding(*scene_);
    scene_->SendApplicationQuit();
    scene_.reset();
  }
  ads_.reset();
  localClock_.reset();
  // The player's upgrades, the chosen difficulty, and no coins for the bot to change them with.
  const SaveKeys keys;
  prefs_ = std::make_unique<engine::Prefs>();
  for (const std::string& key : {keys.FIRERATE_LEVEL, keys.GIANTPOWER_LEVEL, keys.REWRAD_LEVEL})
    if (playerPrefs_) prefs_->SetInt(key, playerPrefs_->GetInt(key, 0));
  prefs_->SetInt(keys.TOTAL_LEVEL_COMPLETE, options_.levelsCompleted);
  prefs_->SetInt(keys.CURRENCY_BALANCE, 0);

  engine::SceneOptions sceneOptions;
  sceneOptions.seed = nextSeed_++;
  scene_ = std::make_unique<engine::Scene>(sceneOptions);
  scene_->SetService(prefs_.get());
  scene_->SetService<engine::AudioDevice>(audio_.get());
  scene_->SetService<engine::Haptics>(haptics_.get());
  ads_ = std::make_unique<engine::AdNetworkSimulator>();
  ads_->settings.showSeconds = 0.0f;  // a play-test is about the road, not the ads
  ads_->Attach(*scene_, false);
  // The same fixed starting date for each run keeps whatever depends on the day alike between
  // runs.
  localClock_ = std::make_unique<engine::SceneLocalClock>(*scene_, engine::MakeLocalDateTime(2024, 1, 1));
  scene_->SetService<engine::LocalClock>(localClock_.get());
  if (sceneCreated) sceneCreated(*scene_);
  if (!BootGame(*scene_)) {
    error = "the game could not start (see the errors above)";
    return false;
  }
  bot_ = options_.bot ? std::make_unique<AutoPlayer>([](engine::Scene& sc, const std::string& name) {
    return engine::PressButton(sc, name);
  })
                      : nullptr;
  playing_ = false;
  clock_ = 0;
  return true;
}

void Playtest::EndRun(PlaytestRun::Outcome outcome) {
  PlaytestRun run;
  run.outcome = outcome;
  // Time, seed and units are read before NewRun, which resets playing_ and drops the scene.
  // nextSeed_ is already one ahead: the run that took seed 1 left it at 2, so 2 - 1 gives 1 back.
  run.seconds = runSeconds();
  run.seed = scene_ ? nextSeed_ - 1 : 0;
  if (scene_)
    scene_->ForEachObjectOfType<NPC>([&](NPC& unit) {
      if (unit.CompareTag("Allied")) ++run.alliesAtEnd;
    });
  runs_.push_back(run);
  engine::Log::Info(std::string("play-test run ") + std::to_string(runs_.size()) + ": " + OutcomeName(outcome) + " after " +
                    std::to_string(run.seconds) + " s");
  std::string error;
  if (!NewRun(error)) engine::Log::Error(error);
}

void Playtest::Frame(float dt) {
  if (!scene_) return;
  if (bot_) bot_->BeforeFrame(*scene_);
  scene_->Tick(dt);
  clock_ = scene_->time().timeAsDouble;
  GameManager* gm = GameManager::instance.get();
  // The instance is shared by the whole program; one that belongs to another scene says nothing
  // about this run.
  if (!gm || gm->sceneOrNull() != scene_.get()) return;
  const GameStates state = gm->gameState();
  // Play time counts from the first frame seen in gameplay, not from boot: if that is at 12 s and
  // a win is seen at 40 s, the run lasted 28 s.
  if (!playing_ && state == GameStates::gameplay) {
    playing_ = true;
    playStart_ = clock_;
  }
  if (!playing_) return;
  if (state == GameStates::celebrate || state == GameStates::victory) EndRun(PlaytestRun::Outcome::Won);
  else if (state == GameStates::defeat) EndRun(PlaytestRun::Outcome::Lost);
  else if (runSeconds() >= options_.maxSeconds) EndRun(PlaytestRun::Outcome::TimedOut);
}
