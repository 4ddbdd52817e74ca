/*
 * Runs the interface manager against a full scripted scene and checks what the player would see
 * and what is stored or paid. Each test builds its own InterfaceFixture, moves the game with
 * Enter, lets time pass with Frames or Simulate, and presses buttons by name. It then reads the
 * result from the widgets in uiElemetns, the coin balance, the stored preferences and the counters
 * of the scripted advertisements. Order matters throughout: stored values go in before the step
 * that reads them, and timed effects are checked on both sides of their delay.
 */
#include <gtest/gtest.h>

#include "engine/anim/Animator.h"
#include "engine/ui/Button.h"
#include "engine/ui/CanvasGroup.h"
#include "engine/ui/Image.h"
#include "engine/ui/Text.h"
#include "game/core/GameManager.h"
#include "game/audio/AudioManager.h"
#include "game/audio/Vibration.h"
#include "game/economy/Economy.h"
#include "game/services/InAppReviewController.h"
#include "game/ui/CoinSpawner.h"
#include "game/ui/FillerBar.h"
#include "game/ui/UIStages.h"
#include "game/ui/RewardedSpinner.h"
#include "game/ui/UIManager.h"
#include "tests/game/ui/InterfaceFixture.h"

namespace {
// Paths for At and Shown start at the screen's name. Press takes a bare button name, or a path
// that starts with Interface/ in front of the screen.
const char* kTabs = "Menu/Upgrades/TabsParent";
const char* kFireButton = "Menu/Upgrades/TabsParent/Tab0/FireRateButton";

// The component is used without a null check, so the path must lead to the object that carries the
// Text itself, not to its parent.
std::string TextAt(InterfaceFixture& f, const std::string& path) { return f.At(path).GetComponent<engine::Text>()->text; }
}  // namespace

// One fixture goes through all the rows, so each row also checks that the screen of the row before
// was taken down. Entering victory still shows Gameplay and not Victory: the victory screen comes
// up only with ShowVictory(true), which the next test covers.
TEST(UIManager, EachStateShowsItsScreenAndPauseFreezeAndCelebrateShowNone) {
  InterfaceFixture f;
  struct Case {
    GameStates state;
    bool menu, gameplay, defeat, victory;
  };
  // Menu stands in the table twice. The second time it follows pause, which shows no screen, so
  // the menu has to come back from nothing.
  const Case cases[] = {
      {GameStates::menu, true, false, false, false},     {GameStates::gameplay, false, true, false, false},
      {GameStates::defeat, false, false, true, false},   {GameStates::victory, false, true, false, false},
      {GameStates::pause, false, false, false, false},   {GameStates::menu, true, false, false, false},
      {GameStates::freeze, false, false, false, false},  {GameStates::gameplay, false, true, false, false},
      {GameStates::celebrate, false, false, false, false},
  };
  for (const Case& c : cases) {
    f.Enter(c.state);
    const std::string name(engine::EnumName(c.state));
    EXPECT_EQ(f.Shown("Menu"), c.menu) << name;
    EXPECT_EQ(f.Shown("Gameplay"), c.gameplay) << name;
    EXPECT_EQ(f.Shown("Defeat"), c.defeat) << name;
    EXPECT_EQ(f.Shown("Victory"), c.victory) << name;
    EXPECT_EQ(f.ui->tempGameState, c.state) << name;
  }
}

// Entering the state is not enough to bring up the screen. ShowVictory(true) swaps Gameplay for
// Victory and starts the needle, and thirty further frames in the same state must not undo the
// swap.
TEST(UIManager, TheLevelVictoryScreenSwingsTheNeedleAndStaysWhileTheStateIsVictory) {
  InterfaceFixture f;
  f.Enter(GameStates::gameplay);
  f.Enter(GameStates::victory);
  engine::Animator& needle = *f.ui->uiElemetns.luckyWheelAnimator;
  EXPECT_FALSE(needle.enabled()) << "still till the level is won";
  f.ui->ShowVictory(true);
  f.Frames(30);
  EXPECT_TRUE(f.Shown("Victory"));
  EXPECT_FALSE(f.Shown("Gameplay"));
  EXPECT_TRUE(needle.enabled());
  // The position is sampled and compared ten frames later. Only a difference is asked for, since
  // the needle may be moving either way at that moment.
  const float x = f.ui->uiElemetns.luckyWheel->anchoredPosition().x;
  f.Frames(10);
  EXPECT_NE(f.ui->uiElemetns.luckyWheel->anchoredPosition().x, x) << "the needle swings";
}

