#pragma once
// Playing the node being edited: the whole game, booted in a scene of its own, with the edited
// node (as it is in the editor, saved or not) as every stage, the player's upgrades, and a
// chosen difficulty (levels completed). The bot plays it, or the designer does. A run lasts
// from the start of play to the first stage won or lost (or a time limit); then the scene is
// thrown away and the next run starts afresh with the next seed, so each run plays the same
// node at the same difficulty. Nothing is written to the player's preferences.
//
// The editor's template store is left as it was found when the play-test ends: the game
// manager's lists and the node's template are put back.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/Ref.h"
#include "engine/core/Scene.h"

namespace engine {
class AudioDevice;
class Prefs;
class Haptics;
class AdNetworkSimulator;
class LocalClock;
}  // namespace engine
class AutoPlayer;
class RoadDocument;
class RoadNode;

struct PlaytestOptions {
  int levelsCompleted = 1;     ///< the difficulty: levels the player has completed (1 or more)
  bool bot = true;             ///< the bot plays; false: the designer does
  uint64_t seed = 1;           ///< first run's seed; each run takes the next
  float maxSeconds = 240.0f;   ///< a run that lasts longer ends as "timed out"
  bool window = false;         ///< drawn in a window (sound and ads on screen)
};

struct PlaytestRun {
  enum class Outcome { Won, Lost, TimedOut } outcome = Outcome::TimedOut;
  float seconds = 0;     ///< game time from the start of play to the end of the stage
  uint64_t seed = 0;
  int alliesAtEnd = 0;   ///< allied units on the road when it ended
};
const char* OutcomeName(PlaytestRun::Outcome outcome);

class Playtest {
 public:
  /// `playerPrefs` gives the upgrades (fire rate, giant power, reward levels); may be null.
  Playtest(const RoadDocument& document, const engine::Prefs* playerPrefs, PlaytestOptions options);
  ~Playtest();
  Playtest(const Playtest&) = delete;
  Playtest& operator=(const Playtest&) = delete;

  /// Puts the node into the game's templates and starts the first run; false with `error`.
  bool Start(std::string& error);
  /// One frame of the run under way (the bot's input first); ends the run and starts the next
  /// when a stage is won or lost.
  void Frame(float dt);

  engine::Scene* scene() const { return scene_.get(); }
  const std::vector<PlaytestRun>& runs() const { return runs_; }
  const PlaytestOptions& options() const { return options_; }
  /// Seconds of play in the run under way (0 while still in the menu).
  float runSeconds() const { return playing_ ? static_cast<float>(clock_ - playStart_) : 0.0f; }

  /// Told after each run's scene is made and before it goes (a window attaches its renderer).
  std::function<void(engine::Scene&)> sceneCreated, sceneEnding;

 private:
  bool NewRun(std::string& error);
  void EndRun(PlaytestRun::Outcome outcome);
  void Restore();

  const RoadDocument& document_;
  const engine::Prefs* playerPrefs_;
  PlaytestOptions options_;
  std::unique_ptr<engine::AudioDevice> audio_;
  std::unique_ptr<engine::Haptics> haptics_;
  std::unique_ptr<engine::Prefs> prefs_;
  std::unique_ptr<engine::AdNetworkSimulator> ads_;
  std::unique_ptr<engine::LocalClock> localClock_;
  std::unique_ptr<engine::Scene> scene_;
  std::unique_ptr<AutoPlayer> bot_;
  std::vector<PlaytestRun> runs_;
  uint64_t nextSeed_ = 1;
  bool playing_ = false;
  double clock_ = 0, playStart_ = 0;
  // What the game's templates held before, to put back.
  bool overridden_ = false;
  std::vector<engine::Ref<RoadNode>> savedMazes_, savedBosses_;
};
