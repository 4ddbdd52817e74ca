/*
 * Tests the choice of a lane and of an upgrade as plain functions of their inputs, without a
 * scene. Small builders turn a position and a strength into road features, which BestLane,
 * LaneGain and ScoreLanes weigh. Lane results are checked against ranges, while upgrade results
 * must be an exact offer index, or -1 for buying nothing.
 */
#include "game/automation/HumanChoices.h"

#include <cmath>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace {
using human::Feature;
using Kind = human::Feature::Kind;

// Worth grows with the logarithm of the factor, so a x4 gate equals two x2 gates. A x2 is worth
// 1.5, a x3 about 2.4 and a x5 about 3.5.
Feature Gate(float across, float ahead, int factor) {
  return {Kind::Gate, across, ahead, 0.6f, 1.5f * std::log2(static_cast<float>(factor))};
}
// As wide as a gate, with a loss that nearly cancels a x5: -3 plus about 3.5 leaves 0.5, less than
// the 1.5 of a plain x2.
Feature Killer(float across, float ahead) { return {Kind::Trap, across, ahead, 0.6f, -3.0f}; }
Feature Zombie(float across, float ahead, float worth) { return {Kind::Enemy, across, ahead, 0.35f, worth}; }
// The radius is the turret's reach across the road; a lane inside it loses worth, more so the
// closer it passes.
Feature Turret(float across, float ahead, float radius) { return {Kind::Turret, across, ahead, radius, -1.5f}; }
// Far ahead and worth little, so it settles the lane when nothing else does but does not outweigh
// a gate.
Feature Fort(float across) { return {Kind::Fortress, across, 14.0f, 0.0f, 0.1f}; }
}  // namespace

TEST(HumanChoices, TheLaneChosenFollowsWhatIsWorthMostAheadAndAvoidsTraps) {
  struct Case {
    std::string what;
    std::vector<Feature> road;
    float current;
    float lowest, highest;  // the lane must fall in here
  };
  const Case cases[] = {
      {"the bigger factor of two gates", {Gate(-1.0f, 5, 2), Gate(1.0f, 5, 3), Fort(0)}, 0.0f, 0.7f, 1.3f},
      {"a killer gate in front of a x5 loses to a plain x2", {Killer(1.0f, 3), Gate(1.0f, 8, 5), Gate(-1.0f, 5, 2)}, 1.0f,
       -1.3f, -0.7f},
      {"a zombie close by outweighs a gate", {Gate(1.0f, 5, 3), Zombie(-0.8f, 2, 4.5f)}, 1.0f, -1.1f, -0.5f},
      {"of two equal gates, the side away from a turret", {Gate(-1.0f, 5, 2), Gate(1.0f, 5, 2), Turret(1.8f, 5, 1.5f)},
       0.5f, -1.3f, -0.7f},
      {"of two equal gates, the nearer one", {Gate(-1.0f, 5, 2), Gate(1.0f, 5, 2)}, 0.4f, 0.7f, 1.3f},
      {"the next row counts more than a far one", {Gate(-1.0f, 3, 2), Gate(1.0f, 15, 2)}, 0.0f, -1.3f, -0.7f},
      {"an empty road: stay", {}, 0.3f, 0.25f, 0.35f},
      {"a fortress alone pulls in line", {Fort(-1.2f)}, 0.5f, -1.25f, -1.05f},
  };
  const human::LaneSpan span;
  for (const Case& c : cases) {
    const float lane = human::BestLane(c.road, span, c.current);
    EXPECT_GE(lane, c.lowest) << c.what;
    EXPECT_LE(lane, c.highest) << c.what;
  }
  // A killer gate straight ahead: either side of it, not through it.
  EXPECT_GE(std::fabs(human::BestLane({Killer(0.0f, 4), Fort(0)}, span, 0.0f)), 0.75f);
}

TEST(HumanChoices, ALaneScoresOnlyWhatItPassesThroughOrNear) {
  const Feature gate = Gate(1.0f, 5, 2);
  EXPECT_GT(human::LaneGain(gate, 1.0f), 0.0f);
  EXPECT_GT(human::LaneGain(gate, 1.0f), human::LaneGain(gate, 1.65f)) << "the edge half counts";
  EXPECT_EQ(human::LaneGain(gate, 0.0f), 0.0f);
  const Feature turret = Turret(1.8f, 5, 1.5f);
  // The lanes pass 0.4 and 1.2 from the turret, both within its reach of 1.5. The lane at 0.2
  // passes 1.6 away and is untouched.
  EXPECT_LT(human::LaneGain(turret, 1.4f), human::LaneGain(turret, 0.6f));
  EXPECT_EQ(human::LaneGain(turret, 0.2f), 0.0f) << "beyond its reach";
  // The lowest lane lies above the highest, so there is no lane to score.
  const human::LaneSpan none{1.0f, -1.0f, 0.1f};
  EXPECT_TRUE(human::ScoreLanes({gate}, none, 0.0f).empty());
}

TEST(HumanChoices, TheUpgradeBoughtIsTheBestBuyOrTheCoinsAreSavedForAClearlyBetterOne) {
  using Offer = human::UpgradeOffer;
  struct Case {
    std::string what;
    std::vector<Offer> offers;
    int balance, horizon, expected;
  };
  // Gain per coin decides: 0.25 for 660 is about 0.00038, ahead of 0.03 for 150 at 0.0002. In the
  // saving case the cheap offer yields only 0.00007 and the better one is 160 coins short, so the
  // answer is -1. The 6600 offer has the same yield but is 6100 short, so the cheap one is bought.
  const Case cases[] = {
      {"the best per coin, affordable", {{1, 25, 150, 0.03f}, {1, 30, 660, 0.25f}, {1, 30, 500, 0.01f}}, 1000, 300, 1},
      {"a good cheap one beats saving", {{1, 25, 150, 0.05f}, {1, 30, 660, 0.25f}}, 200, 300, 0},
      {"saving for a far better one in reach", {{1, 25, 150, 0.01f}, {1, 30, 660, 0.25f}}, 500, 300, -1},
      {"too far off to save for", {{1, 25, 150, 0.01f}, {1, 30, 6600, 2.5f}}, 500, 300, 0},
      {"capped and useless offers are never bought", {{25, 25, 150, 0.5f}, {1, 30, 100, 0.0f}, {3, 30, 400, 0.02f}}, 1000,
       300, 2},
      {"nothing affordable", {{1, 25, 150, 0.03f}, {1, 30, 660, 0.25f}}, 100, 300, -1},
      {"no offers", {}, 1000, 300, -1},
  };
  for (const Case& c : cases) EXPECT_EQ(human::ChooseUpgrade(c.offers, c.balance, c.horizon), c.expected) << c.what;
}