TEST(UIManager, TheLuckyWheelPaysByTheNeedlesDistanceFromTheMiddle) {
  // The rows sit on the edges of the bands. A distance up to 55 pays 3, up to 165 pays 2 and
  // anything beyond pays 1.5, so 55 and 56 differ, as do 165 and 166. The sign does not count: -55
  // pays the same as 55.
  const std::pair<float, float> cases[] = {{165, 2}, {-166, 1.5f}, {55, 3}, {56, 2}, {0, 3}, {-55, 3}, {-165, 2}, {262, 1.5f}};
  for (auto [x, factor] : cases) EXPECT_EQ(UIManager::MultiplierAt(x), factor) << x;
  InterfaceFixture f;
  // ComputeMultiplier takes the needle's present x and applies the same bands: -120 is 120 from
  // the middle, more than 55 and less than 165, so the factor is 2.
  f.ui->uiElemetns.luckyWheel->SetAnchoredPosition({-120, 0});
  EXPECT_EQ(f.ui->ComputeMultiplier(), 2.0f);
}

TEST(UIManager, AnUpgradeShowsItsPriceWhenAffordableTheAdvertWhenNotAndMaxAtTheCap) {
  InterfaceFixture f;
  // Asked before any level is stored, so this is the price at the starting level, which is 1. The
  // first two rows store level 1 and can therefore expect the same number.
  const int price = f.economy->CalculateFireRatePrice();
  struct Case {
    int balance, level;
    bool price, ad;
    std::string text;
  };
  // One coin short brings the advert, and the exact price is already enough. At level 100 the
  // balance of 0 no longer matters: the price plate returns with MAX and no advert is offered.
  const Case cases[] = {
      {price - 1, 1, false, true, "$" + std::to_string(price)},
      {price, 1, true, false, "$" + std::to_string(price)},
      {0, 100, true, false, "MAX"},
  };
  for (const Case& c : cases) {
    f.gm->playerShared.currencyBalance = c.balance;
    f.prefs.SetInt("fireRateLevel", c.level);
    // Balance and level are written behind the manager's back, so the menu is entered again and
    // given a frame before its widgets are read.
    f.Enter(GameStates::menu);
    f.Frames(1);
    const std::string at = kFireButton;
    EXPECT_EQ(f.Shown(at + "/Price"), c.price) << c.balance << "/" << c.level;
    EXPECT_EQ(f.Shown(at + "/Ad"), c.ad) << c.balance << "/" << c.level;
    EXPECT_EQ(f.Shown(at + "/Spinner"), c.ad) << c.balance << "/" << c.level;
    // The text is checked in the first row too, where the price plate is hidden, so it must be
    // kept up to date while out of sight.
    EXPECT_EQ(TextAt(f, at + "/Price/PriceText"), c.text);
    EXPECT_EQ(TextAt(f, "Menu/Upgrades/TabsParent/Tab0/LevelText"), "LEVEL " + std::to_string(c.level));
    // A button locked for lack of coins could never start the advertisement that pays for the
    // upgrade instead.
    EXPECT_TRUE(f.At(at).GetComponent<engine::Button>()->IsInteractable()) << "pressable in every case";
    EXPECT_EQ(TextAt(f, "Menu/TopBar/CoinBadge/MenuMoneyText"), std::to_string(c.balance));
  }
}

TEST(UIManager, AnUpgradeIsPaidByCoinsOrWhenShortByARewardedAdvertisement) {
  InterfaceFixture f;
  const int price = f.economy->CalculateFireRatePrice();
  // Five coins more than the price, so that the purchase leaves a remainder of 5. That is too
  // little for the next level, which sends the second press to the advertisement.
  f.gm->playerShared.currencyBalance = price + 5;
  f.Enter(GameStates::menu);
  f.Frames(1);
  ASSERT_TRUE(f.Press("FireRateButton"));
  EXPECT_EQ(f.economy->GetFireRateLevel(), 2);
  EXPECT_EQ(f.balance(), 5);
  EXPECT_EQ(f.ads->rewardedRequests, 0);
  EXPECT_EQ(f.Count("click_ui@1"), 1);

  f.ads->ready = false;  // the advertisement the purchase uses is gone
  // The level rises from 2 to 3 while the balance stays at 5, so an upgrade paid by advertisement
  // must not touch the coins.
  ASSERT_TRUE(f.Press("FireRateButton"));
  EXPECT_EQ(f.ads->rewardedRequests, 1);
  EXPECT_EQ(f.economy->GetFireRateLevel(), 3) << "the scripted advertisement pays";
  EXPECT_EQ(f.balance(), 5);
  EXPECT_TRUE(f.ui->uiElemetns.menuFireSpinner->_image->enabled()) << "the spinner waits for the next advertisement";
  f.ads->ready = true;
  // The ready flag is flipped between frames, so the spinner needs one frame to notice it and
  // switch its image off.
  f.Frames(1);
  EXPECT_FALSE(f.ui->uiElemetns.menuFireSpinner->_image->enabled());
}

