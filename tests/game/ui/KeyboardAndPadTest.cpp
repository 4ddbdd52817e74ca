// The interface under keyboard and controller: a focus that moves between what a tap could press,
// confirm and back, starting a level without a swipe, and the pause overlay during play. All of it
// on the game's real content and interface.

#include <set>

#include <gtest/gtest.h>

#include "engine/platform/Input.h"
#include "engine/platform/Prefs.h"
#include "engine/ui/Button.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"
#include "engine/ui/UiInput.h"
#include "game/core/GameManager.h"
#include "game/core/SwipeDetector.h"
#include "game/player/Player.h"
#include "game/ui/FocusFrame.h"
#include "game/ui/PauseMenu.h"
#include "game/ui/UIManager.h"
#include "game/ui/UiNavigator.h"
#include "tests/game/support/GameFixture.h"

using engine::Key;
using engine::PadButton;

namespace {
// Boots the whole game into its menu and feeds it raw key and pad events, so the tests go through
// the same input path as a player.
struct PadFixture : GameFixture {
  PadFixture() {
    BootFromData();
    Frames(1);  // the interface follows the menu state
  }
  engine::Input& in() { return engine::Input::Of(scene); }
  // The navigator sits on the same object as the UIManager, and the pause menu is reached through
  // the navigator.
  UiNavigator& nav() { return *gm().uiManager->GetComponent<UiNavigator>(); }
  PauseMenu& pause() { return *nav().pauseMenu; }
  // Press and release both arrive before the one frame that handles them. To hold a key over
  // several frames, a test calls KeyDown itself and releases it later.
  void Tap(engine::Key k) {
    in().KeyDown(k);
    in().KeyUp(k);
    Frames(1);
  }
  void Pad(PadButton b) {
    in().PadButtonDown(b);
    in().PadButtonUp(b);
    Frames(1);
  }
  // An empty name stands for no focus, so comparisons with a button's name fail cleanly instead of
  // following a null pointer.
  std::string Focused() { return nav().focused() ? nav().focused()->gameObject().name() : ""; }
  void Play() {
    // A menu just rebuilt has its new cannon a few frames later; until then nothing can start.
    ASSERT_TRUE(RunUntil([&] { return gm().gameState() == GameStates::menu && gm().player; }, 1.0f));
    // One press is enough, even with no focus showing: a confirm puts the focus on the play hint
    // and presses it as well. A direction would only show the focus.
    Tap(Key::Enter);
    ASSERT_TRUE(RunUntilState(GameStates::gameplay, 5.0f));
    Frames(1);
  }
  // Shots are counted as the children of the player's parentGo, so the tests compare this number
  // before, during and after a pause.
  int Fired() { return gm().player->parentGo->transform().childCount(); }
};
}  // namespace

TEST(KeyboardAndPad, AConfirmPressInTheMenuStartsTheLevelUnderTheSwipesRules) {
  PadFixture g;
  ASSERT_EQ(g.gm().gameState(), GameStates::menu);
  g.Tap(Key::Enter);
  EXPECT_EQ(g.Focused(), "SwipeHint") << "the play hint is the menu's first stop";
  EXPECT_TRUE(g.RunUntilState(GameStates::gameplay, 5.0f));

  // The swipe's rules, whoever asks: only in the menu, only while swiping is allowed, once a stay.
  PadFixture h;
  // Asked directly, without a key or a swipe, so the answers come from the detector's own rules
  // alone.
  SwipeDetector& swipe = *h.gm().sDetector;
  h.gm().uiManager->canSwipe = false;
  EXPECT_FALSE(swipe.TryStartLevel()) << "not while the tabs or a panel are up";
  h.gm().uiManager->canSwipe = true;
  EXPECT_TRUE(swipe.TryStartLevel());
  EXPECT_FALSE(swipe.TryStartLevel()) << "the level-start sequence leaves the menu only a frame later";
  // By now the level start has left the menu, so the last refusal below is due to the state and no
  // longer to the earlier start.
  h.Frames(3);
  EXPECT_NE(h.gm().gameState(), GameStates::menu);
  EXPECT_FALSE(swipe.TryStartLevel());
}

