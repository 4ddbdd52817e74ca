#include "game/automation/HumanPlayer.h"

#include <algorithm>
#include <cmath>

#include "engine/physics/BoxCollider.h"
#include "engine/ui/Button.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/UISystem.h"
#include "game/core/GameManager.h"
#include "game/economy/Economy.h"
#include "game/level/RoadNode.h"
#include "game/player/Player.h"
#include "game/road/ConveyorBelt.h"
#include "game/road/MazeTools.h"
#include "game/road/NPCMultipliers.h"
#include "game/road/PowerUpLandMine.h"
#include "game/road/PowerUpToGiant.h"
#include "game/road/Tower.h"
#include "game/road/TowerFlame.h"
#include "game/units/NPC.h"

namespace {
using human::Feature;

// A person looks at the road a few times a second and acts on what they saw a moment later.
constexpr float kGlanceMin = 0.15f, kGlanceMax = 0.30f;
constexpr float kReactionMin = 0.18f, kReactionMax = 0.32f;
// Where the finger ends up is off by about a hand's breadth on the road, differently each time.
constexpr float kAimSigma = 0.12f;
constexpr float kTremorSigma = 0.015f, kTremorKeep = 0.92f;
// A drag across the whole screen moves the cannon about 7.5 m. The finger closes most of the gap
// it sees within a fifth of a second, and no faster than a screen and a half a second.
constexpr float kMetresPerScreen = 7.5f;
constexpr float kFollowRate = 6.0f;
constexpr float kMaxFingerSpeed = 1.5f;  // screen widths per second
// Near an edge of the screen the finger lifts and lands again nearer the middle.
constexpr float kEdgeMargin = 0.06f;
// How far up the road it looks, and how near a zombie must be to be the thing to deal with.
constexpr float kLookAhead = 18.0f;
constexpr float kThreatDistance = 12.0f;
// Worth of what it sees (a x2 gate about 1.5, a killer gate -3).
constexpr float kGateWorth = 1.5f;
constexpr float kKillerGate = -3.0f;
constexpr float kMine = -2.0f, kMinePickup = 0.3f, kGiantPickup = 1.2f;
constexpr float kFlame = -2.5f, kTurret = -1.5f;
constexpr float kHitWall = -1.5f, kCrowdWall = -0.3f, kObstacle = -1.0f;
constexpr float kSlowBelt = -0.6f, kFastBelt = 0.2f;
constexpr float kThreat = 5.0f;
constexpr float kFortressPull = 0.1f;
// A full bar: noticed a moment later; the giant goes when its lane is worth it, or after a while.
constexpr float kGiantNoticeMin = 0.3f, kGiantNoticeMax = 0.7f;
constexpr float kGiantWorthIt = 0.6f, kGiantPatience = 3.0f;
constexpr float kLiftMin = 0.12f, kLiftMax = 0.30f;
// Screens: a beat to read them; the first tap of a stage after a look at the road.
constexpr float kReadScreenMin = 0.8f, kReadScreenMax = 1.8f;
constexpr float kFirstTapMin = 0.4f, kFirstTapMax = 0.9f;
constexpr float kBetweenPurchasesMin = 0.35f, kBetweenPurchasesMax = 0.8f;
constexpr float kSwipeRetry = 3.0f;
// Giants matter about half as much as the stream of soldiers; a reward level is bought when it
// pays for itself within this many levels.
constexpr float kGiantShare = 0.5f;
constexpr float kRewardPaybackLevels = 6.0f;
}  // namespace

HumanPlayer::HumanPlayer(uint64_t seed) : rng_(seed ? seed : 1) {}

float HumanPlayer::Gaussian(float sigma) {
  // Box-Muller from the engine's generator, so a seed plays the same everywhere.
  const float u1 = std::max(1e-6f, rng_.value()), u2 = rng_.value();
  return sigma * std::sqrt(-2.0f * std::log(u1)) * std::cos(6.2831853f * u2);
}

// ---- the pointer ----------------------------------------------------------------------------

bool HumanPlayer::PlayGesture(engine::Input& input) {
  if (gesture_.empty()) return false;
  const Step s = gesture_.front();
  gesture_.pop_front();
  gestureBegun_ = !gesture_.empty();
  switch (s.kind) {
    case Step::Down: input.MouseDown(s.at); break;
    case Step::Move: input.MouseMove(s.at); break;
    case Step::Up: input.MouseUp(s.at); break;
  }
  return true;
}