TEST(UIManager, ProgressPointsShowThePlayedLevelsAndTheBossesAhead) {
  InterfaceFixture f;
  // The row is cut to four points before the menu is entered, because entering is what draws them.
  // Five completed levels then put the current one at point 1, in keeping with 5 % 4 = 1, and the
  // bar is filled to one of the three gaps between four points.
  f.ui->uiElemetns.progressPoints.resize(4);
  f.prefs.SetInt("totalLevelCompleted", 5);
  f.Enter(GameStates::menu);
  const auto& points = f.ui->uiElemetns.progressPoints;
  EXPECT_TRUE(points[0]->enabled());
  EXPECT_TRUE(points[1]->enabled());
  EXPECT_TRUE(points[2]->enabled()) << "a boss level stays visible ahead";
  EXPECT_FALSE(points[3]->enabled());
  EXPECT_FLOAT_EQ(f.ui->uiElemetns.fillerBar->fillAmount, 1.0f / 3.0f);
  EXPECT_EQ(points[1]->color, f.ui->uiElemetns.currentLevelColor);
  // The extra parentheses are needed: without them the preprocessor would split the braces at
  // their commas and pass too many arguments to the macro.
  EXPECT_EQ(points[0]->color, (engine::Color{1, 1, 1, 1}));
  // The text counts the level about to be played, so 5 completed levels give 6.
  EXPECT_EQ(f.ui->uiElemetns.progressLevelText->text, "LV. 6");
}

// The wait is measured from the last message shown, not from the last one asked for. The message
// at 1.9 s is dropped and does not restart the wait, so the one at 2.1 s gets through although it
// comes only 0.2 s after the dropped one.
TEST(UIManager, MessagesCloserThanTheBreathAreDroppedAndTheFirstShowsAtOnce) {
  InterfaceFixture f;
  engine::Text& message = *f.ui->uiElemetns.errorMessage;
  // The first message has to come this early to mean anything: if the time of the last message
  // simply started at zero, a message at 0.1 s would look too close to it and be dropped.
  ASSERT_LT(f.scene.time().time, 0.1f);
  f.ui->ShowErrorPanel("first");
  EXPECT_EQ(message.text, "first") << "a message in the game's first seconds is shown";
  f.Simulate(1.9f);
  f.ui->ShowErrorPanel("dropped");
  EXPECT_EQ(message.text, "first");
  f.Simulate(0.2f);
  f.ui->ShowErrorPanel("second");
  EXPECT_EQ(message.text, "second") << "2.1 s after the first";
  f.Simulate(3.0f);
  f.ui->ShowErrorPanel("third");
  EXPECT_EQ(message.text, "third");
  // Four messages were asked for and three shown, so a dropped message makes no sound either.
  EXPECT_EQ(f.Count("warning@1"), 3);
}

TEST(UIManager, TheDefeatScreenShowsTheCoinsFlownInTheLevelAndClearsTheCount) {
  InterfaceFixture f;
  f.Enter(GameStates::gameplay);
  f.ui->uiElemetns.coinSpawner->AddCoin(engine::Vec3{500, 500, 0}, 6, true);
  f.Enter(GameStates::defeat);
  EXPECT_EQ(TextAt(f, "Defeat/Card/Collected/LoseRewardAmountText"), "6");
  // The text still says 6 while the count is already 0, so the screen must copy the count before
  // clearing it. In the other order it would show 0.
  EXPECT_EQ(f.ui->uiElemetns.coinSpawner->numberOfCollectedCoins, 0);
  ASSERT_TRUE(f.Press("RetryButton"));
  f.Enter(GameStates::defeat);
  // No coin was added since the first defeat. A text left over from then would still say 6, so it
  // has to be written again each time the screen is entered.
  EXPECT_EQ(TextAt(f, "Defeat/Card/Collected/LoseRewardAmountText"), "0");
}

