// The interface template's layout holds with the numbers a long-time player reaches, and its
// particle image follows the victory screen.

#include <gtest/gtest.h>

#include <algorithm>

#include "engine/render/Camera.h"
#include "engine/render/ParticleSystem.h"
#include "engine/render/RenderSystem.h"
#include "engine/ui/RawImage.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"
#include "game/core/GameManager.h"
#include "game/economy/Economy.h"
#include "game/ui/RenderParticlesEffect.h"
#include "game/ui/UIManager.h"
#include "tests/game/ui/InterfaceFixture.h"

namespace {
// One upgrade button from each of three tabs. The tests append child names to these paths, or cut
// them at the last slash to reach the tab.
const char* kCards[] = {"Menu/Upgrades/TabsParent/Tab0/FireRateButton", "Menu/Upgrades/TabsParent/Tab1/GiantPowerButton",
                        "Menu/Upgrades/TabsParent/Tab2/RewardButton"};

engine::UiRect ScreenRect(InterfaceFixture& f, const std::string& path) {
  return f.At(path).GetComponent<engine::RectTransform>()->screenRect();
}

/// Where a label's letters are drawn, in window pixels (the fixture's window is the canvas, 1:1).
engine::UiRect Ink(InterfaceFixture& f, const std::string& path) {
  // Glyph quads and rect() share the label's own coordinates, so the offset from own.min carries
  // over to the screen. With own.min.x = -50, a leftmost glyph at -30 and screen.min.x = 100, the
  // ink starts at 120. This holds only at a scale of 1:1.
  engine::Text& t = *f.At(path).GetComponent<engine::Text>();
  const engine::Text::Laid& laid = t.layout();
  const engine::UiRect own = t.rectTransform()->rect(), screen = ScreenRect(f, path);
  // The bounds start inside out, so the first glyph replaces both corners.
  engine::Vec2 lo{1e9f, 1e9f}, hi{-1e9f, -1e9f};
  for (const engine::GlyphQuad& q : laid.quads) {
    lo = glm::min(lo, q.min);
    hi = glm::max(hi, q.max);
  }
  return {screen.min + (lo - own.min), hi - lo};
}

bool Inside(const engine::UiRect& inner, const engine::UiRect& outer, float slack = 0.5f) {
  return inner.min.x >= outer.min.x - slack && inner.min.y >= outer.min.y - slack && inner.max().x <= outer.max().x + slack &&
         inner.max().y <= outer.max().y + slack;
}

// Two rectangles are apart if a gap separates them on either axis. Touching edges count as apart:
// x from 0 to 50 beside x from 50 to 80 passes.
bool Apart(const engine::UiRect& a, const engine::UiRect& b) {
  return a.max().x <= b.min.x || b.max().x <= a.min.x || a.max().y <= b.min.y || b.max().y <= a.min.y;
}
}  // namespace

TEST(InterfaceLayout, SevenDigitPricesAndBalancesStayOnOneLineInsideTheirBadges) {
  InterfaceFixture f;
  // Levels and balance are set before the menu is entered, so the labels it writes already carry
  // the long numbers.
  f.prefs.SetInt("fireRateLevel", 6);     // four digits
  f.prefs.SetInt("giantPowerLevel", 99);  // six
  f.prefs.SetInt("rewardLevel", 95);
  f.gm->playerShared.currencyBalance = 9999999;
  f.Enter(GameStates::menu);
  f.Frames(1);
  for (const char* card : kCards) {
    const std::string at = std::string(card) + "/Price/PriceText";
    engine::Text& label = *f.At(at).GetComponent<engine::Text>();
    // Five characters are the dollar sign and four digits. A shorter text would mean that the
    // stored levels had not reached the price, and the layout checks would then prove little.
    ASSERT_GE(label.text.size(), 5u) << card;
    // What the menu wrote, then seven digits, more than any level below the caps costs.
    for (const std::string& shown : {label.text, std::string("$1234567")}) {
      // The loop's list holds copies, so overwriting the label does not alter the string being
      // tested.
      label.text = shown;
      EXPECT_EQ(label.layout().lines.size(), 1u) << shown << " wraps";
      EXPECT_TRUE(Inside(Ink(f, at), ScreenRect(f, card))) << shown << " spills out of its button";
      EXPECT_TRUE(Apart(Ink(f, at), ScreenRect(f, std::string(card) + "/Price/Coin"))) << shown << " runs over its coin";
    }
  }
  for (const char* card : kCards) {
    // The line under the level, drawn in bold so that it stays legible where the canvas is scaled down.
    const std::string tab = std::string(card).substr(0, std::string(card).rfind('/'));
    // Cutting at the last slash turns "Menu/Upgrades/TabsParent/Tab0/FireRateButton" into
    // "Menu/Upgrades/TabsParent/Tab0", whose Description is a sibling of the button.
    const std::string at = tab + "/Description";
    EXPECT_EQ(f.At(at).GetComponent<engine::Text>()->layout().lines.size(), 1u) << at;
    EXPECT_TRUE(Inside(Ink(f, at), ScreenRect(f, tab))) << at << " spills out of its card";
  }
  for (const char* money : {"Menu/TopBar/CoinBadge/MenuMoneyText"}) {
    EXPECT_EQ(f.At(money).GetComponent<engine::Text>()->layout().lines.size(), 1u);
    EXPECT_TRUE(Inside(Ink(f, money), ScreenRect(f, "Menu/TopBar/CoinBadge")));
  }
  // The same seven-digit balance is checked again in the play screen, which has a badge and label
  // of its own.
  f.Enter(GameStates::gameplay);
  f.Frames(1);
  EXPECT_EQ(f.At("Gameplay/CoinBadge/IngameMoney").GetComponent<engine::Text>()->layout().lines.size(), 1u);
  EXPECT_TRUE(Inside(Ink(f, "Gameplay/CoinBadge/IngameMoney"), ScreenRect(f, "Gameplay/CoinBadge")));
}