void HumanPlayer::Click(engine::Vec2 at) {
  // A tap rests on the glass for a few frames.
  gesture_.push_back({Step::Down, at});
  const int hold = rng_.Range(2, 6);
  for (int i = 0; i < hold; ++i) gesture_.push_back({Step::Move, at});
  gesture_.push_back({Step::Up, at});
}

void HumanPlayer::Swipe(float w, float h) {
  const bool rightward = rng_.value() < 0.5f;
  const float from = w * rng_.Range(0.25f, 0.4f), to = w * rng_.Range(0.6f, 0.8f);
  const float y0 = h * rng_.Range(0.35f, 0.55f), y1 = y0 + h * rng_.Range(-0.03f, 0.03f);
  const float a = rightward ? from : to, b = rightward ? to : from;
  const int frames = rng_.Range(7, 14);
  gesture_.push_back({Step::Down, {a, y0}});
  for (int i = 1; i <= frames; ++i) {
    const float t = static_cast<float>(i) / static_cast<float>(frames);
    gesture_.push_back({Step::Move, {a + (b - a) * t, y0 + (y1 - y0) * t}});
  }
  gesture_.push_back({Step::Up, {b, y1}});
}

bool HumanPlayer::ButtonPoint(engine::Scene& scene, const std::string& name, engine::Vec2& at) {
  std::vector<engine::SceneObject*> found;
  scene.FindAllByName(name, found);
  engine::UISystem& ui = engine::UISystem::Of(scene);
  for (engine::SceneObject* o : found) {
    auto* button = o->GetComponent<engine::Button>();
    auto* rect = o->GetComponent<engine::RectTransform>();
    if (!button || !rect || !o->activeInHierarchy() || !button->IsInteractable()) continue;
    const engine::UiRect r = rect->screenRect();
    if (r.size.x <= 0.0f || r.size.y <= 0.0f) continue;
    // Somewhere on the button, not always its middle; only where the player sees that button.
    const engine::Vec2 p = r.center() + engine::Vec2{r.size.x * rng_.Range(-0.25f, 0.25f),
                                                     r.size.y * rng_.Range(-0.25f, 0.25f)};
    for (const engine::Vec2 q : {p, r.center()}) {
      if (engine::UISystem::HandlerOf(ui.Raycast(q)) == button) {
        at = q;
        return true;
      }
    }
  }
  return false;
}

bool HumanPlayer::ClickFirst(engine::Scene& scene, const std::vector<std::string>& names) {
  engine::Vec2 at;
  for (const std::string& name : names)
    if (ButtonPoint(scene, name, at)) {
      Click(at);
      return true;
    }
  return false;
}

void HumanPlayer::LiftFinger(engine::Input& input) {
  if (!fingerDown_) return;
  input.MouseUp({fingerX_, fingerY_});
  fingerDown_ = false;
}

// ---- shopping -------------------------------------------------------------------------------

int HumanPlayer::PickUpgrade(int balance) const {
  GameManager* gm = GameManager::instance.get();
  Economy* e = gm ? gm->economy.get() : nullptr;
  if (!e) return -1;
  std::vector<human::UpgradeOffer> offers(3);
  // Fire rate: how many more shots a second the next level gives.
  const int fl = e->GetFireRateLevel();
  offers[0] = {fl, e->GetMaximumFireRateLevel(), e->CalculateFireRatePrice(), 0.0f};
  const float now = e->FireRateAtLevel(fl), next = e->FireRateAtLevel(fl + 1);
  if (next > 0.0f) offers[0].gain = std::max(0.0f, now / next - 1.0f);
  // Giant power: the next attack point, spread over the levels it takes to get there.
  const int gl = e->GetGiantPowerLevel();
  offers[1] = {gl, e->GetMaximumGiantPowerLevel(), e->CalculateGiantPowerPrice(), 0.0f};
  const int attack = std::max(1, e->GiantAttackAtLevel(gl));
  for (int k = 1; k <= 20 && gl + k <= offers[1].cap; ++k) {
    const int more = e->GiantAttackAtLevel(gl + k) - attack;
    if (more > 0) {
      offers[1].gain = kGiantShare * static_cast<float>(more) / static_cast<float>(attack) / static_cast<float>(k);
      break;
    }
  }
  // Reward: coins, worth what the best of the other two buys with them, if it pays back soon.
  const int rl = e->GetRewardLevel();
  offers[2] = {rl, e->GetMaximumRewardLevel(), e->CalculateRewardPrice(), 0.0f};
  float bestPerCoin = 0.0f;
  for (int i = 0; i < 2; ++i)
    if (offers[i].level < offers[i].cap && offers[i].price > 0)
      bestPerCoin = std::max(bestPerCoin, offers[i].gain / static_cast<float>(offers[i].price));
  const int extra = e->LevelRewardAtLevel(rl + 1) - e->LevelRewardAtLevel(rl);
  offers[2].gain = static_cast<float>(std::max(0, extra)) * kRewardPaybackLevels * bestPerCoin;

  const int levels = std::max(1, lastLevels_ - firstLevels_);
  const int perLevel = static_cast<int>(std::clamp(static_cast<double>(earned_) / levels, 100.0, 1e6));
  return human::ChooseUpgrade(offers, balance, perLevel);
}

