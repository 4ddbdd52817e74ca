#pragma once
// The real interface template in a headless scene, over a game manager that never runs (its
// state is set by the test), its economy, the audio manager template and a scripted ad manager.
// Every sound played is recorded as "clip@pitch".

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "engine/core/Scene.h"
#include "engine/platform/Prefs.h"
#include "game/core/GameStates.h"
#include "tests/game/support/GameFixture.h"
#include "tests/support/SceneFixture.h"

class Economy;
class GameManager;
class UIManager;
class InAppReviewController;

/// An ad manager whose rewarded readiness the test sets.
class ReadyAdManager : public ScriptedAdManager {
  HW_COMPONENT(ReadyAdManager, ScriptedAdManager)
 public:
  bool ready = true;
  bool IsRewardedReady() const override { return ready; }
};

struct InterfaceFixture : SceneFixture {
  /// `screen` is the size the interface lays out for; `adsReady` the rewarded readiness; tests
  /// that wait minutes of game time take longer frames.
  /// `stored` are preferences the player had before the interface was created.
  explicit InterfaceFixture(engine::Vec2 screen = {1080, 1920}, bool adsReady = true, float frameTime = 1.0f / 60.0f,
                            const std::vector<std::pair<std::string, int>>& stored = {});
  ~InterfaceFixture();

  /// Enters the state and runs a frame, so the interface follows it.
  void Enter(GameStates state);
  /// Clicks a button by name (or path) and runs the frame that delivers the click.
  bool Press(const std::string& name);
  /// The object at a path below the interface's root.
  engine::SceneObject& At(const std::string& path);
  bool Shown(const std::string& path) { return At(path).activeInHierarchy(); }
  int balance() const;
  int Count(const std::string& sound) const;

  engine::Prefs prefs;  ///< in memory
  GameManager* gm = nullptr;
  Economy* economy = nullptr;
  ReadyAdManager* ads = nullptr;
  engine::SceneObject* root = nullptr;
  UIManager* ui = nullptr;
  InAppReviewController* review = nullptr;
  std::vector<std::string> sounds;
};