TEST(InterfaceLayout, TheWaitingSpinnerSitsInsideItsButtonClearOfTheAdvertLabel) {
  InterfaceFixture f({1080, 1920}, /*adsReady=*/false);
  // With no money and no advertisement ready, the cards have to show their waiting spinner; the
  // ASSERT below makes sure of it before any distances are measured.
  f.gm->playerShared.currencyBalance = 0;
  f.Enter(GameStates::menu);
  f.Frames(1);
  for (const char* card : kCards) {
    const std::string at = card;
    ASSERT_TRUE(f.Shown(at + "/Spinner")) << card;
    const engine::UiRect spinner = ScreenRect(f, at + "/Spinner");
    EXPECT_TRUE(Inside(spinner, ScreenRect(f, at))) << card;
    // The label is measured by its drawn letters, since its rectangle may reach further than the
    // text; the badge is measured by its whole rectangle.
    EXPECT_TRUE(Apart(spinner, Ink(f, at + "/Ad/Free"))) << card;
    EXPECT_TRUE(Apart(spinner, ScreenRect(f, at + "/Ad/Badge"))) << card;
  }
}

TEST(InterfaceLayout, AnUpgradeAtItsCapReadsMaxWithoutACoin) {
  InterfaceFixture f;
  // The cap is asked of the economy instead of being written here, so the test keeps working when
  // the cap changes.
  f.prefs.SetInt("fireRateLevel", f.economy->GetMaximumFireRateLevel());
  // A large balance rules out a lack of money as the reason for what the cards show.
  f.gm->playerShared.currencyBalance = 9999999;
  f.Enter(GameStates::menu);
  f.Frames(1);
  // The second card has no stored level and serves as the counterexample: its coin must stay while
  // the capped card loses its own.
  const std::string capped = kCards[0], open = kCards[1];
  EXPECT_EQ(f.At(capped + "/Price/PriceText").GetComponent<engine::Text>()->text, "MAX");
  EXPECT_FALSE(f.Shown(capped + "/Price/Coin"));
  EXPECT_TRUE(f.Shown(open + "/Price/Coin")) << "a price keeps its coin";
}

TEST(InterfaceLayout, TheMessagePanelHoldsItsMessageAndCoversNoTitleOrStageIndicator) {
  InterfaceFixture f;
  for (const char* message : {"Could not connect to ad services", "Could not connect to google services!"}) {
    f.ui->ShowErrorPanel(message);
    f.Simulate(0.5f);  // past its pop
    const engine::UiRect panel = ScreenRect(f, "MessagePanel");
    EXPECT_TRUE(Inside(Ink(f, "MessagePanel/ErrorMessage"), panel)) << message;
    // No state has been entered since the fixture's freeze, so these checks compare rectangles
    // alone and do not depend on which screen is showing.
    EXPECT_TRUE(Apart(panel, ScreenRect(f, "Menu/Logo"))) << "over the title and its tagline";
    EXPECT_TRUE(Apart(panel, ScreenRect(f, "Gameplay/Stages"))) << "over the stage indicator";
  }
}