void HumanPlayer::Menu(engine::Scene& scene, engine::Input& input) {
  if (!gesture_.empty() || Now() < waitUntil_) return;
  GameManager* gm = GameManager::instance.get();
  const float w = static_cast<float>(input.screenWidth()), h = static_cast<float>(input.screenHeight());
  if (!menuDone_) {
    const int pick = PickUpgrade(gm->playerShared.currencyBalance);
    const std::string* names[] = {&fireRateButton, &giantPowerButton, &rewardButton};
    engine::Vec2 at;
    if (pick >= 0 && ButtonPoint(scene, *names[pick], at)) {
      Click(at);
      waitUntil_ = Now() + rng_.Range(kBetweenPurchasesMin, kBetweenPurchasesMax);
      return;
    }
    menuDone_ = true;
  }
  // The menu takes a horizontal swipe to start; should it be ignored (a panel up), try again.
  Swipe(w, h);
  waitUntil_ = Now() + kSwipeRetry;
}

// ---- playing --------------------------------------------------------------------------------

float HumanPlayer::CannonAcross() const { return glm::dot(cannon_ - centre_, right_); }

bool HumanPlayer::Look(engine::Scene& scene) {
  GameManager* gm = GameManager::instance.get();
  Player* player = gm->player.get();
  RoadNode* node = gm->GetCurrentNode(0);
  if (!player || !node || !node->startPosition) return false;
  const engine::Transform& t = player->transform();
  cannon_ = t.position();
  forward_ = t.forward();
  right_ = t.right();
  centre_ = node->startPosition->transform().position() - 0.6f * forward_;
  features_.clear();
  const auto ahead = [&](const engine::Vec3& p) { return glm::dot(p - cannon_, forward_); };
  const auto across = [&](const engine::Vec3& p) { return glm::dot(p - centre_, right_); };
  const auto add = [&](Feature::Kind kind, const engine::Vec3& p, float halfWidth, float value) {
    const float d = ahead(p);
    if (d <= 0.3f || d >= kLookAhead) return;
    features_.push_back({kind, across(p), d, halfWidth, value});
  };
  // Half the width across the road of an object's solid box, or of its trigger box.
  const auto halfWidthOf = [](engine::SceneObject& o, bool trigger, float fallback) {
    std::vector<engine::BoxCollider*> boxes;
    o.GetComponents(boxes);
    for (engine::BoxCollider* b : boxes) {
      if (b->isTrigger() != trigger) continue;
      const engine::Vec3 s = glm::abs(b->size() * o.transform().lossyScale());
      return 0.5f * std::max(s.x, s.z);
    }
    return fallback;
  };

  scene.ForEachObjectOfType<NPCMultipliers>([&](NPCMultipliers& g) {
    if (g.isKillerGate) add(Feature::Kind::Trap, g.transform().position(), 0.6f, kKillerGate);
    else if (g.multiplyValue >= 2)
      add(Feature::Kind::Gate, g.transform().position(), 0.6f, kGateWorth * std::log2(static_cast<float>(g.multiplyValue)));
  });
  scene.ForEachObjectOfType<PowerUpLandMine>([&](PowerUpLandMine& m) {
    add(m.isCollectable ? Feature::Kind::Pickup : Feature::Kind::Trap, m.transform().position(), 0.5f,
        m.isCollectable ? kMinePickup : kMine);
  });
  scene.ForEachObjectOfType<PowerUpToGiant>([&](PowerUpToGiant& g) {
    if (g.isCollectable) add(Feature::Kind::Pickup, g.transform().position(), 0.4f, kGiantPickup);
  });
  scene.ForEachObjectOfType<Tower>([&](Tower& tower) {
    if (tower.isFriendlyTower) return;
    if (auto* flame = dynamic_cast<TowerFlame*>(&tower))
      add(Feature::Kind::Trap, flame->transform().position(), halfWidthOf(flame->gameObject(), true, 0.6f), kFlame);
    else
      add(Feature::Kind::Turret, tower.transform().position(), tower.targetRadius, kTurret);
  });
  scene.ForEachObjectOfType<MazeTools>([&](MazeTools& tool) {
    float value = kObstacle;
    switch (tool.toolType) {
      case MazeToolType::PushWall: return;  // the crowd pushes it; nothing to steer around
      case MazeToolType::HitWall: value = tool.hitWall.isRequireQueueNpc ? kCrowdWall : kHitWall; break;
      default: break;
    }
    add(Feature::Kind::Trap, tool.transform().position(), halfWidthOf(tool.gameObject(), false, 0.6f), value);
  });
  scene.ForEachObjectOfType<ConveyorBelt>([&](ConveyorBelt& belt) {
    add(belt.isReverseMode ? Feature::Kind::Trap : Feature::Kind::Pickup, belt.transform().position(),
        halfWidthOf(belt.gameObject(), true, 0.5f), belt.isReverseMode ? kSlowBelt : kFastBelt);
  });
  // Zombies close to the cannon: the nearer, the more it matters to stand in their way.
  scene.ForEachObjectOfType<NPC>([&](NPC& unit) {
    if (!unit.CompareTag(gm->tagKeys.TAG_ENEMY)) return;
    const engine::Vec3 p = unit.transform().position();
    const float d = ahead(p);
    if (d <= -0.5f || d >= kThreatDistance) return;
    const float near = 1.0f - std::max(0.0f, d) / kThreatDistance;
    features_.push_back({Feature::Kind::Enemy, across(p), d, 0.35f, kThreat * near * near});
  });
  for (const auto& fort : node->forts)
    if (fort) features_.push_back({Feature::Kind::Fortress, across(fort->position()), ahead(fort->position()), 0.0f, kFortressPull});
  return true;
}

