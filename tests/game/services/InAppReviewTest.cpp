/*
 * Drives the review panel through the interface fixture and checks when a request shows it, what
 * its buttons do and which store address is opened. A recording platform stands in for the device,
 * so no browser is needed. Whether the panel shows depends on the time since the last one, a
 * bypass on every few requests, and the rating and panel count kept in the preferences. The last
 * tests cover a controller without a panel and the address helpers on their own.
 */
#include <gtest/gtest.h>

#include "engine/core/Log.h"
#include "engine/platform/AppPlatform.h"
#include "engine/ui/Text.h"
#include "game/services/InAppReviewController.h"
#include "game/services/InAppReviewFlow.h"
#include "game/ui/UIManager.h"
#include "tests/game/ui/InterfaceFixture.h"

namespace {

std::string TextAt(InterfaceFixture& f, const std::string& path) { return f.At(path).GetComponent<engine::Text>()->text; }

/// The platform the review reaches: a network switch and the addresses opened.
class RecordingPlatform : public engine::AppPlatform {
 public:
  std::string identifier() const override { return packageId; }
  engine::NetworkReachability internetReachability() const override {
    return online ? engine::NetworkReachability::ReachableViaCarrierDataNetwork : engine::NetworkReachability::NotReachable;
  }
  bool OpenURL(const std::string& url) override {
    opened.push_back(url);
    return true;
  }
  std::string packageId = "com.hordeway.game";
  bool online = true;
  std::vector<std::string> opened;
};

/// The interface template's review panel with a follow-up that counts.
struct ReviewFixture : InterfaceFixture {
  // Coarse frames keep the long waits cheap: 400 s takes 1,600 frames at a quarter of a second
  // each.
  explicit ReviewFixture(float frameTime = 0.25f) : InterfaceFixture({1080, 1920}, true, frameTime) {
    scene.SetService<engine::AppPlatform>(&platform);
    review->SetNextPopupAction([this] { ++followUps; });
  }
  bool PanelShown() { return Shown("ReviewPanel"); }
  /// One request, as the victory screen makes it.
  bool Request() {
    review->ShowInAppReviewPanel();
    const bool shown = PanelShown();
    // For a request that shows the panel, closing it is what runs the follow-up; a request that
    // shows nothing runs it straight away. Either way followUps grows by one, and the next request
    // starts with the panel closed.
    if (shown) review->DisableInAppReviewPanel();
    return shown;
  }
  RecordingPlatform platform;
  int followUps = 0;
};

}  // namespace

TEST(InAppReview, WithTheDefaultsOnlyEveryFifthRequestOfTheFirstFiveMinutesShows) {
  ReviewFixture f;
  std::vector<bool> shown;
  for (int i = 0; i < 10; ++i) shown.push_back(f.Request());
  EXPECT_EQ(shown, (std::vector<bool>{false, false, false, false, true, false, false, false, false, true}));
  EXPECT_EQ(f.followUps, 10) << "the game goes on after every request";
  EXPECT_EQ(f.prefs.GetInt("IAP_POPUP_COUNT", 0), 2);
  // Just past the 300 s limit. The next request is the eleventh, not a multiple of five, so only
  // the elapsed time can let it show; the one after it is refused because the wait has begun
  // again.
  f.Simulate(301.0f);
  EXPECT_TRUE(f.Request()) << "five minutes after the last panel";
  EXPECT_FALSE(f.Request());
}

TEST(InAppReview, APlayerWhoRatedNeverSeesThePanelAgainNotEvenOnABypass) {
  ReviewFixture f;
  f.prefs.SetInt("RATE", 1);
  // With five minutes long past and two bypass turns among the ten requests, the saved rating is
  // the only thing left to hold the panel back.
  f.Simulate(400.0f);
  for (int i = 0; i < 10; ++i) EXPECT_FALSE(f.Request()) << i;
  EXPECT_EQ(f.followUps, 10);
}

TEST(InAppReview, AfterTenPanelsOnAnInstallationOnlyBypassRequestsShow) {
  ReviewFixture f;
  f.prefs.SetInt("IAP_POPUP_COUNT", 10);
  // Opens the time limit too, so the first four refusals come from the panel count alone.
  f.Simulate(400.0f);
  std::vector<bool> shown;
  for (int i = 0; i < 5; ++i) shown.push_back(f.Request());
  EXPECT_EQ(shown, (std::vector<bool>{false, false, false, false, true}));
}