TEST(InterfaceLayout, TheVictorySparklesAreDrawnIntoTheirImageOnlyWhileTheVictoryShows) {
  InterfaceFixture f;
  RenderParticlesEffect* effect = f.At("SparkleRig").GetComponent<RenderParticlesEffect>();
  ASSERT_NE(effect, nullptr);
  ASSERT_TRUE(effect->renderTexture);
  engine::Camera* camera = f.At("SparkleRig").GetComponent<engine::Camera>();
  EXPECT_EQ(camera->targetTexture, effect->renderTexture) << "the camera on its object, drawing into the image";
  EXPECT_NE(engine::Camera::Main(f.scene), camera) << "never taken for the window's camera, even with no other";
  EXPECT_EQ(effect->renderTexture->width(), effect->imageResolution[0]);
  EXPECT_EQ(effect->renderTexture->depthBits(), 32);
  // Compares pointers: the image on the card has to show the very texture the camera draws into,
  // not another of the same size.
  EXPECT_EQ(f.At("Victory/Card/Reward/Sparkles").GetComponent<engine::RawImage>()->texture.get(), effect->renderTexture->texture().get());

  // Counts the passes planned for the current frame that draw into a texture; a pass for the
  // window has no target.
  auto imagePasses = [&] {
    int n = 0;
    for (const engine::CameraPass& p : engine::RenderSystem::Of(f.scene).BuildPlan().passes) n += p.target != nullptr;
    return n;
  };
  f.Enter(GameStates::gameplay);
  EXPECT_EQ(imagePasses(), 0) << "hidden with its screen, it costs no pass";
  f.Enter(GameStates::victory);
  EXPECT_EQ(imagePasses(), 0) << "between stages the victory state shows the play screen";
  // The state alone was not enough, as the check above shows. It is this call that brings up the
  // victory screen and with it the one image pass.
  f.ui->ShowVictory(true);
  f.Frames(1);
  EXPECT_EQ(imagePasses(), 1);
  f.Enter(GameStates::menu);
  EXPECT_EQ(imagePasses(), 0);
}

TEST(InterfaceLayout, TheVictorySparklesLookTheSameAtAnyWindowSize) {
  // What the sparkle camera films, as points of its image: where each emitter sits and how far
  // its particles reach. A canvas that scales with the window must not squeeze them together.
  struct Seen {
    std::vector<engine::Vec2> emitters;
    float reach = 0;  ///< a particle's start size seen at the emitter's distance, in image pixels
  };
  // Builds a fresh interface for every window size and returns plain numbers, so nothing refers to
  // the fixture once it is gone. The lambda returns a value, which rules out ASSERT macros inside
  // it.
  auto film = [](engine::Vec2 screen) {
    InterfaceFixture f(screen);
    f.ui->ShowVictory(true);
    f.Frames(2);
    const engine::Camera& camera = *f.At("SparkleRig").GetComponent<engine::Camera>();
    Seen seen;
    std::vector<engine::ParticleSystem*> systems;
    f.At("SparkleRig").GetComponentsInChildren(systems);
    EXPECT_GE(systems.size(), 3u);
    for (engine::ParticleSystem* ps : systems) {
      const engine::Vec3 at = ps->transform().position();
      const engine::Vec3 p = camera.WorldToScreenPoint(at);
      seen.emitters.push_back({p.x, p.y});
      // Projects a second point, one scaled radius to the camera's right, and takes the distance
      // in x: an emitter seen at 300 with its side point at 340 reaches 40 pixels. The lossy scale
      // brings in any shrinking by parent objects. The largest reach of all emitters is kept.
      const engine::Vec3 side = camera.WorldToScreenPoint(at + camera.transform().right() * ps->radius * ps->transform().lossyScale().x);
      seen.reach = std::max(seen.reach, side.x - p.x);
    }
    return seen;
  };
  const Seen phone = film({1080, 1920});
  // Must come before front() and back(), which are undefined on an empty vector.
  ASSERT_FALSE(phone.emitters.empty());
  // The first and last emitters in hierarchy order must lie more than 384 image pixels apart, so
  // emitters bunched together at every size cannot pass as "the same".
  EXPECT_GT(phone.emitters.back().x - phone.emitters.front().x, 0.5f * 768) << "the sparkles spread across the image";
  // Smaller and larger windows of about the same 9:16 shape as the first; 607x1080 is slightly off
  // it through rounding, which the one-pixel tolerance below has to absorb.
  for (const engine::Vec2 screen : {engine::Vec2{540, 960}, engine::Vec2{607, 1080}, engine::Vec2{1440, 2560}}) {
    const Seen other = film(screen);
    // Equal counts are required first, because the loop uses one index for both lists and pairs
    // emitters by their order in the hierarchy.
    ASSERT_EQ(other.emitters.size(), phone.emitters.size());
    for (size_t i = 0; i < phone.emitters.size(); ++i) {
      EXPECT_NEAR(other.emitters[i].x, phone.emitters[i].x, 1.0f) << screen.x << "x" << screen.y;
      EXPECT_NEAR(other.emitters[i].y, phone.emitters[i].y, 1.0f) << screen.x << "x" << screen.y;
    }
    EXPECT_NEAR(other.reach, phone.reach, 1.0f) << screen.x << "x" << screen.y;
  }
}

TEST(InterfaceLayout, AParticleImageOfNoPixelsIsRefusedByName) {
  // The component stands alone without a scene, as this check needs nothing but its fields. A
  // single zero is enough to be refused, and it must give one problem, not one per dimension.
  RenderParticlesEffect e;
  e.imageResolution = {0, 256};
  std::vector<engine::FieldProblem> problems;
  e.CheckFields(problems);
  ASSERT_EQ(problems.size(), 1u);
  EXPECT_EQ(problems[0].field, "imageResolution");
}
