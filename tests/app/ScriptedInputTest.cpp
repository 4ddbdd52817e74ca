#include <gtest/gtest.h>

#include "app/ScriptedInput.h"
#include "support/SceneFixture.h"

using app::ScriptedInput;

TEST(ScriptedInput, FeedsEachEventAtTheStartOfItsFrame) {
  std::string error;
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
    xs.push_back(in.touchCount() ? in.GetTouch(0).position.x : -1.0f);
  }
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
      {"{\"frame\": 1, \"event\": \"focus\"}\n", "needs \"focused\""},
      {"{\"frame\": 1, \"event\": \"screen\", \"width\": 0, \"height\": 9}\n", "needs a \"width\""},
      {"{\"frame\": 1, \"event\": \"dt\", \"dt\": 0}\n", "above 0"},
      {"{\"frame\": 1, \"event\": \"dt\", \"dt\": 0.1}\n{\"frame\": 1, \"event\": \"dt\", \"dt\": 0.2}\n", "two dt lines"},
  };
  for (const Case& c : cases) {
    std::string error;
    EXPECT_FALSE(ScriptedInput::Parse(c.text, "s.jsonl", error)) << c.text;
    EXPECT_NE(error.find(c.fragment), std::string::npos) << error;
  }
}

TEST(ScriptedInput, FocusScreenHeldKeysAndFrameTimesReachTheirHandlers) {
  std::string error;
  auto script = ScriptedInput::Parse(
      "{\"frame\": 1, \"event\": \"screen\", \"width\": 540, \"height\": 960}\n"
      "{\"frame\": 1, \"event\": \"dt\", \"dt\": 0.0125}\n"
      "{\"frame\": 2, \"event\": \"key\", \"key\": \"Left\", \"state\": \"down\"}\n"
      "{\"frame\": 2, \"event\": \"down\", \"nx\": 0.5, \"ny\": 0.5}\n"
      "{\"frame\": 3, \"event\": \"focus\", \"focused\": false}\n"
      "{\"frame\": 4, \"event\": \"key\", \"key\": \"Left\", \"state\": \"up\"}\n"
      "{\"frame\": 4, \"event\": \"focus\", \"focused\": true}\n",
      "session.jsonl", error);
  ASSERT_TRUE(script) << error;
  SceneFixture f;
  engine::Input& in = engine::Input::Of(f.scene);
  std::vector<std::string> seen;
  ScriptedInput::Handlers handlers;
  handlers.screen = [&](int w, int h) {
    in.SetScreenSize(w, h);
    seen.push_back("screen " + std::to_string(w) + "x" + std::to_string(h));
  };
  handlers.focus = [&](bool focused) { seen.push_back(focused ? "focus" : "blur"); };
  handlers.fed = [&](const ScriptedInput::Event&, engine::Vec2 p) { seen.push_back("fed " + std::to_string(int(p.x))); };
  std::vector<bool> held;
  for (int frame = 1; frame <= 4; ++frame) {
    script->Feed(frame, in, handlers);
    f.Frames(1);
    held.push_back(in.GetKey(engine::Key::Left));
  }
  // The fraction is of the screen the script set, not of the default one.
  EXPECT_EQ(seen, (std::vector<std::string>{"screen 540x960", "fed 0", "fed 270", "blur", "fed 0", "focus"}));
  EXPECT_EQ(held, (std::vector<bool>{false, true, true, false}));
  EXPECT_EQ(script->DeltaTime(1), 0.0125f);
  EXPECT_FALSE(script->DeltaTime(2));
  EXPECT_EQ(script->lastDeltaTimeFrame(), 1);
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
    script->Feed(frame, in, nullptr);
    f.Frames(1);
    seen += std::string(in.GetKey(engine::Key::D) ? "D" : "-") + (in.GetPadButton(engine::PadButton::RightTrigger) ? "T" : "-") +
            (in.GetPadButtonDown(engine::PadButton::Start) ? "S" : "-") +
            std::to_string(static_cast<int>(in.GetPadAxis(engine::PadAxis::LeftX) * 10)) + " ";
  }
  EXPECT_EQ(seen, "DT-0 DT--5 -TS-5 ----5 ");
}
