#pragma once
// A chaos player (--monkey SEED) that does what careless players do: presses whatever button is
// up — more often just after the game changes state or a button appears, sometimes twice or two
// at once —, makes
// random strokes across the screen, and leaves the window mid-press. It acts only through Input,
// button presses by name and the application's focus path, as a player would, and draws its
// choices from its own seed, so the same seed, frame time and game give the same run. Each thing
// it does is raised as a "monkey" event, so a trace shows what led to a fault.

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "engine/core/Random.h"
#include "engine/core/Scene.h"

namespace app {

/// How often the chaos player does what, per frame. The defaults make a few dozen actions a minute.
struct MonkeyRates {
  int excitedFrames = 75;           ///< frames after a state change or a new button that count as "around" it
  float press = 0.004f, pressExcited = 0.04f;
  /// Each seed draws how readily it presses the rare buttons (a way out of the level, say):
  /// half the seeds never do, the others with a chance up to this, and only around a change,
  /// so that most runs still get far enough to meet the later screens.
  float rareChance = 0.3f;
  float againChance = 0.3f;         ///< a press is repeated one to three frames later
  float pairChance = 0.15f;         ///< a second button is pressed in the same frame
  float stroke = 0.004f, strokeExcited = 0.02f;
  int longestStroke = 30;           ///< frames
  float strokeEndsInFocusLoss = 0.2f;
  float focusLoss = 0.0015f;
  int longestAbsence = 90;          ///< frames without focus
};

class Monkey {
 public:
  struct Hooks {
    /// Presses an interface button by name; false when none is active and interactable.
    std::function<bool(engine::Scene&, const std::string&)> pressButton;
    /// The game state's name, "" when there is none.
    std::function<std::string(engine::Scene&)> stateName;
    /// Loses (false) or regains (true) the focus, as the window would.
    std::function<void(bool focused)> focus;
    /// Buttons to press only now and then (see MonkeyRates::rareChance).
    std::vector<std::string> rareButtons;
  };

  Monkey(uint64_t seed, Hooks hooks, MonkeyRates rates = {});

  /// Decides and makes this frame's mischief; call before each Scene::Tick.
  void BeforeFrame(engine::Scene& scene);

 private:
  void Press(engine::Scene& scene, const std::vector<std::string>& buttons, bool excited);
  void StartStroke(engine::Scene& scene);
  void StepStroke(engine::Scene& scene);
  void LoseFocus();
  bool Chance(float p) { return random_.value() < p; }

  Hooks hooks_;
  MonkeyRates rates_;
  engine::Random random_;
  float rareChance_ = 0.0f;
  std::string lastState_;
  std::vector<std::string> buttons_;  ///< the active, interactable buttons, by name
  int sinceChange_ = 0;
  int absentFrames_ = 0;       ///< > 0: the focus is away for this many more frames
  std::string again_;          ///< a button to press again
  int againIn_ = 0;
  // The stroke in progress.
  int strokeLeft_ = 0, strokeLength_ = 0;
  float fromX_ = 0, fromY_ = 0, toX_ = 0, toY_ = 0;  ///< fractions of the screen
  bool strokeLosesFocus_ = false;
};

}  // namespace app
