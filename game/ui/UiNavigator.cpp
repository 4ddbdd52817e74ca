/*
 * Turns each frame's key, pad and stick presses into one step, confirm or back, applied to the
 * widgets that can be pressed at that moment. Update reads the presses, settles whether play, the
 * pause overlay or the interface gets them, gathers the stops, moves the focus and only then
 * confirms or goes back. The stops hold plain pointers and are gathered anew before a press uses
 * them, while the focus is kept between frames as a Ref. Button clicks are queued with the UI
 * system, not run here.
 */
#include "game/ui/UiNavigator.h"

#include <cmath>
#include <limits>

#include "engine/platform/Input.h"
#include "engine/ui/CanvasGroup.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/UISystem.h"
#include "game/core/GameManager.h"
#include "game/core/SwipeDetector.h"
#include "game/ui/FocusFrame.h"
#include "game/ui/PauseMenu.h"
#include "game/ui/UIManager.h"

HW_REGISTER_COMPONENT(UiNavigator);

using engine::Key;
using engine::PadButton;
using engine::Vec2;

void UiNavigator::DeclareFields(engine::Fields<UiNavigator>& f) {
  f.Add("focusFrameTemplate", &UiNavigator::focusFrameTemplate);
  f.Add("pauseOverlayTemplate", &UiNavigator::pauseOverlayTemplate);
  f.Add("playTarget", &UiNavigator::playTarget);
  f.Add("preferredFocus", &UiNavigator::preferredFocus);
  f.Add("backButtons", &UiNavigator::backButtons);
  f.Add("stickThreshold", &UiNavigator::stickThreshold);
  f.Add("playHint", &UiNavigator::playHint);
  f.Add("keyboardPlayText", &UiNavigator::keyboardPlayText);
  f.Add("padPlayText", &UiNavigator::padPlayText);
}

void UiNavigator::Start() {
  ui_ = GetComponent<UIManager>();
  // Kept before UpdatePlayHint first overwrites the text, or the swipe wording could not be
  // brought back.
  if (playHint) swipeText_ = playHint->text;
  // The overlay first, so the frame is drawn over it too.
  if (pauseOverlayTemplate) {
    // Being under this object puts the overlay's buttons among the children CollectStops searches.
    engine::SceneObject& copy = scene().Instantiate(pauseOverlayTemplate->gameObject(), &transform());
    pauseMenu = copy.GetComponent<PauseMenu>();
    if (pauseMenu) pauseMenu->ui = ui_;
  }
  if (focusFrameTemplate) {
    engine::SceneObject& copy = scene().Instantiate(focusFrameTemplate->gameObject(), &transform());
    focusFrame = copy.GetComponent<FocusFrame>();
    if (focusFrame) focusFrame->Hide();
  }
}

