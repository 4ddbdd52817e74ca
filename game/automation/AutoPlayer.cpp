#include "game/automation/AutoPlayer.h"

#include <cmath>

#include "engine/platform/Input.h"
#include "game/core/GameManager.h"

namespace {
// A swipe takes a few frames so the swipe detector sees it move; 40% of the width is well past
// any threshold a designer would set.
constexpr int kSwipeFrames = 6;
constexpr float kSwipeFrom = 0.3f, kSwipeTo = 0.7f;
// The finger sweeps a fifth of the screen to either side of the centre every 4 seconds of
// game time: the cannon's full travel is a quarter screen of drag.
constexpr float kSweepSeconds = 4.0f;
constexpr float kSweepAmplitude = 0.2f;
// After a giant the finger stays up for a moment, as a player's would.
constexpr int kPauseAfterGiant = 10;
// Waiting screens are given time to show their buttons before the bot looks for them.
constexpr int kScreenDelayFrames = 60;
}  // namespace

void AutoPlayer::Release(engine::Input& input) {
  if (!fingerDown_) return;
  const engine::Vec2 p = input.mousePosition();
  input.MouseUp(p);
  fingerDown_ = false;
}

void AutoPlayer::BeforeFrame(engine::Scene& scene) {
  engine::Input& input = engine::Input::Of(scene);
  GameManager* gm = GameManager::instance.get();
  if (!gm || gm->sceneOrNull() != &scene) return;
  const int state = static_cast<int>(gm->gameState());
  if (state != lastState_) {
    lastState_ = state;
    stateFrames_ = 0;
  } else {
    ++stateFrames_;
  }
  const float w = static_cast<float>(input.screenWidth());
  const float h = static_cast<float>(input.screenHeight());

  switch (gm->gameState()) {
    case GameStates::menu: {
      if (swipeStep_ < 0) {
        if (stateFrames_ < 30) return;  // let the menu settle
        Release(input);
        swipeStep_ = 0;
      }
      const float t = static_cast<float>(swipeStep_) / kSwipeFrames;
      const engine::Vec2 p{w * (kSwipeFrom + (kSwipeTo - kSwipeFrom) * t), h * 0.3f};
      if (swipeStep_ == 0) input.MouseDown(p);
      else if (swipeStep_ < kSwipeFrames) input.MouseMove(p);
      else {
        input.MouseUp(p);
        swipeStep_ = -2;  // one swipe per stay in the menu
        return;
      }
      ++swipeStep_;
      return;
    }
    case GameStates::gameplay: {
      swipeStep_ = -1;
      if (releaseFrames_ > 0) {
        --releaseFrames_;
        return;
      }
      sweepPhase_ += scene.time().deltaTime / kSweepSeconds;
      const engine::Vec2 p{w * (0.5f + kSweepAmplitude * std::sin(sweepPhase_ * 2.0f * engine::Mathf::PI)), h * 0.25f};
      if (!fingerDown_) {
        input.MouseDown(p);
        fingerDown_ = true;
      } else if (gm->GetPlayerEnergy() >= gm->GetPlayerMaxEnergy()) {
        input.MouseUp(p);  // a full bar: let go to release a giant
        fingerDown_ = false;
        releaseFrames_ = kPauseAfterGiant;
      } else {
        input.MouseMove(p);
      }
      return;
    }
    case GameStates::victory:
    case GameStates::defeat: {
      swipeStep_ = -1;
      Release(input);
      if (!pressButton_ || stateFrames_ < kScreenDelayFrames || stateFrames_ % 30 != 0) return;
      const auto& names = gm->gameState() == GameStates::victory ? victoryButtons : defeatButtons;
      for (const std::string& name : names)
        if (pressButton_(scene, name)) return;
      return;
    }
    default:
      swipeStep_ = -1;
      Release(input);
      return;
  }
}