TEST(UIManager, ATabButtonSlidesItsCardUpAndSwipesStayOffUntilTheTabsClose) {
  InterfaceFixture f;
  f.Enter(GameStates::menu);
  UIElements& e = f.ui->uiElemetns;
  // The resting position is taken before anything moves, as it is what the slide back has to
  // return to.
  const engine::Vec2 home = e.tabsParent->anchoredPosition();
  EXPECT_EQ(f.ui->tabsDefaultPosition, home);
  EXPECT_FALSE(e.seperator->gameObject().activeSelf());
  // The path picks the button under Tab2, so the card that must move is tabs[2].
  ASSERT_TRUE(f.Press("Interface/" + std::string(kTabs) + "/Tab2/TabButton"));
  EXPECT_TRUE(f.ui->isTabsOpen);
  EXPECT_FALSE(f.ui->canSwipe);
  EXPECT_TRUE(e.seperator->gameObject().activeSelf());
  EXPECT_TRUE(e.closeTabs->gameObject().activeSelf());
  EXPECT_EQ(f.Count("open_ui@1"), 1);
  // The order of siblings decides what is drawn on top. The chosen card goes last and the
  // separator just before it, which leaves the other cards beneath the separator.
  const int last = e.tabsParent->transform().childCount() - 1;
  EXPECT_EQ(e.tabs[2]->transform().GetSiblingIndex(), last) << "the chosen card above the separator";
  EXPECT_EQ(e.seperator->transform().GetSiblingIndex(), last - 1);
  f.Simulate(0.4f);
  // The parent moves, not the card. Taking the card's own offset from (0, 180) brings that card to
  // (0, 180) whichever one was chosen: a card at (300, 0) would need its parent at (-300, 180).
  EXPECT_EQ(e.tabsParent->anchoredPosition(), engine::Vec2(0, 180) - e.tabs[2]->anchoredPosition());
  EXPECT_FALSE(f.ui->canSwipe);
  EXPECT_TRUE(f.At("Menu/TopBar").GetComponent<engine::Animator>()->GetBool("isTabOpen"));

  ASSERT_TRUE(f.Press("CloseTabs"));
  // Closing works in two steps. Swipes come back with the press, while the separator and the close
  // button stay until the cards are home.
  EXPECT_TRUE(f.ui->canSwipe);
  EXPECT_TRUE(e.seperator->gameObject().activeSelf()) << "until the slide back ends";
  f.Simulate(0.4f);
  // Compared exactly, so the slide must finish on the stored position and not merely near it.
  EXPECT_EQ(e.tabsParent->anchoredPosition(), home);
  EXPECT_FALSE(e.seperator->gameObject().activeSelf());
  EXPECT_FALSE(e.closeTabs->gameObject().activeSelf());
  EXPECT_FALSE(f.At("Menu/TopBar").GetComponent<engine::Animator>()->GetBool("isTabOpen"));
}

TEST(UIManager, SettingsStopSwipesHalfASecondLaterAndTheTogglesAreStoredAtOnce) {
  InterfaceFixture f;
  f.Enter(GameStates::menu);
  UIElements& e = f.ui->uiElemetns;
  ASSERT_TRUE(f.Press("SettingsButton"));
  EXPECT_TRUE(e.settingPanelAnimator->GetBool("isSettingsOn"));
  EXPECT_TRUE(f.ui->canSwipe);
  // Just past the half second. The press opens the panel at once but leaves swipes on until the
  // delay is over.
  f.Simulate(0.55f);
  EXPECT_FALSE(f.ui->canSwipe);

  ASSERT_TRUE(f.Press("SoundButton"));
  EXPECT_FALSE(f.ui->isSoundOn);
  // The fallback passed to GetInt is the opposite of the value expected, here and in the reads
  // below, so a key that was never written fails the check instead of passing by default.
  EXPECT_EQ(f.prefs.GetInt("SFX", 1), 0);
  EXPECT_FALSE(f.prefs.hasUnsavedChanges()) << "flushed, so a crash right after keeps it";
  // The icon's alpha shows the switch: 0.2 for off and 1 for on.
  EXPECT_FLOAT_EQ(e.soundImage->color.a, 0.2f);
  ASSERT_TRUE(f.Press("VibrateButton"));
  EXPECT_EQ(f.prefs.GetInt("VIBRATE", 1), 0);
  EXPECT_FALSE(f.prefs.hasUnsavedChanges());
  EXPECT_FLOAT_EQ(e.vibrateImage->color.a, 0.2f);
  ASSERT_TRUE(f.Press("SoundButton"));
  EXPECT_EQ(f.prefs.GetInt("SFX", 0), 1);
  EXPECT_FLOAT_EQ(e.soundImage->color.a, 1.0f);

  // The about panel closes the settings; swipes stay off under it and come back after it.
  ASSERT_TRUE(f.Press("AboutButton"));
  EXPECT_TRUE(f.Shown("Menu/About"));
  EXPECT_FALSE(f.ui->isSettingsOpen);
  // One second outlasts the half-second delay, so if closing the settings turned swipes back on by
  // itself, it would show here while the about panel is still up.
  f.Simulate(1.0f);
  EXPECT_FALSE(f.ui->canSwipe);
  ASSERT_TRUE(f.Press("AboutClose"));
  EXPECT_FALSE(f.Shown("Menu/About"));
  f.Simulate(0.55f);
  EXPECT_TRUE(f.ui->canSwipe);
}

