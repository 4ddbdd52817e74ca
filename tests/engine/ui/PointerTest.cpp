// Presses through the canvas: what is on top, what counts as a click, what the game is told.

#include <gtest/gtest.h>

#include "UiTestSupport.h"
#include "engine/core/Log.h"
#include "engine/ui/CanvasGroup.h"
#include "engine/ui/Text.h"
#include "engine/ui/UiInput.h"

using namespace engine;

namespace {
const Color kRed{1, 0, 0, 1}, kBlue{0, 0, 1, 1};

// Draws into a fresh batch, so the list holds just this moment's quads, first drawn first.
std::vector<Color> Drawn(UiFixture& f) {
  Batch2D b;
  f.ui().Draw(b);
  return QuadColors(b);
}

int Count(const std::vector<std::string>& v, const std::string& s) { return int(std::count(v.begin(), v.end(), s)); }
}  // namespace

TEST(UiPointer, SiblingOrderDecidesWhatIsDrawnOnTopAndWhatIsPressed) {
  UiFixture f;
  Button& red = f.ButtonBox("Red", {0, 0}, {300, 300});
  Button& blue = f.ButtonBox("Blue", {100, 0}, {300, 300});
  red.GetComponent<Image>()->color = kRed;
  blue.GetComponent<Image>()->color = kBlue;
  red.transition = blue.transition = ButtonTransition::None;  // colours as set, pressed or not
  std::vector<std::string> clicks;
  red.onClick.AddListener([&] { clicks.push_back("red"); });
  blue.onClick.AddListener([&] { clicks.push_back("blue"); });
  // Red spans -150 to 150 and blue -50 to 250, so both are under x = 50 and red alone is under x =
  // -120.
  const Vec2 overlap = f.At({50, 0});

  EXPECT_EQ(Drawn(f), (std::vector<Color>{kRed, kBlue})) << "the later sibling is drawn last, on top";
  f.Tap(overlap);
  // Moving red to the end of its siblings changes both orders at once: it is now drawn last and
  // gets the press in the overlap.
  red.transform().SetAsLastSibling();
  EXPECT_EQ(Drawn(f), (std::vector<Color>{kBlue, kRed}));
  f.Tap(overlap);
  f.Tap(f.At({-120, 0}));  // only red is there
  EXPECT_EQ(clicks, (std::vector<std::string>{"blue", "red", "red"}));

  // A child is over its parent, and an inactive one neither draws nor takes presses.
  Button& child = f.ButtonBox("Child", {0, 0}, {50, 50}, &red.transform());
  child.onClick.AddListener([&] { clicks.push_back("child"); });
  // The child sits at red's centre, so both taps at this point hit the two of them. The first goes
  // to the child; once it is inactive the second falls through to red.
  f.Tap(f.At({0, 0}));
  child.gameObject().SetActive(false);
  f.Tap(f.At({0, 0}));
  EXPECT_EQ(clicks, (std::vector<std::string>{"blue", "red", "red", "child", "red"}));
}

