#pragma once
// How the bot meets a full-screen ad in a window: as a person does. Someone in front of the
// screen waits for the close button, or, for a rewarded ad, for the countdown to say the reward
// is earned, takes a moment to react, and clicks the button where it is drawn. The click goes
// through engine::Input like any other, so the ad's own input handling decides what it does.
// Where no person is expected (headless: the simulated viewer closes each ad) it does nothing.

#include "engine/core/Scene.h"

class AdViewer {
 public:
  /// Acts for the coming frame; call before each Scene::Tick, before the bot. True while an ad
  /// covers the screen: nothing under it can be reached, so the bot leaves the frame alone.
  bool BeforeFrame(engine::Scene& scene);

  /// How long after the close button (or the earned reward) shows the click comes, in seconds.
  double reactionSeconds = 0.4;

 private:
  double readySince_ = -1;  ///< the ad's seconds up when it could first be closed as wanted
  bool pressed_ = false;    ///< the finger is on the close button, to come off next frame
};
