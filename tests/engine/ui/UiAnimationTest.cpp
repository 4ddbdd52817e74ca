// Animators driving interface properties, through the clips the designers ship.

#include <gtest/gtest.h>

#include "../anim/AnimTestSupport.h"
#include "UiTestSupport.h"
#include "engine/render/RenderAssets.h"
#include "engine/ui/CanvasGroup.h"
#include "engine/ui/Text.h"

using namespace engine;

TEST(UiAnimation, TheMessagePanelsFadeTriggerPlaysOnce) {
  UiFixture f;
  RectTransform& panel = f.Box("ErrorPanel", {0, 0}, {800, 200});
  auto& group = panel.gameObject().AddComponent<CanvasGroup>();
  auto& anim = panel.gameObject().AddComponent<Animator>();
  anim.controller = LoadAsset<AnimatorController>("anim/ui/message_panel.controller.json");
  ASSERT_TRUE(anim.controller);
  f.Frames(1);
  EXPECT_FLOAT_EQ(group.alpha, 0) << "hidden until asked";
  anim.SetTrigger("fade");
  // Gives the animator a frame to take up the trigger before the fade is timed.
  f.Frames(1);
  f.Simulate(0.3f);
  EXPECT_NEAR(group.alpha, 1, 0.01f) << "shown";
  EXPECT_NEAR(panel.transform().localScale().x, 1, 0.05f);
  f.Simulate(2.0f);
  EXPECT_FLOAT_EQ(group.alpha, 0) << "and gone again";
  EXPECT_TRUE(anim.IsInState("Hidden"));
  // A longer wait than the whole fade took, so a clip that looped or a trigger that was not used
  // up would show the panel again.
  f.Simulate(3.0f);
  EXPECT_FLOAT_EQ(group.alpha, 0) << "once per trigger";
}

TEST(UiAnimation, ClipsDriveAnchoredPositionsFillsAndColours) {
  UiFixture f;
  Image& needle = f.ImageBox("Needle", {0, 0}, {40, 200});
  // Bar and Label are children of the needle because the clip finds them by a path below the
  // object that holds the animator.
  Image& bar = f.ImageBox("Bar", {0, -300}, {600, 40}, {1, 1, 1, 1}, &needle.transform());
  Text& label = f.Box("Label", {0, 300}, {600, 100}, &needle.transform()).gameObject().AddComponent<Text>();
  auto& anim = needle.gameObject().AddComponent<Animator>();
  // Each key is a time, a value and two slopes. The slopes match the straight line between the
  // keys (-200 to 200 in one second is 400), so halfway through the values are 0, 0.5 and 0.5. A
  // curve without a path drives the animator's own object.
  anim.controller = RefTo(ControllerFrom(R"({"states": [{"name": "Swing", "clip": {"length": 1, "curves": [
      {"property": "RectTransform.anchoredPosition.x", "keys": [[0, -200, 400, 400], [1, 200, 400, 400]]},
      {"path": "Bar", "property": "Image.fillAmount", "keys": [[0, 0, 1, 1], [1, 1, 1, 1]]},
      {"path": "Label", "property": "Text.color.a", "keys": [[0, 1, -1, -1], [1, 0, -1, -1]]}]}}]})"));
  f.Frames(1);
  f.Simulate(0.5f);
  // The needle moves 400 units a second, so 10 units allow for 0.025 seconds of frame rounding.
  EXPECT_NEAR(needle.rectTransform()->anchoredPosition().x, 0, 10);
  EXPECT_NEAR(bar.fillAmount, 0.5f, 0.03f);
  EXPECT_NEAR(label.color.a, 0.5f, 0.03f);
  // The bar has no sideways offset of its own, so its centre is the screen's middle, 540, plus the
  // needle's position.
  EXPECT_NEAR(bar.rectTransform()->screenRect().center().x, 540 + needle.rectTransform()->anchoredPosition().x, 1e-3f)
      << "children follow the animated parent";
  anim.SetEnabled(false);  // the wheel stops: the needle stays where it is
  const float stopped = needle.rectTransform()->anchoredPosition().x;
  f.Simulate(0.3f);
  EXPECT_FLOAT_EQ(needle.rectTransform()->anchoredPosition().x, stopped);
}
