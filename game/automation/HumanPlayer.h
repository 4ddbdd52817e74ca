#pragma once
// A bot that plays as a fair casual player does, for measuring how the game feels over hours:
// it glances at the road a few times a second and acts on what it saw a moment later (a
// reaction delay), aims with a hand's imprecision (seeded noise), stands where the best gates in
// reach are and away from killer gates, mines, flames, obstacles and turret fire, steps in front
// of zombies that come close, lets go to release a giant when the bar is full and the lane ahead
// is worth it, and re-grips when its finger runs out of screen. Between levels (after a level
// won, from the in-game menu button, and after every defeat) it spends its coins in the menu on
// the upgrade that helps most for its price, saving for a clearly better one.
//
// Everything it does goes through engine::Input as a person's finger would: presses, drags and
// clicks on the buttons where they are drawn. It only reads the scene to decide.

#include <cstdint>
#include <deque>
#include <string>
#include <vector>

#include "engine/core/Random.h"
#include "engine/core/Scene.h"
#include "engine/platform/Input.h"
#include "game/automation/HumanChoices.h"

class HumanPlayer {
 public:
  explicit HumanPlayer(uint64_t seed);

  /// Decides the input of the coming frame; call before each Scene::Tick.
  void BeforeFrame(engine::Scene& scene);

  /// Buttons tried, in order, on the screens that wait for the player.
  std::vector<std::string> victoryButtons{"NextLevelButton", "ClaimButton", "ReviewCancelButton"};
  std::vector<std::string> defeatButtons{"RetryButton"};
  std::string fireRateButton = "FireRateButton", giantPowerButton = "GiantPowerButton", rewardButton = "RewardButton";
  std::string inGameMenuButton = "MenuButton";

 private:
  /// A pointer gesture in progress: a click or a swipe, one step a frame.
  struct Step {
    enum Kind { Down, Move, Up } kind;
    engine::Vec2 at;
  };
  /// Plays the gesture's next step; false when there is none.
  bool PlayGesture(engine::Input& input);
  void Click(engine::Vec2 at);
  void Swipe(float w, float h);
  /// Where to click a button a player can see and press now; false when there is none.
  bool ButtonPoint(engine::Scene& scene, const std::string& name, engine::Vec2& at);
  bool ClickFirst(engine::Scene& scene, const std::vector<std::string>& names);

  void Menu(engine::Scene& scene, engine::Input& input);
  void Play(engine::Scene& scene, engine::Input& input);
  void LiftFinger(engine::Input& input);
  /// Gathers what lies ahead; false without a cannon or road.
  bool Look(engine::Scene& scene);
  /// The upgrade to buy now (an index into fire rate, giant power, reward), or -1.
  int PickUpgrade(int balance) const;
  /// The cannon's place across the road, metres from the centre line.
  float CannonAcross() const;
  float Gaussian(float sigma);
  float Now() const { return clock_; }

  engine::Random rng_;
  float clock_ = 0.0f;        ///< seconds the bot has been running (unscaled)
  int lastState_ = -1;
  float waitUntil_ = 0.0f;    ///< no new action before this
  std::deque<Step> gesture_;
  bool gestureBegun_ = false;  ///< the gesture's first step has been played

  // Play.
  bool fingerDown_ = false;
  float fingerX_ = 0.0f, fingerY_ = 0.0f;
  float liftedUntil_ = 0.0f;  ///< the finger stays up until then (after a giant, a re-grip)
  float nextGlance_ = 0.0f;
  struct Decision {
    float at;    ///< when the bot acts on it
    float lane;  ///< where it means to stand, with its aiming error
  };
  std::deque<Decision> pending_;
  float aim_ = 0.0f;          ///< the lane it is steering for now
  float tremor_ = 0.0f;       ///< the slow wander of a hand
  float giantSeenAt_ = -1.0f; ///< when it noticed the full bar; -1: not full
  std::vector<human::Feature> features_;
  human::LaneSpan span_;
  // The road as seen at the last glance: the centre line and the cannon's axes.
  engine::Vec3 centre_{0, 0, 0}, right_{1, 0, 0}, forward_{0, 0, 1}, cannon_{0, 0, 0};

  // Shopping.
  bool shopAfterLevel_ = false;  ///< a level was won: shop before the next one starts
  bool menuDone_ = false;        ///< this menu visit's shopping is over: swipe to play
  int lastBalance_ = -1;
  int firstLevels_ = -1;       ///< levels completed when the bot began
  int lastLevels_ = -1;
  int64_t earned_ = 0;         ///< coins that came in since the bot began
};