TEST(KeyboardAndPad, DirectionsMoveTheFocusAmongWhatATapCouldPressAndATapHidesIt) {
  PadFixture g;
  engine::Text& hint = *g.nav().playHint;
  // Copied before any key is pressed, because the hint's text changes with the device in use and
  // must come back after a click.
  const std::string swipeText = hint.text;
  g.Tap(Key::Down);
  ASSERT_EQ(g.Focused(), "SwipeHint") << "the first press only shows the focus";
  ASSERT_TRUE(g.nav().focusFrame->shown());
  EXPECT_EQ(hint.text, g.nav().keyboardPlayText) << "the hint says how to play with what is in hand";
  g.Tap(Key::Down);
  // Any of the four will do: which one is nearest depends on the layout, and the test should
  // survive a moved card.
  const std::set<std::string> cards{"TabButton", "FireRateButton", "GiantPowerButton", "RewardButton"};
  EXPECT_EQ(cards.count(g.Focused()), 1u) << g.Focused() << ": the upgrade cards lie below the hint";
  // The frame stands around its widget, over everything.
  const engine::UiRect frame = g.nav().focusFrame->GetComponent<engine::RectTransform>()->screenRect();
  const engine::UiRect widget = g.nav().focused()->screenRect();
  // Containing two opposite corners is enough to contain the whole rectangle.
  EXPECT_TRUE(frame.Contains(widget.min) && frame.Contains(widget.max()));
  g.Tap(Key::Up);
  EXPECT_EQ(g.Focused(), "SwipeHint") << "and back up";
  // W has to act like the up arrow; the checks with the settings open use S and W in the same way.
  g.Tap(Key::W);
  EXPECT_EQ(g.Focused(), "SettingsButton") << "the one stop above the hint";
  g.Tap(Key::Up);
  EXPECT_EQ(g.Focused(), "SettingsButton") << "nothing further up: the focus stays";

  // With the settings open only its card's buttons are stops, and back closes it.
  ASSERT_TRUE(engine::PressButton(g.scene, "SettingsButton"));
  // Long enough for the settings to open, yet short enough that swiping is still allowed. In that
  // gap the play hint could wrongly remain a stop, which the next key press tests.
  g.Frames(4);
  ASSERT_TRUE(g.gm().uiManager->isSettingsOpen);
  ASSERT_TRUE(g.gm().uiManager->canSwipe) << "swipes stay allowed for a moment after it opens";
  const std::set<std::string> card{"SoundButton", "VibrateButton", "AboutButton", "SettingsCloseButton"};
  g.Tap(Key::Down);
  EXPECT_EQ(card.count(g.Focused()), 1u) << g.Focused() << ": the covered play hint is no stop";
  // Lets the opening moment pass, so the same rule is checked again once the settings have
  // settled.
  g.Simulate(1.0f);
  // Runs in all four directions and past the ends of the card; wherever the focus goes, it must
  // not slip to the menu behind.
  for (engine::Key k : {Key::Down, Key::Down, Key::Up, Key::Right, Key::Left, Key::S, Key::W}) {
    g.Tap(k);
    EXPECT_EQ(card.count(g.Focused()), 1u) << g.Focused();
  }
  g.Tap(Key::Escape);
  g.Frames(1);
  EXPECT_FALSE(g.gm().uiManager->isSettingsOpen);

  g.Pad(PadButton::DpadDown);
  EXPECT_EQ(hint.text, g.nav().padPlayText);
  g.in().MouseDown({540, 300});
  g.Frames(1);
  EXPECT_FALSE(g.nav().focusFrame->shown()) << "a tap or click puts the focus away";
  EXPECT_EQ(hint.text, swipeText);
  g.in().MouseUp({540, 300});
  g.Frames(1);
}