// The switches are read while the manager is created, so each case needs a fixture of its own with
// the values handed to its constructor. Storing them afterwards would come too late.
TEST(UIManager, TheSettingsAreLoadedAtCreation) {
  // Any non-zero value is on; a missing key is on.
  struct Case {
    std::vector<std::pair<std::string, int>> stored;
    bool sound, vibrate;
  };
  // The empty list stands for a first start with neither key stored. The last two rows turn on one
  // switch and leave the other off, so mixing up the two keys would be noticed. The 5 and the -1
  // show that a value need not be 1 to count as on.
  const Case cases[] = {{{}, true, true}, {{{"SFX", 0}, {"VIBRATE", 0}}, false, false}, {{{"SFX", 5}, {"VIBRATE", 0}}, true, false},
                        {{{"SFX", 0}, {"VIBRATE", -1}}, false, true}};
  for (const Case& c : cases) {
    InterfaceFixture f({1080, 1920}, true, 1.0f / 60.0f, c.stored);
    const UIElements& e = f.ui->uiElemetns;
    EXPECT_EQ(f.ui->isSoundOn, c.sound);
    EXPECT_EQ(f.ui->isVibrateOn, c.vibrate);
    EXPECT_FLOAT_EQ(e.soundImage->color.a, c.sound ? 1.0f : 0.2f);
    EXPECT_FLOAT_EQ(e.vibrateImage->color.a, c.vibrate ? 1.0f : 0.2f);
    // The audio manager is reached through a static pointer, so the test stops here if it is not
    // set rather than reading through null on the next line.
    ASSERT_TRUE(AudioManager::instance);
    EXPECT_EQ(AudioManager::instance->_isSoundOn, c.sound) << "the audio manager follows the stored switch";
    // This flag belongs to no object and outlives the fixture of one case, so every creation has
    // to set it anew, to on as well as to off.
    EXPECT_EQ(Vibration::canVibrate, c.vibrate);
  }
}

// Width over height is 1080 / 1920 = 0.5625 for the first screen and 1080 / 2340, about 0.46, for
// the second. The limit lies somewhere between the two.
TEST(UIManager, TheLogoIsHiddenOnScreensWiderThanTheRatio) {
  InterfaceFixture wide({1080, 1920});
  EXPECT_FALSE(wide.ui->uiElemetns.logoType->enabled());
  InterfaceFixture tall({1080, 2340});
  EXPECT_TRUE(tall.ui->uiElemetns.logoType->enabled());
}

TEST(UIManager, TheNextLevelButtonPaysAHundredThenLeavesThroughTheReviewStep) {
  InterfaceFixture f;
  int followUps = 0;
  f.Enter(GameStates::victory);
  f.ui->ShowVictory(true);
  // The action is what the game does after the review step. It has to be set before the button is
  // pressed, and counting its calls shows both that the game goes on and that it does so once.
  f.review->SetNextPopupAction([&] { ++followUps; });
  UIElements& e = f.ui->uiElemetns;
  ASSERT_TRUE(f.Press("NextLevelButton"));
  EXPECT_FALSE(e.nextLevel->interactable);
  EXPECT_FALSE(e.rewardMultiplier->interactable);
  // Press reports false for a button that is not interactable, so the lock set by the first click
  // is what prevents a second payment.
  EXPECT_FALSE(f.Press("NextLevelButton")) << "not twice";
  // The two waits bracket the moment of leaving. At 1.4 s all the coins are in but the screen
  // still stands; at 1.6 s it has closed, the buttons are unlocked for the next victory and the
  // game has moved on.
  f.Simulate(1.4f);
  EXPECT_EQ(f.balance(), 100) << "five coins of 20 landed";
  EXPECT_TRUE(f.Shown("Victory"));
  EXPECT_EQ(followUps, 0);
  f.Simulate(0.2f);
  EXPECT_FALSE(f.Shown("Victory"));
  EXPECT_TRUE(e.nextLevel->interactable);
  EXPECT_TRUE(e.rewardMultiplier->interactable);
  EXPECT_EQ(followUps, 1) << "the panel is not allowed yet, so the game goes on at once";
  EXPECT_FALSE(f.Shown("ReviewPanel"));
}

