#include "game/automation/AutoPlayer.h"

#include <cmath>

#include "engine/platform/Input.h"
#include "engine/ui/UiInput.h"
#include "game/core/GameManager.h"
#include "game/economy/Economy.h"
#include "game/level/RoadNode.h"
#include "game/player/Player.h"
#include "game/road/NPCMultipliers.h"
#include "game/units/NPC.h"

namespace {
// A swipe takes a few frames so the swipe detector sees it move; 40% of the width is well past
// any threshold a designer would set.
constexpr int kSwipeFrames = 6;
constexpr float kSwipeFrom = 0.3f, kSwipeTo = 0.7f;
// A drag across the whole screen moves the cannon about 7.5 m; the finger closes a fifth of the
// remaining gap each frame, which the cannon's own glide follows without overshooting.
constexpr float kMetresPerScreen = 7.5f;
constexpr float kFingerGain = 0.2f;
// How far up the road the bot looks for gates, and how near a zombie must come before the bot
// stops feeding the gates and stands in its way, in metres ahead of the cannon.
constexpr float kLookAhead = 16.0f;
constexpr float kThreatDistance = 10.0f;
constexpr float kSameRowMetres = 0.5f;
// After a giant the finger stays up for a moment, as a player's would.
constexpr int kPauseAfterGiant = 10;
// Waiting screens are given time to show their buttons before the bot looks for them.
constexpr int kScreenDelayFrames = 60;
// In the menu, one purchase every so many frames, as a player taps; the swipe waits until the
// coins are spent.
constexpr int kPurchaseEveryFrames = 10;
constexpr int kMenuSettleFrames = 30;
constexpr int kSwipeRetryFrames = 120;
}  // namespace

bool AutoPlayer::LiftSwipe(engine::Input& input) {
  const bool pressed = swipeStep_ > 0;
  swipeStep_ = -1;
  if (pressed) input.MouseUp(input.mousePosition());
  return pressed;
}

void AutoPlayer::Release(engine::Input& input) {
  if (!fingerDown_) return;
  const engine::Vec2 p = input.mousePosition();
  input.MouseUp(p);
  fingerDown_ = false;
}

float AutoPlayer::WantedShift(engine::Scene& scene) const {
  GameManager* gm = GameManager::instance.get();
  Player* cannon = gm->player.get();
  if (!cannon) return 0.0f;
  const engine::Transform& t = cannon->transform();
  const engine::Vec3 origin = t.position(), forward = t.forward(), right = t.right();
  const auto ahead = [&](const engine::Vec3& p) { return glm::dot(p - origin, forward); };
  const auto aside = [&](const engine::Vec3& p) { return glm::dot(p - origin, right); };

  // A zombie close to the cannon is the threat: stand in its way.
  float nearest = kThreatDistance;
  float shift = 0.0f;
  bool threat = false;
  scene.ForEachObjectOfType<NPC>([&](NPC& unit) {
    if (!unit.CompareTag(gm->tagKeys.TAG_ENEMY)) return;
    const engine::Vec3 p = unit.transform().position();
    const float d = ahead(p);
    if (d > 0.0f && d < nearest) {
      nearest = d;
      shift = aside(p);
      threat = true;
    }
  });
  if (threat) return shift;

  // Otherwise the gate with the largest factor ahead, the nearer of equals. Two equal gates side
  // by side stand at about the same distance, and which is a hair nearer flips as the cannon
  // moves: within half a metre the one already more in line wins, so the cannon commits to it.
  int bestFactor = 1;
  nearest = kLookAhead;
  bool gate = false;
  scene.ForEachObjectOfType<NPCMultipliers>([&](NPCMultipliers& g) {
    if (g.isKillerGate) return;
    const engine::Vec3 p = g.transform().position();
    const float d = ahead(p);
    if (d <= 0.5f || d >= kLookAhead) return;
    if (g.multiplyValue < 2) return;  // nothing to gain
    const float s = aside(p);
    const bool better = !gate || g.multiplyValue > bestFactor ||
                        (g.multiplyValue == bestFactor &&
                         (d < nearest - kSameRowMetres || (d < nearest + kSameRowMetres && std::fabs(s) < std::fabs(shift))));
    if (better) {
      bestFactor = g.multiplyValue;
      nearest = d;
      shift = s;
      gate = true;
    }
  });
  if (gate) return shift;

  // Else straight at the first fortress standing.
  if (RoadNode* node = gm->GetCurrentNode(0))
    for (const auto& fort : node->forts)
      if (fort) return aside(fort->position());
  return 0.0f;
}