TEST(KeyboardAndPad, TheDefeatAndVictoryScreensTakeAConfirmOnTheirButtons) {
  PadFixture g;
  g.Play();
  // The state is set directly, so the test needs no lost battle to reach the defeat screen.
  g.gm().SetGameState(GameStates::defeat);
  g.Frames(1);
  g.Pad(PadButton::A);
  EXPECT_EQ(g.Focused(), "RetryButton");
  // The press has already moved the focus, but the button's click takes effect a frame later, so
  // the state is read after this step.
  g.Frames(1);
  EXPECT_EQ(g.gm().gameState(), GameStates::menu) << "retry went back to the menu";

  g.Play();
  g.gm().SetGameState(GameStates::victory);
  // Setting the victory state does not by itself bring up the victory screen, so it is shown
  // explicitly.
  g.gm().uiManager->ShowVictory(true);
  g.Frames(1);
  g.Tap(Key::Space);
  EXPECT_EQ(g.Focused(), "NextLevelButton");
  g.Frames(1);
  EXPECT_FALSE(g.gm().uiManager->uiElemetns.nextLevel->interactable) << "pressed: it waits to lead on";
  g.Tap(Key::Space);
  EXPECT_NE(g.Focused(), "NextLevelButton") << "a button that takes no press is no stop";
}

TEST(KeyboardAndPad, EscapeDuringPlayPausesTimeAndTheCannonUntilContinued) {
  PadFixture g;
  // Escape is tried in the menu first, where it must not open the overlay.
  g.Tap(Key::Escape);
  EXPECT_FALSE(g.pause().IsOpen()) << "no pause in the menu";
  g.Play();
  // At this rate ten frames with Space held must already have produced a shot. The ASSERT below
  // insists on it, since comparing zero with zero would prove nothing about the pause.
  g.gm().playerShared.currentFireRate = 0.1f;
  // Held, not tapped: the key stays down through the whole pause and is released near the end of
  // the test.
  g.in().KeyDown(Key::Space);
  g.Frames(10);
  const int fired = g.Fired();
  ASSERT_GT(fired, 0);
  g.Tap(Key::Escape);
  ASSERT_TRUE(g.pause().IsOpen());
  EXPECT_EQ(g.scene.time().timeScale, 0.0f);
  EXPECT_TRUE(g.pause().screen->activeInHierarchy());
  EXPECT_EQ(g.Focused(), "ContinueButton");
  // With a time scale of zero each frame adds nothing, so the clock can be compared for exact
  // equality after sixty frames.
  const float clock = g.scene.time().time;
  // Pressed while the overlay is open and kept down, to show that steering is ignored now and
  // picked up after continuing.
  g.in().KeyDown(Key::Right);
  g.Frames(60);
  EXPECT_EQ(g.scene.time().time, clock);
  EXPECT_EQ(g.Fired(), fired) << "nothing fires under the overlay";
  EXPECT_EQ(g.gm().player->mouseX, 0.0f) << "nor steers";
  EXPECT_EQ(g.gm().gameState(), GameStates::gameplay);

  g.Tap(Key::Escape);
  EXPECT_FALSE(g.pause().IsOpen());
  EXPECT_EQ(g.scene.time().timeScale, 1.0f);
  EXPECT_FALSE(g.pause().screen->activeInHierarchy());
  // Space and Right are still down, so firing and steering must resume without a new press.
  g.Frames(30);
  EXPECT_GT(g.Fired(), fired);
  EXPECT_GT(g.gm().player->mouseX, 0.0f);
  g.in().KeyUp(Key::Space);
  g.in().KeyUp(Key::Right);

  // The controller: Start opens, B continues; Start on the overlay continues too.
  g.Pad(PadButton::Start);
  EXPECT_TRUE(g.pause().IsOpen()) << "the same Start press does not also close it";
  g.Pad(PadButton::B);
  EXPECT_FALSE(g.pause().IsOpen());
  // Two separate presses: the first opens the overlay and the second closes it.
  g.Pad(PadButton::Start);
  g.Pad(PadButton::Start);
  EXPECT_FALSE(g.pause().IsOpen());
}

