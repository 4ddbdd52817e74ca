#pragma once
// A horizontal swipe in the menu starts the level.

#include "engine/core/Scene.h"

class GameManager;

class SwipeDetector : public engine::Component {
  HW_COMPONENT(SwipeDetector, engine::Component)
 public:
  static void DeclareFields(engine::Fields<SwipeDetector>& f);

  engine::Vec2 fingerDownPos{0, 0};  ///< latest position of the touch while it moves or ends
  engine::Vec2 fingerUpPos{0, 0};    ///< where the touch began; moved up after a detected swipe

 private:
  bool detectSwipeAfterRelease = false;  ///< test only when the touch ends
  float SWIPE_THRESHOLD = 20.0f;         ///< least horizontal travel, pixels
  // The level-start sequence leaves the menu only a frame later, and a quick finger travels past
  // the threshold on every frame of its swipe: one stay in the menu starts the level once.
  bool levelStarted_ = false;
  // Only a touch that began in the menu is a swipe. The tap on the defeat screen's retry button
  // (or the in-game menu button) ends in the menu it opens; measured from where an older touch
  // began, it would start the level before the player saw the menu.
  bool touchBeganHere_ = false;

 public:
  engine::Ref<GameManager> gm;

  void Update() override;
  /// Starts the level as a swipe does and under the same rules: in the menu, while the interface
  /// allows swiping, once per stay in the menu. Keyboard and controller confirm presses use it.
  bool TryStartLevel();

 private:
  void CheckSwipe();
};