TEST(UIManager, TheMultiplierStopsTheNeedleAndPaysItsFactorOrGivesTheWheelBack) {
  InterfaceFixture f;
  int followUps = 0;
  f.Enter(GameStates::victory);
  f.ui->ShowVictory(true);
  f.review->SetNextPopupAction([&] { ++followUps; });
  UIElements& e = f.ui->uiElemetns;

  f.ads->rewardedSucceeds = false;
  ASSERT_TRUE(f.Press("LevelRewardButton"));
  EXPECT_FALSE(e.luckyWheelAnimator->enabled()) << "the needle stops where it is";
  EXPECT_FALSE(e.rewardMultiplier->interactable);
  // The advertisement is asked for about a second after the press: the next test finds no request
  // when the player leaves after 0.5 s, and here one has been made by 1.1 s.
  f.Simulate(1.1f);
  EXPECT_EQ(f.ads->rewardedRequests, 1);
  EXPECT_TRUE(e.rewardMultiplier->interactable) << "a failed advertisement gives the button back";
  EXPECT_TRUE(e.luckyWheelAnimator->enabled());

  f.ads->rewardedSucceeds = true;
  ASSERT_TRUE(f.Press("LevelRewardButton"));
  // Read after the press, when the needle stands still, so it is the same factor the payment will
  // use. Read before, the needle could have moved on into another band.
  const float factor = f.ui->ComputeMultiplier();
  f.Simulate(1.1f);
  EXPECT_FALSE(e.nextLevel->interactable) << "the success continues as the next-level button would";
  f.Simulate(1.6f);
  // The reward of 100 times the factor: 1.5 gives 150, 2 gives 200 and 3 gives 300. The failed
  // attempt before added nothing.
  EXPECT_EQ(f.balance(), static_cast<int>(factor * 100.0f));
  EXPECT_EQ(followUps, 1);
}

TEST(UIManager, OneVictoryPaysOnceAndGoesOnOnceWhicheverButtonsArePressed) {
  InterfaceFixture f;
  int followUps = 0;
  f.Enter(GameStates::victory);
  f.ui->ShowVictory(true);
  f.review->SetNextPopupAction([&] { ++followUps; });
  // The multiplier, then the plain continue before its advertisement has come.
  ASSERT_TRUE(f.Press("LevelRewardButton"));
  // Half a second is too early for the advertisement request, so the plain continue overtakes it
  // and the pending request must be given up.
  f.Simulate(0.5f);
  ASSERT_TRUE(f.Press("NextLevelButton"));
  f.Simulate(3.0f);
  EXPECT_EQ(f.ads->rewardedRequests, 0) << "no advertisement for a victory already left";
  EXPECT_EQ(f.balance(), 100);
  EXPECT_EQ(followUps, 1);
  // An advertisement's answer that arrives after the choice pays and leads nowhere.
  f.economy->MultiplyReward(3.0f, [&] { f.ui->OnClick_NextLevel(); });
  f.Simulate(3.0f);
  // Had the late answer been accepted, its factor of 3 would have raised the balance above 100 and
  // its callback would have counted a second follow-up.
  EXPECT_EQ(f.balance(), 100);
  EXPECT_EQ(followUps, 1);
  // The handler itself refuses and says so by returning false, which holds even when it is called
  // without the button.
  EXPECT_FALSE(f.ui->OnClick_NextLevel());

  // The next victory is paid again, by its multiplier alone.
  f.ui->ShowVictory(true);
  // ShowVictory(true) opened a new victory to be paid, so what was settled before no longer blocks
  // the buttons.
  ASSERT_TRUE(f.Press("LevelRewardButton"));
  const float factor = f.ui->ComputeMultiplier();
  f.Simulate(1.1f);
  EXPECT_FALSE(f.Press("NextLevelButton"));
  f.Simulate(3.0f);
  // Added to the 100 of the first victory: a factor of 1.5 would give 250. The plain reward is not
  // paid on top.
  EXPECT_EQ(f.balance(), 100 + static_cast<int>(factor * 100.0f));
  EXPECT_EQ(followUps, 2);
}