TEST(UiPointer, AClickIsAPressAndAReleaseOnTheSameButton) {
  struct Case {
    const char* what;
    std::vector<Vec2> path;  // canvas positions: down, moves..., up
    bool sameFrame;          // down and up arrive before one frame
    bool cancel;
    int clicks;
  } cases[] = {
      {"press and release on it", {{0, 0}, {0, 0}}, false, false, 1},
      {"a tap shorter than a frame", {{0, 0}, {0, 0}}, true, false, 1},
      {"slide off and release outside", {{0, 0}, {400, 0}, {400, 0}}, false, false, 0},
      {"slide off and come back", {{0, 0}, {400, 0}, {10, 10}, {10, 10}}, false, false, 1},
      {"press outside, release on it", {{400, 0}, {0, 0}, {0, 0}}, false, false, 0},
      {"a cancelled touch", {{0, 0}, {0, 0}}, false, true, 0},
  };
  for (const Case& c : cases) {
    // A new fixture for each case keeps fingers and clicks from carrying over.
    UiFixture f;
    Button& b = f.ButtonBox("B", {0, 0}, {200, 200});
    int clicks = 0;
    b.onClick.AddListener([&] { ++clicks; });
    Input& in = f.input();
    in.FingerDown(1, f.At(c.path.front()));
    // Without this frame the down and the up reach the interface together, and the tap must still
    // count.
    if (!c.sameFrame) f.Frames(1);
    // Visits just the points between the first and the last, which are the press and the release.
    // A path of two points has no moves; one of four moves twice, with a frame each so that every
    // position is seen.
    for (size_t i = 1; i + 1 < c.path.size(); ++i) {
      in.FingerMove(1, f.At(c.path[i]));
      f.Frames(1);
    }
    // A cancelled touch ends without a release position and must not click, although the finger
    // never left the button.
    if (c.cancel) in.FingerCancel(1);
    else in.FingerUp(1, f.At(c.path.back()));
    // The second frame would expose a click that arrives late or twice.
    f.Frames(2);
    EXPECT_EQ(clicks, c.clicks) << c.what;
  }
}

TEST(Button, ANonInteractableButtonIgnoresPressesAndShieldsWhatIsBelow) {
  UiFixture f;
  Button& below = f.ButtonBox("Below", {0, 0}, {400, 400});
  // Added after Below and centred on the same point, so this button is on top and gets the press
  // first.
  Button& top = f.ButtonBox("Top", {0, 0}, {200, 200});
  std::vector<std::string> clicks;
  below.onClick.AddListener([&] { clicks.push_back("below"); });
  top.onClick.AddListener([&] { clicks.push_back("top"); });
  const Vec2 centre = f.At({0, 0});

  top.interactable = false;
  f.Tap(centre);
  EXPECT_TRUE(clicks.empty()) << "the press is taken by the top button, which does nothing";
  EXPECT_EQ(top.state(), ButtonState::Disabled);
  EXPECT_EQ(top.GetComponent<Image>()->stateTint, top.disabledColor) << "it shows as disabled";
  EXPECT_FALSE(PressButton(f.scene, "Top")) << "scripts cannot press it either";

  top.interactable = true;
  // The button's own flag is on again here, so it is the group alone that blocks the click.
  auto& group = top.gameObject().AddComponent<CanvasGroup>();
  group.interactable = false;  // a locked branch counts as not interactable
  f.Tap(centre);
  EXPECT_TRUE(clicks.empty());

  group.interactable = true;
  top.interactable = false;
  // Switching off and on again with no frame between must leave the button fully usable for the
  // next tap.
  top.interactable = true;
  f.Tap(centre);
  // Not interactable and not blocking differ: the first swallows the press, while this one lets it
  // reach the button below.
  group.blocksRaycasts = false;  // now presses pass through the branch
  f.Tap(centre);
  EXPECT_EQ(clicks, (std::vector<std::string>{"top", "below"}));
}

TEST(Button, AButtonTurnedOffWhileHeldDoesNotClick) {
  UiFixture f;
  Button& b = f.ButtonBox("B", {0, 0}, {200, 200});
  int clicks = 0;
  b.onClick.AddListener([&] { ++clicks; });
  f.input().MouseDown(f.At({0, 0}));
  f.Frames(1);
  EXPECT_EQ(b.state(), ButtonState::Pressed);
  // Turned off between the press and the release. The pointer stays on the button throughout, so
  // the flag is the one thing that can prevent the click.
  b.interactable = false;
  f.input().MouseUp(f.At({0, 0}));
  f.Frames(1);
  EXPECT_EQ(clicks, 0);
}

