#include "game/automation/HumanChoices.h"

#include <algorithm>
#include <cmath>

namespace human {

namespace {
// Soldiers scatter a little as they walk, so a lane within this much of an edge still half
// counts: the soft edge keeps the choice from jumping between lanes a hair apart.
constexpr float kSoftEdge = 0.15f;
constexpr float kEdgeLoss = 0.3f;
// Things far up the road matter less than the next row: more can change before soldiers get
// there, and a nearer gate is passed by every soldier fired now.
constexpr float kDistanceFalloff = 10.0f;
constexpr float kMoveCost = 0.05f;
constexpr float kTie = 0.005f;
// A dearer upgrade is worth saving for only when it is clearly the better buy.
constexpr float kSaveRatio = 0.6f;
}  // namespace

float LaneGain(const Feature& f, float lane) {
  const float off = std::fabs(lane - f.across);
  switch (f.kind) {
    case Feature::Kind::Fortress:
      // A pull, not a reward: of two equal lanes, the one in line with the fortress.
      return -f.value * off;
    case Feature::Kind::Turret: {
      // A turret shoots whatever walks into its sphere; the nearer its foot, the longer the walk
      // inside it.
      if (f.halfWidth <= 0.0f || off >= f.halfWidth) return 0.0f;
      return f.value * (1.0f - off / f.halfWidth);
    }
    case Feature::Kind::Enemy:
      // Standing in a zombie's way is what stops it; a lane beside it does nothing.
      return f.value * std::clamp((f.halfWidth + kSoftEdge - off) / (2.0f * kSoftEdge), 0.0f, 1.0f);
    default: {
      // Through the middle is surest: soldiers scatter, and a lane at the edge loses some.
      const float overlap = std::clamp((f.halfWidth + kSoftEdge - off) / (2.0f * kSoftEdge), 0.0f, 1.0f) *
                            (1.0f - kEdgeLoss * std::min(1.0f, (off * off) / (f.halfWidth * f.halfWidth + 1e-6f)));
      const float nearness = 1.0f / (1.0f + std::max(0.0f, f.ahead) / kDistanceFalloff);
      return f.value * overlap * nearness;
    }
  }
}

std::vector<float> ScoreLanes(const std::vector<Feature>& features, const LaneSpan& span, float current) {
  std::vector<float> scores;
  if (span.step <= 0.0f || span.highest < span.lowest) return scores;
  const int n = static_cast<int>(std::floor((span.highest - span.lowest) / span.step + 0.5f)) + 1;
  scores.reserve(static_cast<size_t>(n));
  for (int i = 0; i < n; ++i) {
    const float lane = span.lowest + span.step * static_cast<float>(i);
    float s = -kMoveCost * std::fabs(lane - current);
    for (const Feature& f : features) s += LaneGain(f, lane);
    scores.push_back(s);
  }
  return scores;
}

float BestLane(const std::vector<Feature>& features, const LaneSpan& span, float current) {
  const std::vector<float> scores = ScoreLanes(features, span, current);
  if (scores.empty()) return std::clamp(current, span.lowest, span.highest);
  const float best = *std::max_element(scores.begin(), scores.end());
  float bestLane = span.lowest;
  bool found = false;
  for (size_t i = 0; i < scores.size(); ++i) {
    const float lane = span.lowest + span.step * static_cast<float>(i);
    if (scores[i] < best - kTie) continue;
    if (!found || std::fabs(lane - current) < std::fabs(bestLane - current)) bestLane = lane;
    found = true;
  }
  return bestLane;
}

int ChooseUpgrade(const std::vector<UpgradeOffer>& offers, int balance, int savingHorizon) {
  const auto perCoin = [](const UpgradeOffer& o) { return o.gain / static_cast<float>(o.price); };
  const auto open = [](const UpgradeOffer& o) { return o.level < o.cap && o.price > 0 && o.gain > 0.0f; };
  int best = -1, bestAffordable = -1;
  for (int i = 0; i < static_cast<int>(offers.size()); ++i) {
    const UpgradeOffer& o = offers[static_cast<size_t>(i)];
    if (!open(o)) continue;
    if (best < 0 || perCoin(o) > perCoin(offers[static_cast<size_t>(best)])) best = i;
    if (o.price <= balance &&
        (bestAffordable < 0 || perCoin(o) > perCoin(offers[static_cast<size_t>(bestAffordable)])))
      bestAffordable = i;
  }
  if (best < 0 || bestAffordable < 0) return -1;
  if (best == bestAffordable) return best;
  const UpgradeOffer& top = offers[static_cast<size_t>(best)];
  const UpgradeOffer& cheap = offers[static_cast<size_t>(bestAffordable)];
  if (perCoin(cheap) >= kSaveRatio * perCoin(top)) return bestAffordable;
  return top.price - balance <= savingHorizon ? -1 : bestAffordable;
}

}  // namespace human