// The text and the payment must agree on the amount. While 100 splits evenly into five coins of
// 20, 138 does not (5 x 27 = 135), so the exact balance also shows that no remainder is lost.
TEST(UIManager, TheVictoryShowsAndPaysTheRewardTheUpgradeBought) {
  struct Case {
    int rewardLevel, reward;
  };
  for (const Case c : {Case{1, 100}, Case{20, 138}}) {
    InterfaceFixture f({1080, 1920}, true, 1.0f / 60.0f, {{"rewardLevel", c.rewardLevel}});
    f.Enter(GameStates::victory);
    f.ui->ShowVictory(true);
    EXPECT_EQ(f.ui->uiElemetns.victoryRewardAmountText->text, "+" + std::to_string(c.reward));
    ASSERT_TRUE(f.Press("NextLevelButton"));
    f.Simulate(3.0f);
    EXPECT_EQ(f.balance(), c.reward) << c.rewardLevel;
  }
}

TEST(UIManager, TheEnergyBarFollowsTheEnergyInPlayAndHidesWithItsHolder) {
  InterfaceFixture f;
  f.ui->SetMaxEnergyCount(10);
  f.Enter(GameStates::gameplay);
  // The energy is written straight into the shared player data. The bar picks it up during the
  // next frame of play, without being told.
  f.gm->playerShared.playerEnergy = 4;
  f.Frames(1);
  EXPECT_EQ(f.ui->uiElemetns.energyBar->CurrentStep(), 4);
  f.ui->DisplayEnergyBar(true);
  // The full path asks for the bar inside its holder, so Shown must answer false when only the
  // holder is switched off.
  EXPECT_TRUE(f.Shown("Gameplay/EnergyBarHolder/EnergyBar"));
  f.ui->DisplayEnergyBar(false);
  EXPECT_FALSE(f.Shown("Gameplay/EnergyBarHolder/EnergyBar"));
  EXPECT_EQ(TextAt(f, "Gameplay/CoinBadge/IngameMoney"), "0");
}

TEST(UIManager, TheMenuButtonResetsTheStageIndicatorAndReturnsToTheMenu) {
  InterfaceFixture f;
  // Between the stage's end and the victory screen the HUD stays up, its menu button unusable:
  // leaving then would drop a won level half-counted.
  f.Enter(GameStates::gameplay);
  f.Enter(GameStates::victory);
  EXPECT_TRUE(f.Shown("Gameplay/MenuButton"));
  EXPECT_FALSE(f.Press("MenuButton"));
  // Calling the handler directly bypasses the locked button, so the handler has to check the state
  // for itself and leave it at victory.
  f.ui->OnClick_Menu();  // a click queued in the frame the stage ended
  EXPECT_EQ(f.gm->gameState(), GameStates::victory);
  f.Enter(GameStates::gameplay);
  // The indicator is moved on to round 1 first. Otherwise the 0 expected after the press would
  // hold even if nothing had been reset.
  f.ui->uiElemetns.stage->DisplayFirstRound();
  f.ui->ShowNextStage();
  EXPECT_EQ(f.ui->uiElemetns.stage->currentRound, 1);
  ASSERT_TRUE(f.Press("MenuButton"));
  EXPECT_EQ(f.ui->uiElemetns.stage->currentRound, 0);
  EXPECT_EQ(f.gm->gameState(), GameStates::menu);
}