TEST(Button, NamedActionsThenListenersRunInOrder) {
  UiFixture f;
  Button& b = f.ButtonBox("Next", {0, 0}, {200, 200});
  std::vector<std::string> log;
  // Named actions run in the order listed here, ahead of the listeners. A name without a binding
  // is skipped with a warning, and the ones after it still run.
  b.onClickActions = {"Confetti", "Unbound", "Sound"};
  f.ui().BindAction("Confetti", [&](Button& pressed) { log.push_back("confetti:" + pressed.name()); });
  f.ui().BindAction("Sound", [&](Button&) { log.push_back("sound"); });
  // Declared before the listener because the lambda captures it by reference: the id is known only
  // once AddListener has returned, and the lambda reads it later, when it runs.
  UIEvent::ListenerId second = 0;
  b.onClick.AddListener([&] { log.push_back("first"); });
  // Changes the listener list while that list is being run. "third" must still be called in the
  // same click, and the new listener must wait for the next one.
  second = b.onClick.AddListener([&] {
    log.push_back("second");
    b.onClick.RemoveListener(second);                            // runs once
    b.onClick.AddListener([&] { log.push_back("added"); });  // runs from the next click on
  });
  b.onClick.AddListener([&] { log.push_back("third"); });
  LogCapture capture;
  f.Tap(f.At({0, 0}));
  f.Tap(f.At({0, 0}));
  // In the second click "second" is gone and "added" comes last, since it was appended behind
  // "third".
  EXPECT_EQ(log, (std::vector<std::string>{"confetti:Next", "sound", "first", "second", "third", "confetti:Next", "sound",
                                           "first", "third", "added"}));
  EXPECT_EQ(capture.Count("no action named 'Unbound'"), 1) << "one warning, not one per click";
}

TEST(UiInput, PressesOnTheInterfaceAreFlaggedAndLeftInTheInput) {
  UiFixture f;
  f.ButtonBox("Menu", {0, 700}, {200, 200});
  auto& label = f.Box("Label", {0, -700}, {600, 100}).gameObject().AddComponent<Text>();
  label.text = "not a target";
  Input& in = f.input();
  in.FingerDown(1, f.At({0, 700}));   // on the button
  in.FingerDown(2, f.At({0, 0}));     // on the game
  in.FingerDown(3, f.At({0, -700}));  // on a label, which lets presses through
  f.Frames(1);
  EXPECT_EQ(in.touchCount(), 3) << "the interface takes no touch away";
  EXPECT_TRUE(UiInput::TouchBeganOnUi(f.scene, 1));
  EXPECT_FALSE(UiInput::TouchBeganOnUi(f.scene, 2));
  EXPECT_FALSE(UiInput::TouchBeganOnUi(f.scene, 3));
  EXPECT_TRUE(UiInput::PrimaryPressBeganOnUi(f.scene)) << "the first finger is the primary pointer";
  // Dragging off the button keeps the touch the interface's; the game's touch stays the game's.
  in.FingerMove(1, f.At({0, 0}));
  // The two fingers swap places, which separates the two questions: TouchBeganOnUi is settled at
  // the press, while IsPointerOverUi follows the current position.
  in.FingerMove(2, f.At({0, 700}));
  f.Frames(1);
  EXPECT_TRUE(UiInput::TouchBeganOnUi(f.scene, 1));
  EXPECT_FALSE(UiInput::IsPointerOverUi(f.scene, 1));
  EXPECT_FALSE(UiInput::TouchBeganOnUi(f.scene, 2));
  EXPECT_TRUE(UiInput::IsPointerOverUi(f.scene, 2));
  in.FingerUp(1, f.At({0, 0}));
  f.Frames(1);
  EXPECT_TRUE(UiInput::TouchBeganOnUi(f.scene, 1)) << "still flagged in its release frame";
  // The flag outlives the release by no more than that one frame, so code that reacts to a release
  // can still ask about it.
  f.Frames(1);
  EXPECT_FALSE(UiInput::TouchBeganOnUi(f.scene, 1));
}