TEST(InAppReview, WithoutDirectLinkTheStarsDoNothingAndCancelShowsAfterFourSecondsAndCloses) {
  // Quarter-second frames would be too coarse to tell 3.9 s from the 4 s at which the cancel
  // button appears.
  ReviewFixture f(1.0f / 60.0f);
  f.review->_useDirectLink = false;
  // Makes every request a bypass, so the first one shows the panel without a wait.
  f.review->_bypassInterval = 1;
  f.review->ShowInAppReviewPanel();
  ASSERT_TRUE(f.PanelShown());
  f.Frames(1);
  EXPECT_EQ(TextAt(f, "ReviewPanel/Container/Header"), "Enjoying Hordeway?");
  ASSERT_TRUE(f.Press("Stars"));
  ASSERT_TRUE(f.Press("RateButton"));
  EXPECT_TRUE(f.PanelShown());
  EXPECT_TRUE(f.platform.opened.empty());
  EXPECT_FALSE(f.Shown("ReviewPanel/Container/ReviewCancelButton"));
  f.Simulate(3.9f);
  EXPECT_FALSE(f.Shown("ReviewPanel/Container/ReviewCancelButton"));
  f.Simulate(0.2f);
  EXPECT_TRUE(f.Shown("ReviewPanel/Container/ReviewCancelButton"));
  EXPECT_EQ(f.followUps, 0);
  ASSERT_TRUE(f.Press("ReviewCancelButton"));
  EXPECT_FALSE(f.PanelShown());
  EXPECT_EQ(f.followUps, 1);
  // Cancelling leaves the player unrated, so later requests may still show the panel.
  EXPECT_EQ(f.prefs.GetInt("RATE", 0), 0);
}

TEST(InAppReview, RatingOpensTheFixedStorePageOfThisPackageAndIsRemembered) {
  ReviewFixture f;
  f.review->_bypassInterval = 1;
  f.review->ShowInAppReviewPanel();
  f.Frames(1);
  ASSERT_TRUE(f.Press("RateButton"));
  // Comparing the whole list also proves that the page was opened only once.
  EXPECT_EQ(f.platform.opened, (std::vector<std::string>{"https://play.google.com/store/apps/details?id=com.hordeway.game"}));
  EXPECT_EQ(f.prefs.GetInt("RATE", 0), 1);
  EXPECT_FALSE(f.PanelShown());
  EXPECT_EQ(f.followUps, 1);
}

TEST(InAppReview, WithoutNetworkOrWithAStrangeIdentifierNothingOpensAndThePlayerIsTold) {
  struct Case {
    bool online;
    std::string id;
  };
  // The first case fails on the network with a good identifier. The rest are online with
  // identifiers that are no package names: one would add a parameter to the address, one has an
  // empty part between its dots, one is empty.
  for (const Case& c : {Case{false, "com.hordeway.game"}, Case{true, "com.x&id=evil"}, Case{true, "com..game"}, Case{true, ""}}) {
    ReviewFixture f;
    f.review->_bypassInterval = 1;
    f.platform.online = c.online;
    f.platform.packageId = c.id;
    f.Simulate(3.0f);  // past the message panel's first breath
    f.review->ShowInAppReviewPanel();
    f.Frames(1);
    ASSERT_TRUE(f.Press("RateButton"));
    EXPECT_TRUE(f.platform.opened.empty()) << c.id;
    EXPECT_TRUE(f.PanelShown()) << "the panel stays open";
    EXPECT_EQ(f.ui->uiElemetns.errorMessage->text, "Could not connect to google services!") << c.id;
    // A failed attempt must not count as a rating, or the player would never be asked again.
    EXPECT_EQ(f.prefs.GetInt("RATE", 0), 0);
    EXPECT_EQ(f.followUps, 0);
  }
}

TEST(InAppReview, AControllerWithoutAPanelRemovesItselfAndTheVictoryScreenStillLeadsOn) {
  // Has to exist before the controller is added, because the error is logged at that moment and
  // not in a later frame.
  engine::LogCapture log;
  SceneFixture f;
  engine::SceneObject& o = f.scene.CreateObject("Review");
  o.AddComponent<InAppReviewController>();
  EXPECT_EQ(log.Count("In App Review Panel should be assigned, self destroying...", engine::LogLevel::Error), 1);
  f.Frames(1);
  EXPECT_EQ(InAppReviewController::Find(f.scene), nullptr);
}

TEST(InAppReview, StoreAddressesAreBuiltOnlyFromPackageNames) {
  EXPECT_EQ(InAppReviewFlow::StorePageAddress("com.a_b.c9"), "https://play.google.com/store/apps/details?id=com.a_b.c9");
  // Each name breaks one rule: empty, a leading digit, a dot at the end or the start, or a
  // character that would change the path or query of the address.
  for (const char* bad : {"", "9com.game", "com.game.", ".com", "com/game", "com.game?x=1", "com game"})
    EXPECT_EQ(InAppReviewFlow::StorePageAddress(bad), "") << bad;
  EXPECT_TRUE(engine::AppPlatform::IsWebAddress("https://example.org/a?b=c"));
  for (const char* bad : {"file:///etc/passwd", "javascript:alert(1)", "https://", "http:///x", "https://a b", "ftp://x"})
    EXPECT_FALSE(engine::AppPlatform::IsWebAddress(bad)) << bad;
  EXPECT_EQ(engine::AppPlatform::EscapeQueryValue("a b&c=d~._-"), "a%20b%26c%3Dd~._-");
}