TEST(UIManager, TheInterfaceTemplateFillsEveryWidgetTheManagerDrives) {
  InterfaceFixture f;
  const UIElements& e = f.ui->uiElemetns;
  // Every reference is paired with its name, so a failure says which widget the template left
  // unset. A widget added to the manager has to be added here as well to be covered.
  const std::pair<const char*, bool> widgets[] = {
      {"ingameMenuButton", static_cast<bool>(e.ingameMenuButton)}, {"retryButton", static_cast<bool>(e.retryButton)}, {"ingameMoney", static_cast<bool>(e.ingameMoney)},
      {"energyBarParent", static_cast<bool>(e.energyBarParent)}, {"energyBar", static_cast<bool>(e.energyBar)}, {"menuMoneyText", static_cast<bool>(e.menuMoneyText)},
      {"menuFireRateButton", static_cast<bool>(e.menuFireRateButton)}, {"menuFirePriceText", static_cast<bool>(e.menuFirePriceText)},
      {"menuFireLevelText", static_cast<bool>(e.menuFireLevelText)}, {"menuFirePrice", static_cast<bool>(e.menuFirePrice)}, {"menuFireAd", static_cast<bool>(e.menuFireAd)},
      {"menuFireSpinner", static_cast<bool>(e.menuFireSpinner)}, {"menuGiantPowerButton", static_cast<bool>(e.menuGiantPowerButton)},
      {"menuGiantPriceText", static_cast<bool>(e.menuGiantPriceText)}, {"menuGiantLevelText", static_cast<bool>(e.menuGiantLevelText)},
      {"menuGiantPrice", static_cast<bool>(e.menuGiantPrice)}, {"menuGiantAd", static_cast<bool>(e.menuGiantAd)}, {"menuGiantSpinner", static_cast<bool>(e.menuGiantSpinner)},
      {"menuRewardButton", static_cast<bool>(e.menuRewardButton)}, {"menuRewardPriceText", static_cast<bool>(e.menuRewardPriceText)},
      {"menuRewardLevelText", static_cast<bool>(e.menuRewardLevelText)}, {"menuRewardPrice", static_cast<bool>(e.menuRewardPrice)},
      {"menuRewardAd", static_cast<bool>(e.menuRewardAd)}, {"menuRewardSpinner", static_cast<bool>(e.menuRewardSpinner)}, {"logoType", static_cast<bool>(e.logoType)},
      {"menuLevelText", static_cast<bool>(e.menuLevelText)}, {"tabsParent", static_cast<bool>(e.tabsParent)}, {"seperator", static_cast<bool>(e.seperator)},
      {"closeTabs", static_cast<bool>(e.closeTabs)}, {"stage", static_cast<bool>(e.stage)}, {"fillerBar", static_cast<bool>(e.fillerBar)},
      {"progressLevelText", static_cast<bool>(e.progressLevelText)}, {"victoryRewardAmountText", static_cast<bool>(e.victoryRewardAmountText)},
      {"rewardMultiplier", static_cast<bool>(e.rewardMultiplier)}, {"nextLevel", static_cast<bool>(e.nextLevel)}, {"luckyWheel", static_cast<bool>(e.luckyWheel)},
      {"luckyWheelAnimator", static_cast<bool>(e.luckyWheelAnimator)}, {"victoryMoney", static_cast<bool>(e.victoryMoney)}, {"coinSpawner", static_cast<bool>(e.coinSpawner)},
      {"settingPanelAnimator", static_cast<bool>(e.settingPanelAnimator)}, {"settingsButton", static_cast<bool>(e.settingsButton)},
      {"soundButton", static_cast<bool>(e.soundButton)}, {"vibrateButton", static_cast<bool>(e.vibrateButton)}, {"aboutButton", static_cast<bool>(e.aboutButton)},
      {"settingsCloseButton", static_cast<bool>(e.settingsCloseButton)}, {"soundImage", static_cast<bool>(e.soundImage)}, {"vibrateImage", static_cast<bool>(e.vibrateImage)},
      {"about", static_cast<bool>(e.about)}, {"aboutClose", static_cast<bool>(e.aboutClose)}, {"loseRewardAmountText", static_cast<bool>(e.loseRewardAmountText)},
      {"errorPanelAnimator", static_cast<bool>(e.errorPanelAnimator)}, {"errorMessage", static_cast<bool>(e.errorMessage)},
      {"menu", static_cast<bool>(f.ui->menu)}, {"gameplay", static_cast<bool>(f.ui->gameplay)}, {"defeat", static_cast<bool>(f.ui->defeat)}, {"victory", static_cast<bool>(f.ui->victory)},
      {"review panel", f.review && f.review->IsUsable()},
  };
  // EXPECT and not ASSERT, so a single run lists all the missing widgets.
  for (auto [name, set] : widgets) EXPECT_TRUE(set) << name;
  EXPECT_EQ(e.tabs.size(), e.tabsButtons.size());
  EXPECT_EQ(e.tabs.size() + 1, static_cast<size_t>(e.tabsParent->transform().childCount())) << "the tabs and the separator";
  // The points come in groups of three, so lengths such as 6 or 9 pass. A row of 4 would put the
  // boss points out of step when it starts over.
  EXPECT_EQ(e.progressPoints.size() % 3, 0u) << "the boss points line up with the boss levels";
  for (const auto* list : {&e.fadeWhenTabsAreUpAnimator, &e.fadeWhenSettingsAreOn, &e.fadeWhenAboutisOn})
    for (const auto& a : *list) EXPECT_TRUE(a && a->GetComponent<engine::CanvasGroup>()) << "a fading element needs its group";
}