TEST(UiInput, AFadedOutBranchTakesNoPresses) {
  UiFixture f;
  Button& b = f.ButtonBox("Panel", {0, 0}, {400, 400});
  auto& group = b.gameObject().AddComponent<CanvasGroup>();
  int clicks = 0;
  b.onClick.AddListener([&] { ++clicks; });
  group.alpha = 0;
  f.Tap(f.At({0, 0}));
  EXPECT_FALSE(UiInput::IsPointerOverUi(f.scene));
  EXPECT_TRUE(Drawn(f).empty());
  group.alpha = 0.5f;
  f.Tap(f.At({0, 0}));
  // One click in total, so the tap at alpha 0 was not counted, nor kept for later.
  EXPECT_EQ(clicks, 1);
  // The white image takes the group's alpha, 1 x 0.5. at() throws on an empty list instead of
  // reading past its end.
  EXPECT_FLOAT_EQ(Drawn(f).at(0).a, 0.5f);
}

TEST(PressButton, ClicksAnActiveInteractableButtonByNameAtTheNextFrame) {
  UiFixture f;
  RectTransform& screen = f.Box("Victory", {0, 0}, {1000, 1000});
  Button& hidden = f.ButtonBox("Next", {0, 0}, {100, 100});
  // Shares its name with the hidden button but sits under Victory, so the lookup has to pass over
  // the inactive one.
  Button& shown = f.ButtonBox("Next", {0, 0}, {100, 100}, &screen.transform());
  std::vector<std::string> log;
  hidden.onClick.AddListener([&] { log.push_back("hidden"); });
  shown.onClick.AddListener([&] { log.push_back("shown"); });
  hidden.gameObject().SetActive(false);

  EXPECT_TRUE(PressButton(f.scene, "Next"));
  EXPECT_TRUE(log.empty()) << "the click comes with the next frame";
  f.Frames(1);
  // A path from the canvas down also finds the button.
  EXPECT_TRUE(PressButton(f.scene, "Canvas/Victory/Next"));
  f.Frames(1);
  EXPECT_EQ(log, (std::vector<std::string>{"shown", "shown"}));
  EXPECT_FALSE(PressButton(f.scene, "Retry"));
  // Switching off the parent is enough: the button itself is still set active, but it can no
  // longer be pressed.
  screen.gameObject().SetActive(false);
  EXPECT_FALSE(PressButton(f.scene, "Next"));

  // A button locked between the press and the frame gets no click.
  screen.gameObject().SetActive(true);
  EXPECT_TRUE(PressButton(f.scene, "Next"));
  // PressButton has already returned true, so the button must be checked again when the click is
  // due. The count stays at the two earlier clicks.
  shown.interactable = false;
  f.Frames(1);
  EXPECT_EQ(Count(log, "shown"), 2);
}

TEST(Button, ThePressedStateTintsAndShrinksWhileThePointerIsOnIt) {
  UiFixture f;
  Button& b = f.ButtonBox("B", {0, 0}, {200, 100});
  // Without a fade the tint has its final value in the very first frame.
  b.fadeDuration = 0;
  b.pressedScale = 0.9f;
  f.input().MouseDown(f.At({0, 0}));
  f.Frames(1);
  EXPECT_EQ(b.GetComponent<Image>()->stateTint, b.pressedColor);
  Batch2D batch;
  f.ui().Draw(batch);
  // The first two vertices are the ends of one horizontal edge. At this screen size a canvas unit
  // is a pixel, so 200 x 0.9 gives 180.
  const float width = batch.vertices()[1].position.x - batch.vertices()[0].position.x;
  EXPECT_NEAR(width, 180, 1e-3f) << "drawn at 90% about its pivot";
  // The mouse button stays down while the pointer leaves and returns, so Pressed comes back
  // without a new press.
  f.input().MouseMove(f.At({500, 0}));
  f.Frames(1);
  EXPECT_EQ(b.state(), ButtonState::Normal) << "off the button it shows as released";
  f.input().MouseMove(f.At({0, 0}));
  f.Frames(1);
  EXPECT_EQ(b.state(), ButtonState::Pressed);
}