void HumanPlayer::Play(engine::Scene& scene, engine::Input& input) {
  GameManager* gm = GameManager::instance.get();
  const float w = static_cast<float>(input.screenWidth()), h = static_cast<float>(input.screenHeight());
  const float dt = scene.time().unscaledDeltaTime;

  // A level was won: before its first tap, the player goes to the menu to spend the coins.
  if (shopAfterLevel_ && gm->isWaitingForTap && gm->playerShared.currentStage == 1) {
    if (!gesture_.empty() || Now() < waitUntil_) return;
    shopAfterLevel_ = false;
    engine::Vec2 at;
    if (PickUpgrade(gm->playerShared.currencyBalance) >= 0 && ButtonPoint(scene, inGameMenuButton, at)) {
      Click(at);
      return;
    }
  }
  if (!gesture_.empty()) return;
  // Someone else's input (a lost focus, another pointer) may have lifted the finger.
  if (fingerDown_ && !input.GetMouseButton(0)) fingerDown_ = false;
  if (gm->isWaitingForTap && !fingerDown_ && Now() < waitUntil_) return;

  if (Now() >= nextGlance_) {
    nextGlance_ = Now() + rng_.Range(kGlanceMin, kGlanceMax);
    if (Look(scene)) {
      const float lane = human::BestLane(features_, span_, aim_);
      pending_.push_back({Now() + rng_.Range(kReactionMin, kReactionMax), lane + Gaussian(kAimSigma)});
    }
  }
  while (!pending_.empty() && pending_.front().at <= Now()) {
    aim_ = std::clamp(pending_.front().lane, span_.lowest, span_.highest);
    pending_.pop_front();
  }
  tremor_ = kTremorKeep * tremor_ + Gaussian(kTremorSigma);

  if (!fingerDown_) {
    if (Now() < liftedUntil_) return;
    // The thumb lands low on the road, on no button or panel (a press there would not steer).
    engine::UISystem& ui = engine::UISystem::Of(scene);
    for (int tries = 0; tries < 4; ++tries) {
      fingerX_ = w * rng_.Range(0.4f, 0.6f);
      fingerY_ = h * rng_.Range(0.2f, 0.4f);
      if (!ui.Raycast({fingerX_, fingerY_})) break;
    }
    input.MouseDown({fingerX_, fingerY_});
    fingerDown_ = true;
    return;
  }

  // A full bar: once noticed, let go when the lane ahead makes the giant count (a gate to
  // multiply it, a zombie to crush, nothing to throw it away on), or when waiting gets long.
  if (gm->GetPlayerEnergy() >= gm->GetPlayerMaxEnergy() && gm->GetPlayerMaxEnergy() > 0) {
    if (giantSeenAt_ < 0.0f) giantSeenAt_ = Now() + rng_.Range(kGiantNoticeMin, kGiantNoticeMax);
    if (Now() >= giantSeenAt_) {
      const float lane = CannonAcross();
      float worth = 0.0f, traps = 0.0f;
      for (const Feature& f : features_) {
        if (f.kind == Feature::Kind::Fortress) continue;
        const float g = human::LaneGain(f, lane);
        worth += g;
        if (g < 0.0f) traps += g;
      }
      if (traps > -0.5f && (worth >= kGiantWorthIt || Now() - giantSeenAt_ > kGiantPatience)) {
        LiftFinger(input);
        giantSeenAt_ = -1.0f;
        liftedUntil_ = Now() + rng_.Range(kLiftMin, kLiftMax);
        return;
      }
    }
  } else {
    giantSeenAt_ = -1.0f;
  }

  // Steer: the finger follows the gap it sees between the cannon and where it wants to be.
  cannon_ = gm->player ? gm->player->transform().position() : cannon_;
  const float gap = aim_ + tremor_ - CannonAcross();
  float dx = gap * (w / kMetresPerScreen) * std::min(1.0f, kFollowRate * dt);
  const float maxStep = kMaxFingerSpeed * w * dt;
  dx = std::clamp(dx, -maxStep, maxStep);
  const float x = fingerX_ + dx;
  if (x < kEdgeMargin * w || x > (1.0f - kEdgeMargin) * w) {
    // Out of room: lift and land again nearer the middle, on the side the drag needs room on.
    LiftFinger(input);
    liftedUntil_ = Now() + rng_.Range(kLiftMin * 0.5f, kLiftMin);
    return;
  }
  fingerX_ = x;
  input.MouseMove({fingerX_, fingerY_});
}

