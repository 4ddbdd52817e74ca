/*
 * Watches touches while the game is in the menu and starts the level on a sideways swipe. Update
 * tracks the finger, CheckSwipe measures its travel, and TryStartLevel applies the start rules,
 * which key presses share.
 */
#include "game/core/SwipeDetector.h"

#include <cmath>

#include "engine/platform/Input.h"
#include "game/core/GameManager.h"
#include "game/ui/UIManager.h"

HW_REGISTER_COMPONENT(SwipeDetector);

void SwipeDetector::DeclareFields(engine::Fields<SwipeDetector>& f) {
  f.Add("detectSwipeAfterRelease", &SwipeDetector::detectSwipeAfterRelease);
  f.Add("SWIPE_THRESHOLD", &SwipeDetector::SWIPE_THRESHOLD);
}

void SwipeDetector::Update() {
  if (!gm) return;
  // Leaving the menu rearms the detector for the next visit and forgets any touch in progress.
  if (gm->gameState() != GameStates::menu) {
    levelStarted_ = false;
    touchBeganHere_ = false;
    return;
  }
  if (levelStarted_) return;
  if (gm->uiManager && !gm->uiManager->canSwipe) return;
  for (const engine::Touch& touch : engine::Input::Of(scene()).touches()) {
    switch (touch.phase) {
      case engine::TouchPhase::Began:
        fingerUpPos = touch.position;
        fingerDownPos = touch.position;
        touchBeganHere_ = true;
        break;
      case engine::TouchPhase::Moved:
        if (!touchBeganHere_) break;
        if (!detectSwipeAfterRelease && !levelStarted_) {
          fingerDownPos = touch.position;
          CheckSwipe();
        }
        break;
      case engine::TouchPhase::Ended:
        if (!touchBeganHere_) break;
        fingerDownPos = touch.position;
        if (!levelStarted_) CheckSwipe();
        break;
      default:
        break;
    }
  }
}

void SwipeDetector::CheckSwipe() {
  const float dx = std::fabs(fingerDownPos.x - fingerUpPos.x);
  const float dy = std::fabs(fingerDownPos.y - fingerUpPos.y);
  // With a threshold of 20, a travel of 21 across and 5 down counts; exactly 20 across, or 21
  // across and 30 down, does not.
  if (dx > SWIPE_THRESHOLD && dx > dy) {
    TryStartLevel();
    fingerUpPos = fingerDownPos;
  }
}

bool SwipeDetector::TryStartLevel() {
  if (!gm || levelStarted_ || gm->gameState() != GameStates::menu) return false;
  if (gm->uiManager && !gm->uiManager->canSwipe) return false;
  // A refused start leaves the flag false, so another swipe can try again.
  levelStarted_ = gm->GameModePlay(true);
  return levelStarted_;
}
