#pragma once
// The judgements the human-like bot makes, kept apart from the scene so they can be reasoned
// about and tested: which lane of the road to stand in, given what lies ahead, and which upgrade
// to buy, given the prices and what each level does.

#include <vector>

namespace human {

/// Something on the road ahead, as the player sees it: its place across the road (metres from
/// the road's centre line, right positive), how far ahead of the cannon it stands, how wide it
/// is to either side, and what it is worth to send soldiers through it (negative: a trap).
struct Feature {
  enum class Kind { Gate, Trap, Turret, Pickup, Enemy, Fortress };
  Kind kind = Kind::Gate;
  float across = 0.0f;
  float ahead = 0.0f;
  float halfWidth = 0.6f;
  float value = 0.0f;
};

/// The cannon's reach across the road and how finely a player tells lanes apart.
struct LaneSpan {
  float lowest = -1.4f, highest = 1.4f, step = 0.1f;
};

/// How much a soldier fired from `lane` gains from `f` (what it walks through or stands in front
/// of); 0 when it passes far from it.
float LaneGain(const Feature& f, float lane);

/// Every lane's worth: the sum of the features' gains, a slight pull toward the fortress, and a
/// small cost for moving far from `current` (a player does not cross the road for a hair).
std::vector<float> ScoreLanes(const std::vector<Feature>& features, const LaneSpan& span, float current);

/// The lane to stand in: the best score, the one nearest `current` among near-equals.
float BestLane(const std::vector<Feature>& features, const LaneSpan& span, float current);

/// One upgrade as the menu's card shows it, with what its next level does: `gain` is the share
/// by which the next level makes the player stronger (0.05: five per cent more), `price` its price.
struct UpgradeOffer {
  int level = 1, cap = 1, price = 0;
  float gain = 0.0f;
};

/// The offer to buy now, or -1 to keep the coins: the best gain per coin among the affordable
/// ones, unless a dearer offer gives clearly more per coin and the balance will soon reach it
/// (within `savingHorizon` coins), in which case the player saves for that one.
int ChooseUpgrade(const std::vector<UpgradeOffer>& offers, int balance, int savingHorizon);

}  // namespace human