TEST(KeyboardAndPad, ThePausesSoundAndVibrationAreTheSettingsOwnToggles) {
  PadFixture g;
  g.Play();
  g.Tap(Key::Escape);
  UIManager& ui = *g.gm().uiManager;
  // The starting values are read instead of assumed, so the checks hold whichever way the toggles
  // begin.
  const bool sound = ui.isSoundOn, vibrate = ui.isVibrateOn;
  ASSERT_EQ(g.Focused(), "ContinueButton") << "opened from the keyboard, the focus shows at once";
  g.Tap(Key::Down);
  EXPECT_EQ(g.Focused(), "PauseSoundButton");
  g.Tap(Key::Enter);
  // Gives the button's click its frame before the setting, the stored value and the label are
  // read.
  g.Frames(1);
  EXPECT_EQ(ui.isSoundOn, !sound);
  // The fallback of 1 matters: if sound was on, 0 is expected, and a preference that was never
  // written would read as 1 and fail.
  EXPECT_EQ(g.prefs.GetInt("SFX", 1), sound ? 0 : 1);
  EXPECT_EQ(g.pause().soundLabel->text, std::string("SOUND  ") + (sound ? "OFF" : "ON"));
  g.Tap(Key::Down);
  g.Tap(Key::Enter);
  g.Frames(1);
  EXPECT_EQ(ui.isVibrateOn, !vibrate);
  EXPECT_EQ(g.prefs.GetInt("VIBRATE", 1), vibrate ? 0 : 1);
  EXPECT_TRUE(g.pause().IsOpen()) << "toggles leave the game paused";
}

TEST(KeyboardAndPad, ThePausesMenuIsTheInGameMenuButtonsClickAndOnlyWhenThatButtonCanBePressed) {
  PadFixture g;
  g.Play();
  // The overlay's menu button follows this one from the play screen, so the test changes this one
  // and watches the other.
  engine::Button& hudMenu = *g.gm().uiManager->uiElemetns.ingameMenuButton;
  g.Tap(Key::Escape);
  hudMenu.interactable = false;  // as when the flow forbids leaving
  g.Frames(1);
  EXPECT_FALSE(g.pause().CanGoToMenu());
  EXPECT_FALSE(g.pause().menuButton->interactable);
  // A button that is not interactable refuses the press, so no click is left to arrive in the next
  // frames.
  EXPECT_FALSE(engine::PressButton(g.scene, "PauseMenuButton"));
  g.Frames(2);
  EXPECT_TRUE(g.pause().IsOpen());
  EXPECT_EQ(g.gm().gameState(), GameStates::gameplay);

  hudMenu.interactable = true;
  g.Frames(1);
  int menuClicks = 0;
  // Added beside the listeners the button already has, so it counts clicks without replacing what
  // the button does. A count of one shows that the overlay goes through this button, and does so
  // once.
  hudMenu.onClick.AddListener([&] { ++menuClicks; });
  ASSERT_TRUE(engine::PressButton(g.scene, "PauseMenuButton"));
  g.Frames(3);
  EXPECT_EQ(menuClicks, 1);
  EXPECT_EQ(g.gm().gameState(), GameStates::menu);
  EXPECT_FALSE(g.pause().IsOpen());
  // Time must run again after leaving by this route too, not just after continuing.
  EXPECT_EQ(g.scene.time().timeScale, 1.0f);
  EXPECT_TRUE(g.RunUntil([&] { return static_cast<bool>(g.gm().player); }, 1.0f)) << "the menu's new level is built";
}
