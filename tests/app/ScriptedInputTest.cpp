/*
 * Checks that a script of JSON lines becomes input on the frames it names, and that malformed
 * lines are refused with a message that says why. The playback tests parse a text, then for each
 * frame call Feed, advance the scene by one frame and read the Input. Feeding comes first so that
 * the frame being advanced sees its own events.
 */
#include <gtest/gtest.h>

#include "app/ScriptedInput.h"
#include "support/SceneFixture.h"

using app::ScriptedInput;

TEST(ScriptedInput, FeedsEachEventAtTheStartOfItsFrame) {
  std::string error;
  // The # line and the blank line carry no event, and two events share frame 4.
  auto script = ScriptedInput::Parse(
      "# a drag from the middle to the right\n"
      "{\"frame\": 2, \"event\": \"down\", \"nx\": 0.5, \"ny\": 0.1}\n"
      "\n"
      "{\"frame\": 3, \"event\": \"move\", \"x\": 810, \"y\": 192}\n"
      "{\"frame\": 4, \"event\": \"up\", \"x\": 810, \"y\": 192}\n"
      "{\"frame\": 4, \"event\": \"press\", \"button\": \"Retry\"}\n",
      "drag.jsonl", error);
  ASSERT_TRUE(script) << error;
  SceneFixture f;
  engine::Input& in = engine::Input::Of(f.scene);
  std::vector<std::string> pressed;
  auto press = [&](const std::string& name) {
    pressed.push_back(name);
    return true;
  };
  std::vector<float> xs;
  for (int frame = 1; frame <= 4; ++frame) {
    script->Feed(frame, in, press);
    f.Frames(1);
    // -1 marks a frame without a touch, as frame 1 is. On frame 4 the touch being released still
    // counts, so its position is read once more.
    xs.push_back(in.touchCount() ? in.GetTouch(0).position.x : -1.0f);
  }
  // The down event gives its place as a share of the screen: nx 0.5 arriving as 540 means a width
  // of 1080.
  EXPECT_EQ(xs, (std::vector<float>{-1, 540, 810, 810}));
  EXPECT_TRUE(in.GetMouseButtonUp(0));
  EXPECT_EQ(pressed, (std::vector<std::string>{"Retry"}));
}

TEST(ScriptedInput, ABadLineIsRefusedWithItsFileAndLine) {
  struct Case {
    const char* text;
    const char* fragment;
  };
  const Case cases[] = {
      {"{\"frame\": 1, \"event\": \"down\", \"x\": 1, \"y\": 2}\nnot json\n", "s.jsonl:2: not a JSON object"},
      {"{\"frame\": 0, \"event\": \"down\", \"x\": 1, \"y\": 2}\n", "s.jsonl:1: \"frame\""},
      {"{\"frame\": 1, \"event\": \"down\", \"x\": 1}\n", "needs either"},
      {"{\"frame\": 1, \"event\": \"jump\"}\n", "unknown event \"jump\""},
      {"{\"frame\": 1, \"event\": \"press\"}\n", "needs a \"button\""},
      {"{\"frame\": 1, \"event\": \"key\", \"key\": \"Q\"}\n", "needs a \"key\""},
      {"{\"frame\": 1, \"event\": \"key\", \"key\": \"Left\", \"state\": \"held\"}\n", "\"state\" must be"},
      {"{\"frame\": 1, \"event\": \"pad\"}\n", "either a \"button\" or an \"axis\""},
      {"{\"frame\": 1, \"event\": \"pad\", \"button\": \"Z\"}\n", "a pad \"button\" is one of"},
      {"{\"frame\": 1, \"event\": \"pad\", \"axis\": \"RightX\", \"value\": 0}\n", "LeftX or LeftY"},
      {"{\"frame\": 1, \"event\": \"pad\", \"axis\": \"LeftX\", \"value\": 1.5}\n", "from -1 to 1"},
  };
  for (const Case& c : cases) {
    std::string error;
    EXPECT_FALSE(ScriptedInput::Parse(c.text, "s.jsonl", error)) << c.text;
    EXPECT_NE(error.find(c.fragment), std::string::npos) << error;
  }
}

TEST(ScriptedInput, KeysAndPadButtonsAreHeldFromTheirDownToTheirUpAndTheStickStaysWhereItIsPut) {
  std::string error;
  auto script = ScriptedInput::Parse(
      "{\"frame\": 1, \"event\": \"key\", \"key\": \"D\", \"state\": \"down\"}\n"
      "{\"frame\": 1, \"event\": \"pad\", \"button\": \"RightTrigger\", \"state\": \"down\"}\n"
      "{\"frame\": 2, \"event\": \"pad\", \"axis\": \"LeftX\", \"value\": -0.5}\n"
      "{\"frame\": 3, \"event\": \"key\", \"key\": \"D\", \"state\": \"up\"}\n"
      "{\"frame\": 3, \"event\": \"pad\", \"button\": \"Start\"}\n"
      "{\"frame\": 4, \"event\": \"pad\", \"button\": \"RightTrigger\", \"state\": \"up\"}\n",
      "hold.jsonl", error);
  ASSERT_TRUE(script) << error;
  SceneFixture f;
  engine::Input& in = engine::Input::Of(f.scene);
  std::string seen;
  for (int frame = 1; frame <= 4; ++frame) {
    // The script holds no press event, so no button callback is passed.
    script->Feed(frame, in, nullptr);
    f.Frames(1);
    // Each frame adds D, T and S, or a hyphen for each that is not reported, then the stick times
    // ten. Frame 2 reads DT--5: key and trigger held, no Start, stick at -0.5.
    seen += std::string(in.GetKey(engine::Key::D) ? "D" : "-") + (in.GetPadButton(engine::PadButton::RightTrigger) ? "T" : "-") +
            (in.GetPadButtonDown(engine::PadButton::Start) ? "S" : "-") +
            std::to_string(static_cast<int>(in.GetPadAxis(engine::PadAxis::LeftX) * 10)) + " ";
  }
  EXPECT_EQ(seen, "DT-0 DT--5 -TS-5 ----5 ");
}