bool AutoPlayer::BuyUpgrade(engine::Scene& scene) {
  GameManager* gm = GameManager::instance.get();
  Economy* economy = gm->economy.get();
  if (!pressButton_ || !economy) return false;
  const int balance = gm->playerShared.currencyBalance;
  struct Upgrade {
    const std::string& button;
    int level, cap, price;
  };
  // Fire rate and giant power win stages; the reward only pays more for them.
  const Upgrade upgrades[] = {
      {fireRateButton, economy->GetFireRateLevel(), economy->GetMaximumFireRateLevel(), economy->CalculateFireRatePrice()},
      {giantPowerButton, economy->GetGiantPowerLevel(), economy->GetMaximumGiantPowerLevel(), economy->CalculateGiantPowerPrice()},
      {rewardButton, economy->GetRewardLevel(), economy->GetMaximumRewardLevel(), economy->CalculateRewardPrice()},
  };
  const Upgrade* best = nullptr;
  for (const Upgrade& u : upgrades) {
    if (u.level >= u.cap || u.price > balance) continue;
    if (&u == &upgrades[2] && best) break;
    if (!best || u.price < best->price) best = &u;
  }
  return best && pressButton_(scene, best->button);
}

void AutoPlayer::Steer(engine::Scene& scene, engine::Input& input) {
  const float w = static_cast<float>(input.screenWidth());
  const float h = static_cast<float>(input.screenHeight());
  if (!fingerDown_) {
    fingerX_ = w * 0.5f;  // the press only anchors the drag, so the middle leaves room both ways
    input.MouseDown({fingerX_, h * 0.25f});
    fingerDown_ = true;
    return;
  }
  fingerX_ += kFingerGain * WantedShift(scene) * (w / kMetresPerScreen);
  fingerX_ = engine::Mathf::Clamp(fingerX_, 0.02f * w, 0.98f * w);
  input.MouseMove({fingerX_, h * 0.25f});
}

void AutoPlayer::BeforeFrame(engine::Scene& scene) {
  engine::Input& input = engine::Input::Of(scene);
  GameManager* gm = GameManager::instance.get();
  if (!gm || gm->sceneOrNull() != &scene) return;
  const int state = static_cast<int>(gm->gameState());
  if (state != lastState_) {
    lastState_ = state;
    stateFrames_ = 0;
  } else {
    ++stateFrames_;
  }
  const float w = static_cast<float>(input.screenWidth());
  const float h = static_cast<float>(input.screenHeight());

  switch (gm->gameState()) {
    case GameStates::menu: {
      if (swipeStep_ == -2) {
        // Swiped: the level starts a frame later. Should the menu have ignored it (a panel up,
        // say), try again after a while.
        if (stateFrames_ < retrySwipeAt_) return;
        swipeStep_ = -1;
      }
      if (swipeStep_ == -1) {
        if (stateFrames_ < kMenuSettleFrames || stateFrames_ % kPurchaseEveryFrames != 0) return;
        if (BuyUpgrade(scene)) return;
        Release(input);
        swipeStep_ = 0;
      }
      const float t = static_cast<float>(swipeStep_) / kSwipeFrames;
      const engine::Vec2 p{w * (kSwipeFrom + (kSwipeTo - kSwipeFrom) * t), h * 0.3f};
      if (swipeStep_ == 0) input.MouseDown(p);
      else if (swipeStep_ < kSwipeFrames) input.MouseMove(p);
      else {
        input.MouseUp(p);
        swipeStep_ = -2;
        retrySwipeAt_ = stateFrames_ + kSwipeRetryFrames;
        return;
      }
      ++swipeStep_;
      return;
    }
    case GameStates::gameplay: {
      // The menu may start the level before the swipe's finger lifts; that finger pressed the
      // menu, not the cannon, so it lifts first and a fresh press comes the next frame.
      if (LiftSwipe(input)) return;
      // Someone else's input (a lost focus, another pointer's release) may have lifted the
      // finger: it goes down again rather than steering a cannon nobody holds.
      if (fingerDown_ && !input.GetMouseButton(0)) fingerDown_ = false;
      // A press that began on the interface never fires the cannon: lift it and press again.
      if (fingerDown_ && engine::UiInput::PrimaryPressBeganOnUi(scene)) {
        Release(input);
        return;
      }
      if (releaseFrames_ > 0) {
        --releaseFrames_;
        return;
      }
      if (fingerDown_ && gm->GetPlayerEnergy() >= gm->GetPlayerMaxEnergy()) {
        Release(input);  // a full bar: let go to release a giant
        releaseFrames_ = kPauseAfterGiant;
        return;
      }
      Steer(scene, input);
      return;
    }
    case GameStates::victory:
    case GameStates::defeat: {
      LiftSwipe(input);
      Release(input);
      if (!pressButton_ || stateFrames_ < kScreenDelayFrames || stateFrames_ % 30 != 0) return;
      const auto& names = gm->gameState() == GameStates::victory ? victoryButtons : defeatButtons;
      for (const std::string& name : names)
        if (pressButton_(scene, name)) return;
      return;
    }
    default:
      LiftSwipe(input);
      Release(input);
      return;
  }
}
