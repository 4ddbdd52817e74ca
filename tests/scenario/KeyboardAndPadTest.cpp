// The real program driven by keys and a controller from an input script: Enter starts the level,
// Space held fires, the controller's Start pauses (game time stands still, nothing is fired) and
// B continues.

#include <gtest/gtest.h>

#include "tests/scenario/GameRun.h"

TEST(KeyboardAndPadRun, AScriptedPlayerStartsFiresPausesAndContinuesWithoutAPointer) {
  const std::string script =
      "{\"frame\": 5, \"event\": \"key\", \"key\": \"Enter\"}\n"
      "{\"frame\": 160, \"event\": \"key\", \"key\": \"Space\", \"state\": \"down\"}\n"
      "{\"frame\": 200, \"event\": \"pad\", \"button\": \"Start\"}\n"
      "{\"frame\": 260, \"event\": \"pad\", \"button\": \"B\"}\n"
      "{\"frame\": 300, \"event\": \"key\", \"key\": \"Space\", \"state\": \"up\"}\n";
  const GameRun run = RunGame("keys-and-pad", {"--seed", "5", "--fixed-dt", "0.02", "--frames", "320"}, script);
  ASSERT_EQ(run.exitStatus, 0) << run.output;
  ASSERT_GE(run.records.size(), 320u);
  auto at = [&](int frame) -> const nlohmann::json& { return run.records.at(static_cast<size_t>(frame - 1)); };
  ASSERT_EQ(at(160)["state"], "gameplay") << "Enter in the menu started the level";
  EXPECT_GT(at(200)["allied"].get<int>(), 0) << "Space held fired";
  for (int frame = 201; frame <= 260; ++frame) {
    EXPECT_EQ(at(frame)["t"], at(200)["t"]) << frame;
    EXPECT_EQ(at(frame)["allied"], at(201)["allied"]) << frame;
    EXPECT_EQ(at(frame)["state"], "gameplay") << frame;
  }
  EXPECT_GT(at(262)["t"].get<double>(), at(260)["t"].get<double>()) << "B continued";
}
