#pragma once
// The pause overlay: opened during play by Escape or a controller's Start, it stops game time and
// physics and offers continue, sound, vibration and the way back to the menu. Sound and vibration
// are the settings panel's own toggles; the menu is the in-game menu button's own click, so it
// goes only where and when that button may, and the overlay waits for it to have happened before
// letting time run again. The keyboard and controller reach it through the interface's navigator.

#include <cstdint>
#include <string>

#include "engine/core/Scene.h"
#include "engine/ui/Button.h"
#include "engine/ui/Text.h"

class GameManager;
class UIManager;

class PauseMenu : public engine::Component {
  HW_COMPONENT(PauseMenu, engine::Component)
 public:
  static void DeclareFields(engine::Fields<PauseMenu>& f);

  engine::Ref<engine::SceneObject> screen;     ///< what is shown while paused; hidden otherwise
  engine::Ref<engine::Button> continueButton;
  engine::Ref<engine::Button> soundButton;
  engine::Ref<engine::Button> vibrateButton;
  engine::Ref<engine::Button> menuButton;
  engine::Ref<engine::Text> soundLabel;        ///< "SOUND" + onText/offText
  engine::Ref<engine::Text> vibrateLabel;
  std::string soundText = "SOUND";
  std::string vibrateText = "VIBRATION";
  std::string onText = "ON";
  std::string offText = "OFF";
  engine::Ref<UIManager> ui;                   ///< set by whoever places the overlay

  void Start() override;
  void Update() override;
  void OnDestroy() override;  ///< never leaves the game stopped

  /// Opens the overlay and stops time; only during play (gameplay) and when not open already.
  bool Open();
  /// Lets time run again at the scale it had and hides the overlay.
  void Close();
  bool IsOpen() const { return open_; }
  /// The menu choice: the in-game menu button's click, when that button can be pressed now.
  bool GoToMenu();
  /// The menu choice can be taken now.
  bool CanGoToMenu() const;

  /// The game is under the pause overlay (false without one).
  static bool IsPaused(const GameManager* gm);

 private:
  void Refresh();
  GameManager* Game() const;

  bool open_ = false;
  float savedTimeScale_ = 1.0f;
  int64_t menuQueuedFrame_ = -1;  ///< frame that queued the menu button's click, -1 for none
};