UiNavigator::Presses UiNavigator::Read() {
  const engine::Input& in = engine::Input::Of(scene());
  Presses p;
  auto any = [&](Key a, Key b, PadButton pad) { return in.GetKeyDown(a) || in.GetKeyDown(b) || in.GetPadButtonDown(pad); };
  // One direction a frame, tested in this order: Left and Up pressed together give left.
  if (any(Key::Left, Key::A, PadButton::DpadLeft)) p.dir = {-1, 0};
  else if (any(Key::Right, Key::D, PadButton::DpadRight)) p.dir = {1, 0};
  else if (any(Key::Up, Key::W, PadButton::DpadUp)) p.dir = {0, 1};
  else if (any(Key::Down, Key::S, PadButton::DpadDown)) p.dir = {0, -1};
  // The stick steps once per tilt: it must come back toward the middle before it steps again.
  const Vec2 stick{in.GetPadAxis(engine::PadAxis::LeftX), in.GetPadAxis(engine::PadAxis::LeftY)};
  Vec2 tilt{0, 0};
  // The axis tilted further wins, horizontal on a tie: (0.7, 0.65) is right, not up.
  if (std::fabs(stick.x) >= stickThreshold && std::fabs(stick.x) >= std::fabs(stick.y)) tilt = {stick.x > 0 ? 1.0f : -1.0f, 0};
  else if (std::fabs(stick.y) >= stickThreshold) tilt = {0, stick.y > 0 ? 1.0f : -1.0f};
  // A tilt that swings straight from right to up differs from the held one and steps again. A
  // key's direction goes first, but the tilt is still marked as held below and does not step a
  // frame later.
  if (tilt != Vec2{0, 0} && tilt != stickHeld_ && p.dir == Vec2{0, 0}) p.dir = tilt;
  // Between the two limits the held direction stays. With a threshold of 0.6, a step comes at 0.6
  // and the stick is released below 0.3 on both axes, so trembling around 0.6 does not repeat it.
  if (tilt != Vec2{0, 0}) stickHeld_ = tilt;
  else if (std::fabs(stick.x) < stickThreshold * 0.5f && std::fabs(stick.y) < stickThreshold * 0.5f) stickHeld_ = {0, 0};

  p.confirm = in.GetKeyDown(Key::Enter) || in.GetKeyDown(Key::Space) || in.GetPadButtonDown(PadButton::A) ||
              in.GetPadButtonDown(PadButton::Start);
  p.back = in.GetKeyDown(Key::Escape) || in.GetKeyDown(Key::Backspace) || in.GetPadButtonDown(PadButton::B);
  p.pause = in.GetKeyDown(Key::Escape) || in.GetPadButtonDown(PadButton::Start);
  // The pause keys need no mention: Escape is also back and Start is also confirm.
  p.any = p.dir != Vec2{0, 0} || p.confirm || p.back;
  for (int b = 0; b < static_cast<int>(PadButton::Count); ++b) p.pad = p.pad || in.GetPadButtonDown(static_cast<PadButton>(b));
  p.pad = p.pad || tilt != Vec2{0, 0};
  return p;
}

void UiNavigator::Update() {
  GameManager* gm = ui_ ? ui_->gm.get() : nullptr;
  if (!gm) return;
  const engine::Input& in = engine::Input::Of(scene());
  // Read in play too, so that stickHeld_ stays current and a stick still tilted from steering does
  // not step once the overlay is open.
  const Presses p = Read();
  bool pointer = in.GetMouseButtonDown(0);
  for (const engine::Touch& t : in.touches()) pointer = pointer || t.phase == engine::TouchPhase::Began;
  // A press in the same frame shows the frame again further down, except in play, which returns
  // before that.
  if (pointer) shown_ = false;
  if (p.any) padUsed_ = p.pad;
  // The hint depends on shown_ and padUsed_, and shown_ may still change below, so it is updated
  // as the function returns.
  struct AtEnd {
    UiNavigator* nav;
    ~AtEnd() { nav->UpdatePlayHint(); }
  } atEnd{this};  // whichever way this frame's work ends
  auto hideFrame = [&] {
    if (focusFrame) focusFrame->Hide();
  };

  const bool paused = pauseMenu && pauseMenu->IsOpen();
  bool acts = true;  // false in the frame the overlay opens: that press opened it and is spent
  if (!paused && gm->gameState() == GameStates::gameplay) {
    // In play the same keys steer and fire; only the pause key is the interface's.
    focus_ = nullptr;
    // If the overlay is absent or does not open, the frame goes on as ordinary play.
    if (!p.pause || !pauseMenu || !pauseMenu->Open()) {
      hideFrame();
      return;
    }
    // Start is also confirm, so without this the press that opened the overlay would click its
    // default stop at once. The rest still runs, to put the focus there.
    acts = false;
  } else if (paused && (p.back || p.pause)) {
    pauseMenu->Close();
    focus_ = nullptr;
    hideFrame();
    return;
  }

  if (p.any) shown_ = true;
  if (!shown_ && !p.any) {
    hideFrame();
    return;
  }
  // Taken before Show or Hide below changes it.
  const bool wasShown = focusFrame && focusFrame->shown();
  // Between presses the focus only needs checking; the stops are gathered when something asks.
  if (!p.any && acts && FocusStillLive()) {
    // The rectangle is read anew each frame, so the frame follows a widget that moves.
    if (focusFrame) focusFrame->Show(focus_->screenRect());
    return;
  }
  // Also reached without a press when the focused widget has gone or been covered; the focus then
  // falls to the default stop.
  CollectStops();
  int current = IndexOf(focus_.get());
  if (current < 0) current = DefaultStop();
  // The first press that shows the frame only shows where the focus is.
  if (acts && p.dir != Vec2{0, 0} && current >= 0 && wasShown) {
    const int next = Neighbour(stops_, stops_[static_cast<size_t>(current)].centre, p.dir);
    if (next >= 0) current = next;
  }
  // Set before Confirm, which looks the focus up again: a direction and a confirm in one frame
  // click the stop just moved to.
  focus_ = current >= 0 ? stops_[static_cast<size_t>(current)].rect : nullptr;
  if (acts && p.confirm && current >= 0) Confirm();
  else if (acts && p.back) Back();
  if (shown_ && focus_ && focusFrame) focusFrame->Show(focus_->screenRect());
  else hideFrame();
}

