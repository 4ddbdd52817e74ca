#pragma once
// A simple player for headless runs, benchmarks and demos: it swipes to start a level, holds the
// finger down and drags it across the road — in front of the nearest zombie coming down, else
// toward the best multiplier gate ahead, else toward the fortress — lets go when the energy bar is
// full to release a giant, presses the buttons of the victory and defeat screens, and in the menu
// spends its coins on the upgrade cards, fire rate and giant power first. Like a player
// it only looks at where things stand on the road; it acts through engine::Input (and presses
// buttons through the given callback) and never changes the game's state to win.

#include <functional>
#include <string>
#include <vector>

#include "engine/core/Scene.h"
#include "engine/platform/Input.h"

class AutoPlayer {
 public:
  /// Presses an interface button by object name; false when none is active and interactable.
  using PressButton = std::function<bool(engine::Scene&, const std::string&)>;

  explicit AutoPlayer(PressButton pressButton = {}) : pressButton_(std::move(pressButton)) {}

  /// Decides the input of the coming frame; call before each Scene::Tick.
  void BeforeFrame(engine::Scene& scene);

  /// Buttons tried, in order, while the game waits on a screen. The first one that exists is pressed.
  std::vector<std::string> victoryButtons{"NextLevelButton", "LevelRewardButton", "ClaimButton", "ReviewCancelButton"};
  std::vector<std::string> defeatButtons{"RetryButton"};
  /// The menu's upgrade buttons the bot buys with coins, never with an advertisement.
  std::string fireRateButton = "FireRateButton", giantPowerButton = "GiantPowerButton", rewardButton = "RewardButton";

 private:
  void Release(engine::Input& input);
  /// Lifts the finger of a swipe the menu acted on before it ended; true when one was down.
  bool LiftSwipe(engine::Input& input);
  void Steer(engine::Scene& scene, engine::Input& input);
  /// Buys one upgrade the balance covers; false when there is none to buy.
  bool BuyUpgrade(engine::Scene& scene);
  /// Sideways distance, along the cannon's right, from the cannon to where it should stand.
  float WantedShift(engine::Scene& scene) const;

  PressButton pressButton_;
  bool fingerDown_ = false;
  int stateFrames_ = 0;      ///< frames spent in the current game state
  int lastState_ = -1;
  int swipeStep_ = -1;       ///< -1: not swiping; -2: swiped; else the frame of the swipe gesture
  int retrySwipeAt_ = 0;     ///< menu frame after which an ignored swipe is tried again
  int releaseFrames_ = 0;    ///< frames left with the finger up (after a giant release)
  float fingerX_ = 0.0f;     ///< where the held finger is, in pixels
};
