// A scripted focus loss takes the window's path: the game pauses (it schedules its reminders and
// cancels them on return), once however often the loss is reported.

#include <gtest/gtest.h>

#include "GameRun.h"

TEST(ScriptedFocus, LosingTheFocusPausesTheGameAndRegainingItResumes) {
  const std::string script =
      "{\"frame\": 10, \"event\": \"down\", \"nx\": 0.3, \"ny\": 0.3}\n"
      "{\"frame\": 11, \"event\": \"move\", \"nx\": 0.5, \"ny\": 0.3}\n"
      "{\"frame\": 12, \"event\": \"focus\", \"focused\": false}\n"
      "{\"frame\": 12, \"event\": \"focus\", \"focused\": false}\n"
      "{\"frame\": 20, \"event\": \"move\", \"nx\": 0.7, \"ny\": 0.3}\n"
      "{\"frame\": 21, \"event\": \"up\", \"nx\": 0.7, \"ny\": 0.3}\n"
      "{\"frame\": 30, \"event\": \"focus\", \"focused\": true}\n";
  const GameRun run = RunGame("focus", {"--seed", "3", "--fixed-dt", "0.02", "--frames", "200"}, script);
  ASSERT_EQ(run.exitStatus, 0) << run.output;
  ASSERT_GE(run.records.size(), 30u);
  auto notifications = [&](size_t frame) {
    std::vector<std::string> out;
    for (const auto& e : run.records[frame - 1]["events"])
      if (e.value("type", "") == "notification") out.push_back(e.value("event", ""));
    return out;
  };
  // A repeated loss changes nothing: the reminders are scheduled once.
  const std::vector<std::string> scheduled = notifications(12);
  ASSERT_FALSE(scheduled.empty());
  for (const std::string& e : scheduled) EXPECT_EQ(e, "scheduled");
  EXPECT_EQ(notifications(30), (std::vector<std::string>{"cancelled"}));
  for (size_t f = 13; f < 30; ++f) EXPECT_TRUE(notifications(f).empty()) << f;
}