bool UiNavigator::Reachable(const engine::Button& button) const {
  if (!button.gameObject().activeInHierarchy() || !button.IsInteractable()) return false;
  const auto* rt = button.GetComponent<engine::RectTransform>();
  if (!rt) return false;
  const engine::UiRect r = rt->screenRect();
  if (r.size.x <= 0.0f || r.size.y <= 0.0f) return false;
  engine::UISystem& uiSystem = engine::UISystem::Of(scene());
  // Only the centre is tried, so a button covered there is out of reach even if its edges are
  // free.
  return engine::UISystem::HandlerOf(uiSystem.Raycast(r.center())) == &button;
}

// Applies the rules of CollectStops to the focused widget alone, which spares a raycast for every
// other button. The two must agree: a widget accepted there but not here would have the stops
// gathered every frame.
bool UiNavigator::FocusStillLive() const {
  if (!focus_) return false;
  if (focus_.get() == playTarget.get()) return PlayTargetLive();
  const engine::Button* button = focus_->GetComponent<engine::Button>();
  const engine::Button* hudMenu = ui_ ? ui_->uiElemetns.ingameMenuButton.get() : nullptr;
  return button && button != hudMenu && Reachable(*button);
}

bool UiNavigator::PlayTargetLive() const {
  const GameManager* gm = ui_ ? ui_->gm.get() : nullptr;
  if (!gm || gm->gameState() != GameStates::menu || !ui_->canSwipe || !gm->sDetector || !playTarget ||
      !playTarget->gameObject().activeInHierarchy() || engine::CanvasGroup::AlphaAbove(playTarget->transform()) <= 0.0f)
    return false;
  // Uncovered: a panel opening over it (swipes are still allowed for a moment then) hides it.
  const engine::Graphic* over = engine::UISystem::Of(scene()).Raycast(playTarget->screenRect().center());
  // Unlike for a button, hitting nothing at all also counts as uncovered.
  return !over || over->transform().IsChildOf(playTarget->transform());
}

void UiNavigator::CollectStops() {
  stops_.clear();
  scratch_.clear();
  gameObject().GetComponentsInChildren<engine::Button>(scratch_);
  // The in-game menu button is reached through the pause overlay, which asks it first.
  const engine::Button* hudMenu = ui_ ? ui_->uiElemetns.ingameMenuButton.get() : nullptr;
  for (engine::Button* b : scratch_) {
    if (b == hudMenu || !Reachable(*b)) continue;
    auto* rt = b->GetComponent<engine::RectTransform>();
    stops_.push_back({rt, b, rt->screenRect().center()});
  }
  // The missing button is what tells Confirm to start the level.
  if (PlayTargetLive()) stops_.push_back({playTarget.get(), nullptr, playTarget->screenRect().center()});
}