// ---- the frame ------------------------------------------------------------------------------

void HumanPlayer::BeforeFrame(engine::Scene& scene) {
  engine::Input& input = engine::Input::Of(scene);
  GameManager* gm = GameManager::instance.get();
  if (!gm || gm->sceneOrNull() != &scene) return;
  clock_ += scene.time().unscaledDeltaTime;

  // What the player has earned so far, for judging what is worth saving for.
  const int balance = gm->playerShared.currencyBalance;
  if (lastBalance_ >= 0 && balance > lastBalance_) earned_ += balance - lastBalance_;
  lastBalance_ = balance;
  if (Economy* e = gm->economy.get()) {
    lastLevels_ = e->GetLevelCompleteCount();
    if (firstLevels_ < 0) firstLevels_ = lastLevels_;
  }

  const int state = static_cast<int>(gm->gameState());
  if (state != lastState_) {
    lastState_ = state;
    // A finger already on the glass finishes its stroke (the swipe that started the level lifts
    // during the walk to the road); one not yet down thinks again on the new screen.
    if (!gestureBegun_) gesture_.clear();
    pending_.clear();
    giantSeenAt_ = -1.0f;
    if (gm->gameState() != GameStates::gameplay) LiftFinger(input);
    switch (gm->gameState()) {
      case GameStates::menu:
        menuDone_ = false;
        waitUntil_ = Now() + rng_.Range(kReadScreenMin, kReadScreenMax);
        break;
      case GameStates::gameplay:
        waitUntil_ = Now() + rng_.Range(kFirstTapMin, kFirstTapMax);
        nextGlance_ = Now();
        break;
      default:
        waitUntil_ = Now() + rng_.Range(kReadScreenMin, kReadScreenMax);
        break;
    }
  }
  // A frame with a step of a gesture gets nothing else: a tap's release and a new press in one
  // frame would be one touch that ends where the next begins.
  if (PlayGesture(input)) return;

  switch (gm->gameState()) {
    case GameStates::menu:
      Menu(scene, input);
      return;
    case GameStates::gameplay:
      Play(scene, input);
      return;
    case GameStates::victory:
    case GameStates::defeat: {
      if (!gesture_.empty() || Now() < waitUntil_) return;
      const bool victory = gm->gameState() == GameStates::victory;
      if (ClickFirst(scene, victory ? victoryButtons : defeatButtons)) {
        if (victory && gm->isLevelVictory) shopAfterLevel_ = true;
        waitUntil_ = Now() + rng_.Range(kReadScreenMin, kReadScreenMax);
      } else {
        waitUntil_ = Now() + 0.5f;  // nothing to press yet (between stages, a panel fading in)
      }
      return;
    }
    default:
      return;
  }
}
