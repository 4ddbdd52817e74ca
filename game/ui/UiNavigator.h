#pragma once
// Keyboard and game-controller use of the interface. Directions (arrows, W/A/S/D, the D-pad, the
// left stick) move a visible focus between the widgets a tap could press right now: a button is
// a stop when a press at its centre would reach it and it is interactable, so whatever panel
// covers the rest (settings, about, the rate-us panel, the pause overlay) is all there is. In the
// menu the play hint is a stop too, and confirming on it starts the level under the swipe's own
// rules. Confirm (Enter, Space, pad A or Start) clicks the focused widget as a tap would; back
// (Escape, Backspace, pad B) clicks the first present of the back buttons. During play, Escape
// or Start opens the pause overlay, and back or Start closes it again.
//
// The frame shows once the keyboard or a controller is used, and goes away at the next touch or
// click; during play it is off, since the same keys steer.

#include <string>
#include <vector>

#include "engine/core/Scene.h"
#include "engine/ui/Button.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"

class FocusFrame;
class PauseMenu;
class UIManager;

class UiNavigator : public engine::Component {
  HW_COMPONENT(UiNavigator, engine::Component)
 public:
  static void DeclareFields(engine::Fields<UiNavigator>& f);

  engine::Ref<engine::Transform> focusFrameTemplate;   ///< copied under the interface at start
  engine::Ref<engine::Transform> pauseOverlayTemplate; ///< copied under the interface at start
  engine::Ref<engine::RectTransform> playTarget;       ///< the menu's play hint
  std::vector<std::string> preferredFocus;             ///< names taking the focus first, in order
  std::vector<std::string> backButtons;                ///< names back presses, the first present
  float stickThreshold = 0.6f;                         ///< stick tilt that counts as a direction
  engine::Ref<engine::Text> playHint;                  ///< the play hint's text, told how to play by key or pad
  std::string keyboardPlayText = "ENTER TO PLAY";
  std::string padPlayText = "PRESS A TO PLAY";
  engine::Ref<FocusFrame> focusFrame;                  ///< the copy in the scene
  engine::Ref<PauseMenu> pauseMenu;                    ///< the copy in the scene

  void Start() override;
  void Update() override;

  /// The widget the focus is on (a button's, or the play target), or nullptr.
  engine::RectTransform* focused() const { return focus_.get(); }
  bool focusShown() const { return shown_; }

  /// One stop of the focus: the element and, for buttons, the button.
  struct Stop {
    engine::RectTransform* rect = nullptr;
    engine::Button* button = nullptr;  ///< nullptr for the play target
    engine::Vec2 centre{0, 0};         ///< window pixels
  };
  /// The stop nearest `from` in direction `dir` (a unit axis), or -1: straight ahead counts
  /// more than sideways, and nothing behind or level with it counts at all.
  static int Neighbour(const std::vector<Stop>& stops, engine::Vec2 from, engine::Vec2 dir);

 private:
  struct Presses {
    engine::Vec2 dir{0, 0};
    bool confirm = false, back = false, pause = false, any = false;
    bool pad = false;  ///< a controller's press among them
  };
  Presses Read();
  void CollectStops();
  bool Reachable(const engine::Button& button) const;
  bool PlayTargetLive() const;
  bool FocusStillLive() const;
  int IndexOf(const engine::RectTransform* rect) const;
  int DefaultStop() const;
  void Confirm();
  void Back();
  /// The play hint says what the player has in hand; a touch or click brings back the swipe.
  void UpdatePlayHint();

  engine::Ref<UIManager> ui_;
  engine::Ref<engine::RectTransform> focus_;
  std::vector<Stop> stops_;
  std::vector<engine::Button*> scratch_;
  bool shown_ = false;
  bool padUsed_ = false;          ///< the last press the focus answered came from a controller
  std::string swipeText_;         ///< the play hint's own text, for pointer players
  engine::Vec2 stickHeld_{0, 0};  ///< the direction the stick stands in, so one tilt is one step
};