int UiNavigator::IndexOf(const engine::RectTransform* rect) const {
  if (!rect) return -1;
  for (size_t i = 0; i < stops_.size(); ++i)
    if (stops_[i].rect == rect) return static_cast<int>(i);
  return -1;
}

int UiNavigator::DefaultStop() const {
  // The list's order decides, not the stops': the first name wins wherever its widget stands.
  for (const std::string& name : preferredFocus)
    for (size_t i = 0; i < stops_.size(); ++i)
      if (stops_[i].rect->gameObject().name() == name) return static_cast<int>(i);
  // Else the top-most, then left-most: where a reader starts.
  int best = -1;
  for (size_t i = 0; i < stops_.size(); ++i) {
    if (best < 0) {
      best = static_cast<int>(i);
      continue;
    }
    const Vec2 a = stops_[i].centre, b = stops_[static_cast<size_t>(best)].centre;
    // Heights within one pixel are one row. Against a best of (300, 500), a stop at (100, 499.5)
    // wins by being further left, while one at (100, 498) is a lower row and loses.
    if (a.y > b.y + 1.0f || (std::fabs(a.y - b.y) <= 1.0f && a.x < b.x)) best = static_cast<int>(i);
  }
  return best;
}

// Going right from (0, 0), a stop at (100, 0) scores 100 and one at (60, 30) scores 60 + 2 * 30 =
// 120, so the one straight ahead wins though it is further away. There is no wrapping: at the edge
// the result is -1 and Update leaves the focus where it is.
int UiNavigator::Neighbour(const std::vector<Stop>& stops, Vec2 from, Vec2 dir) {
  constexpr float kSideways = 2.0f;  // a stop off to the side is this much further than one ahead
  int best = -1;
  float bestScore = std::numeric_limits<float>::max();
  for (size_t i = 0; i < stops.size(); ++i) {
    const Vec2 d = stops[i].centre - from;
    const float ahead = d.x * dir.x + d.y * dir.y;
    // This also leaves out the stop the move starts from, whose distance is zero.
    if (ahead <= 1.0f) continue;
    const float side = std::fabs(d.x * dir.y - d.y * dir.x);
    const float score = ahead + kSideways * side;
    // On equal scores the stop gathered first stays.
    if (score < bestScore) {
      bestScore = score;
      best = static_cast<int>(i);
    }
  }
  return best;
}

void UiNavigator::Confirm() {
  const int i = IndexOf(focus_.get());
  if (i < 0) return;
  const Stop& stop = stops_[static_cast<size_t>(i)];
  // A stop without a button got in through PlayTargetLive, which requires ui_, so the other branch
  // uses it unchecked.
  if (stop.button) {
    // The same click as a tap, at the next frame's start, if the button still takes it then.
    engine::UISystem::Of(scene()).QueueClick(*stop.button);
  } else if (GameManager* gm = ui_->gm.get(); gm && gm->sDetector) {
    gm->sDetector->TryStartLevel();
  }
}

void UiNavigator::UpdatePlayHint() {
  if (!playHint) return;
  const std::string& wanted = !shown_ ? swipeText_ : (padUsed_ ? padPlayText : keyboardPlayText);
  if (playHint->text != wanted) playHint->text = wanted;
}

// Searches the stops gathered this frame, so a back button that is hidden or covered is passed
// over for the next name. With no match the press does nothing.
void UiNavigator::Back() {
  for (const std::string& name : backButtons)
    for (const Stop& stop : stops_)
      if (stop.button && stop.rect->gameObject().name() == name) {
        engine::UISystem::Of(scene()).QueueClick(*stop.button);
        return;
      }
}
