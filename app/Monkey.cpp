/*
 * Rolls seeded dice once per frame and turns them into button presses, pointer strokes and focus
 * losses. BeforeFrame compares the state name and usable buttons with the last frame's to see
 * whether something just changed, which raises the chances, then advances a stroke or repeat under
 * way before it considers new ones. Strokes and absences last over several frames through
 * countdown fields. The draws share one generator, so adding, removing or reordering one changes
 * what a seed does from there on.
 */
#include "app/Monkey.h"

#include <algorithm>

#include "engine/platform/Input.h"
#include "engine/platform/Telemetry.h"
#include "engine/ui/Button.h"

namespace app {

Monkey::Monkey(uint64_t seed, Hooks hooks, MonkeyRates rates) : hooks_(std::move(hooks)), rates_(rates), random_(seed) {
  rareChance_ = Chance(0.5f) ? 0.0f : random_.Range(0.0f, rates_.rareChance);
}

void Monkey::BeforeFrame(engine::Scene& scene) {
  const std::string state = hooks_.stateName ? hooks_.stateName(scene) : std::string();
  std::vector<std::string> buttons;
  scene.ForEachObjectOfType<engine::Button>([&](engine::Button& b) {
    if (!b.IsInteractable()) return;
    const std::string& name = b.gameObject().name();
    if (std::find(buttons.begin(), buttons.end(), name) == buttons.end()) buttons.push_back(name);
  });
  // Only an appearing name counts; a button that goes away does not restart the excited spell.
  const bool newButton = std::any_of(buttons.begin(), buttons.end(), [&](const std::string& n) {
    return std::find(buttons_.begin(), buttons_.end(), n) == buttons_.end();
  });
  buttons_ = std::move(buttons);
  if (state != lastState_ || newButton) {
    lastState_ = state;
    sinceChange_ = 0;
  } else {
    ++sinceChange_;
  }
  // The call that gives the focus back returns too: an absence of 3 takes up the next three calls,
  // and play resumes in the fourth.
  if (absentFrames_ > 0) {
    // Away from the window: nothing is pressed until the focus comes back.
    if (--absentFrames_ == 0) {
      engine::Telemetry::Emit("monkey", {{"action", "focus"}, {"focused", true}});
      if (hooks_.focus) hooks_.focus(true);
    }
    return;
  }
  if (strokeLeft_ > 0) StepStroke(scene);

  const bool excited = sinceChange_ < rates_.excitedFrames;
  // Checked before new presses are made, so a count of 1 set by Press below fires in the next
  // frame, not in this one.
  if (againIn_ > 0 && --againIn_ == 0) {
    const bool pressed = hooks_.pressButton && hooks_.pressButton(scene, again_);
    engine::Telemetry::Emit("monkey", {{"action", "press"}, {"button", again_}, {"pressed", pressed}, {"again", true}});
  }
  if (Chance(excited ? rates_.pressExcited : rates_.press)) {
    Press(scene, buttons_, excited);
    if (buttons_.size() > 1 && Chance(rates_.pairChance)) Press(scene, buttons_, excited);
  }
  if (strokeLeft_ == 0 && Chance(excited ? rates_.strokeExcited : rates_.stroke)) StartStroke(scene);
  // A stroke may already have lost the focus in this frame; a second loss would overwrite its
  // countdown.
  if (absentFrames_ == 0 && Chance(rates_.focusLoss)) LoseFocus();
}

void Monkey::Press(engine::Scene& scene, const std::vector<std::string>& buttons, bool excited) {
  if (buttons.empty()) return;
  const std::string& name = buttons[static_cast<size_t>(random_.Range(0, static_cast<int>(buttons.size())))];
  const auto& rare = hooks_.rareButtons;
  // A rare button that fails its roll uses up the press; no other is picked instead.
  if (std::find(rare.begin(), rare.end(), name) != rare.end() && !(excited && Chance(rareChance_))) return;
  const bool pressed = hooks_.pressButton && hooks_.pressButton(scene, name);
  engine::Telemetry::Emit("monkey", {{"action", "press"}, {"button", name}, {"pressed", pressed}});
  if (againIn_ == 0 && Chance(rates_.againChance)) {
    again_ = name;
    againIn_ = random_.Range(1, 4);
  }
}

void Monkey::StartStroke(engine::Scene& scene) {
  // Anywhere on the screen, mostly sideways as a player steers or swipes; a length of one frame
  // is a tap.
  fromX_ = random_.Range(0.02f, 0.98f);
  fromY_ = random_.Range(0.02f, 0.98f);
  toX_ = random_.Range(0.02f, 0.98f);
  toY_ = std::clamp(fromY_ + random_.Range(-0.15f, 0.15f), 0.02f, 0.98f);
  strokeLength_ = strokeLeft_ = random_.Range(1, rates_.longestStroke + 1);
  strokeLosesFocus_ = Chance(rates_.strokeEndsInFocusLoss);
  engine::Telemetry::Emit("monkey", {{"action", "stroke"},
                                     {"from", {fromX_, fromY_}},
                                     {"to", {toX_, toY_}},
                                     {"frames", strokeLength_},
                                     {"endsInFocusLoss", strokeLosesFocus_}});
  engine::Input& input = engine::Input::Of(scene);
  input.MouseDown({fromX_ * static_cast<float>(input.screenWidth()), fromY_ * static_cast<float>(input.screenHeight())});
}

void Monkey::StepStroke(engine::Scene& scene) {
  engine::Input& input = engine::Input::Of(scene);
  --strokeLeft_;
  // Progress after this step: a stroke of 4 frames goes 0.25, 0.5, 0.75, 1, so it ends exactly on
  // its target point.
  const float u = 1.0f - static_cast<float>(strokeLeft_) / static_cast<float>(strokeLength_);
  const engine::Vec2 p{(fromX_ + (toX_ - fromX_) * u) * static_cast<float>(input.screenWidth()),
                       (fromY_ + (toY_ - fromY_) * u) * static_cast<float>(input.screenHeight())};
  if (strokeLeft_ > 0) {
    input.MouseMove(p);
  } else if (strokeLosesFocus_) {
    input.MouseMove(p);
    LoseFocus();  // the finger never comes up: the window goes away under it
  } else {
    input.MouseUp(p);
  }
}

void Monkey::LoseFocus() {
  absentFrames_ = random_.Range(1, rates_.longestAbsence + 1);
  // Also cuts short a stroke that was under way when the random roll took the focus, so it sends
  // no later moves or release.
  strokeLeft_ = 0;
  engine::Telemetry::Emit("monkey", {{"action", "focus"}, {"focused", false}, {"frames", absentFrames_}});
  if (hooks_.focus) hooks_.focus(false);
}

}  // namespace app
