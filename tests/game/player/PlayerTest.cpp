// The cannon: steering under the finger, firing while it is held, the giant on release.

#include <cmath>
#include <functional>

#include <gtest/gtest.h>

#include "engine/platform/Input.h"
#include "engine/platform/Telemetry.h"
#include "engine/render/TrailRenderer.h"
#include "game/audio/Vibration.h"
#include "game/camera/BGManager.h"
#include "game/core/GameManager.h"
#include "game/economy/Economy.h"
#include "game/level/RoadNode.h"
#include "game/level/StartNode.h"
#include "game/player/Player.h"
#include "game/ui/UIManager.h"
#include "game/ui/UIWorldObjectFollower.h"
#include "game/units/NPC.h"
#include "tests/game/support/GameFixture.h"

using engine::Vec2;
using engine::Vec3;

namespace {
/// A booted game in gameplay on its first node, with every vibration pulse written down.
struct CannonFixture : GameFixture {
  CannonFixture() {
    // The walk onto the first node ends on the centre of the sideways range.
    content.gameManager->playerShared.playerStartOffset = {0, 0, 0.6f};
    Vibration::Shutdown();
    // The handler captures this and writes to pulses, so the fixture must stay at one address
    // while connected. Events of other types are ignored; a pulse is kept as its length in
    // milliseconds, in the order sent.
    listener = engine::Telemetry::Events().Connect([this](const nlohmann::json& e) {
      if (e["type"] == "vibrate") pulses.push_back(e["ms"].get<int64_t>());
    });
  }
  // Telemetry::Events() is shared beyond this fixture, so the handler has to go before pulses
  // does; otherwise a later event would write through a dead pointer.
  ~CannonFixture() {
    engine::Telemetry::Events().Disconnect(listener);
    Vibration::Shutdown();
  }
  // Boots, swipes the menu away and waits up to 4 s for gameplay. ASSERT_TRUE needs a void
  // function and returns only from Play, so a test whose game never gets there still runs on and
  // fails further down.
  void Play() {
    Boot();
    SwipeInMenu();
    ASSERT_TRUE(RunUntilState(GameStates::gameplay, 4.0f));
    // Out of the way of the swipe's release.
    Frames(2);
  }
  Player& cannon() { return *gm().player; }
  /// The centre of the cannon's sideways range on the current node.
  Vec3 Centre() {
    // Steps back from the node's start position by the same 0.6 that the constructor puts into
    // playerStartOffset. Change the two together, or the distances measured from here are off.
    return CurrentNode()->startPosition->transform().position() - 0.6f * cannon().transform().forward();
  }
  // Counts the units standing under the cannon's container right now, by exact name. A unit that
  // has been destroyed or moved to another parent no longer counts, so this is not a running total
  // of shots.
  int Fired(const std::string& name) {
    int n = 0;
    for (engine::Transform* child : cannon().parentGo->transform().children()) n += child->gameObject().name() == name;
    return n;
  }
  // Pointer positions are written as fractions of this width. Steering is 6 times the fraction
  // dragged: a tenth of the screen gives 0.6, a quarter gives the limit of 1.5.
  float Width() { return 1080.0f; }

  std::vector<int64_t> pulses;
  engine::Signal<const nlohmann::json&>::ConnectionId listener = 0;
};
}  // namespace

// The press only sets the anchor, here at 0.1 of the width. Moving to 0.35 is a quarter screen, so
// 1.5; moving to 0.95 would be 5.1 and is held at 1.5.
TEST(CannonSteering, PuttingTheFingerDownNeverMovesTheCannonAndAQuarterScreenDragIsFullSteer) {
  CannonFixture g;
  g.Play();
  const Vec3 before = g.cannon().transform().position();
  g.PointerDown({0.1f * g.Width(), 300});  // far from the middle
  g.Frames(10);
  EXPECT_TRUE(g.cannon().hasGap);
  EXPECT_EQ(g.cannon().mouseX, 0.0f);
  EXPECT_NEAR(glm::length(g.cannon().transform().position() - before), 0.0f, 1e-5f);

  g.PointerMove({0.35f * g.Width(), 300});
  g.Frames(1);
  EXPECT_NEAR(g.cannon().mouseX, 1.5f, 1e-4f);
  g.PointerMove({0.95f * g.Width(), 300});
  // The cannon glides a quarter of the remaining way each frame, so the position can only be
  // checked once it has settled: after 60 frames about 0.75^60, or 3e-8, of the gap is left.
  g.Frames(60);
  EXPECT_NEAR(g.cannon().mouseX, 1.5f, 1e-4f) << "clamped";
  EXPECT_NEAR(glm::length(g.cannon().transform().position() - g.Centre()), g.cannon().maxDistanceFromCenter, 1e-4f);
  EXPECT_GT(g.cannon().transform().position().x, g.Centre().x);

  // The anchor holds for the whole drag: the screen's left edge is 0.6 left of where it began.
  g.PointerMove({0.0f, 300});
  g.Frames(60);
  EXPECT_NEAR(g.cannon().mouseX, -0.6f, 1e-4f);
  EXPECT_NEAR(g.cannon().transform().position().x - g.Centre().x, -0.75f, 1e-3f);
  g.PointerUp({0.0f, 300});
  g.Frames(1);
  EXPECT_FALSE(g.cannon().hasGap);
}

// Wanted is 1.25 x 0.6 = 0.75 from the centre. The first frame covers a quarter of that, 0.1875;
// the second covers a quarter of the remaining 0.5625 and ends at about 0.328.
TEST(CannonSteering, TheGlideCoversAQuarterOfTheWayEachFrame) {
  CannonFixture g;
  g.Play();
  g.PointerDown({0.5f * g.Width(), 300});
  // One frame passes between press and move so that the drag is anchored at the press position.
  g.Frames(1);
  g.PointerMove({0.5f * g.Width() + 0.1f * g.Width(), 300});  // steering 0.6, so 0.75 wanted
  g.Frames(1);
  const float wanted = 1.25f * g.cannon().mouseX;
  const float first = glm::length(g.cannon().transform().position() - g.Centre());
  EXPECT_NEAR(first, 0.25f * wanted, 1e-4f);
  g.Frames(1);
  EXPECT_NEAR(glm::length(g.cannon().transform().position() - g.Centre()), first + 0.25f * (wanted - first), 1e-4f);
}

// The finger is never lifted here, so it is the change of state alone that clears mouseX and
// hasGap. The drag of a fifth of the screen first brings the steering to 1.2, so the zero
// afterwards means something.
TEST(CannonSteering, LeavingGameplayResetsTheSteeringAndTurnsTheTrailsOff) {
  CannonFixture g;
  g.Play();
  Player& cannon = g.cannon();
  ASSERT_EQ(cannon.trails.size(), 2u);
  EXPECT_TRUE(cannon.trails[0]->emitting && cannon.trails[1]->emitting);
  g.PointerDown({0.3f * g.Width(), 300});
  g.Frames(1);
  g.PointerMove({0.5f * g.Width(), 300});
  g.Frames(2);
  ASSERT_GT(cannon.mouseX, 0.0f);
  g.gm().SetGameState(GameStates::victory);
  g.Frames(1);
  EXPECT_EQ(cannon.mouseX, 0.0f);
  EXPECT_FALSE(cannon.hasGap);
  EXPECT_FALSE(cannon.trails[0]->emitting || cannon.trails[1]->emitting);
  g.gm().SetGameState(GameStates::gameplay);
  g.Frames(1);
  EXPECT_TRUE(cannon.trails[0]->emitting && cannon.trails[1]->emitting);
}

// currentFireRate is the time in seconds between shots, so a smaller value fires faster. Each
// soldier adds one energy until the maximum: at 0.25 s at least 12 shots leave the bar at 5, while
// with a maximum of 30 the energy equals the shot count.
TEST(CannonFiring, HoldingFiresAtTheFireRateAndEnergyStopsAtTheMaximum) {
  struct Case {
    float fireRate;
    int maxEnergy;
  };
  for (const Case& c : {Case{0.9f, 30}, Case{0.5f, 30}, Case{0.25f, 5}}) {
    // A new game for each case, since units and energy would otherwise carry over into the next
    // count.
    CannonFixture g;
    g.Play();
    // Set after Play, because a booted game starts with the economy's fire rate.
    g.gm().playerShared.currentFireRate = c.fireRate;
    g.gm().SetPlayerMaxEnergy(c.maxEnergy);
    g.PointerDown({0.5f * g.Width(), 300});
    g.Simulate(3.0f);
    const int shots = g.Fired("Normal-Guy");
    const float expected = 3.0f / c.fireRate;
    // The bounds leave room for the shot on the first held frame and for rounding to whole frames:
    // 3 to 5 shots at 0.9 s, 6 to 7 at 0.5 s, 12 to 13 at 0.25 s.
    EXPECT_GE(shots, static_cast<int>(std::floor(expected))) << c.fireRate;
    EXPECT_LE(shots, static_cast<int>(std::ceil(expected)) + 1) << c.fireRate;
    EXPECT_EQ(g.gm().GetPlayerEnergy(), std::min(shots, c.maxEnergy)) << c.fireRate;
    EXPECT_EQ(g.Fired("Normal-Giant"), 0);
  }
}

TEST(CannonFiring, TheFirstHeldFrameEndsTheWaitForATapAndFiresAtOnce) {
  CannonFixture g;
  g.Play();
  ASSERT_TRUE(g.gm().isWaitingForTap);
  g.PointerDown({0.5f * g.Width(), 300});
  g.Frames(1);
  EXPECT_FALSE(g.gm().isWaitingForTap);
  EXPECT_EQ(g.Fired("Normal-Guy"), 1);
  // The container holds nothing but this first shot, so child 0 is the unit just fired. It must
  // already walk, know its game manager and stand at the spawn point within the same frame.
  NPC& unit = *g.cannon().parentGo->transform().GetChild(0)->GetComponent<NPC>();
  EXPECT_EQ(unit.currentState, NPCState::walk);
  EXPECT_EQ(unit.gm.get(), &g.gm());
  EXPECT_NEAR(glm::length(unit.transform().position() - g.cannon().npcSpawnLocation->position()), 0.0f, 1e-5f);
}

// Runs two releases. The first comes after a single shot, with 1 of 3 energy, and does nothing;
// the second comes with a full bar, fires one giant, empties the bar and sends one 200 ms pulse.
TEST(CannonFiring, AGiantComesOnlyOnReleaseWithAFullBar) {
  CannonFixture g;
  g.Play();
  g.gm().SetPlayerMaxEnergy(3);
  g.PointerDown({0.5f * g.Width(), 300});
  g.Frames(1);
  g.PointerUp({0.5f * g.Width(), 300});
  g.Frames(1);
  EXPECT_EQ(g.gm().GetPlayerEnergy(), 1);
  EXPECT_EQ(g.Fired("Normal-Giant"), 0) << "short of full, lifting fires nothing";
  EXPECT_TRUE(g.pulses.empty());

  // Written straight into the shared state to fill the bar without waiting for more shots.
  g.gm().playerShared.playerEnergy = 3;
  g.PointerDown({0.5f * g.Width(), 300});
  g.Frames(1);
  EXPECT_EQ(g.Fired("Normal-Giant"), 0) << "not while held";
  g.PointerUp({0.5f * g.Width(), 300});
  g.Frames(1);
  // An ASSERT, because the search below leaves giant null when there is none and it is then
  // dereferenced.
  ASSERT_EQ(g.Fired("Normal-Giant"), 1);
  EXPECT_EQ(g.gm().GetPlayerEnergy(), 0);
  EXPECT_EQ(g.pulses, std::vector<int64_t>{200});
  engine::Transform* giant = nullptr;
  for (engine::Transform* child : g.cannon().parentGo->transform().children())
    if (child->gameObject().name() == "Normal-Giant") giant = child;
  EXPECT_FLOAT_EQ(giant->localScale().x, 2.5f) << "sized by the template's stored health";
  // With the finger up and the bar empty, further frames must not take the same release for a new
  // one.
  g.Frames(30);
  EXPECT_EQ(g.Fired("Normal-Giant"), 1) << "once per release";
}

// Releases and cancels both end the press, but only a release may spend the bar. The full bar set
// up front makes the difference visible: energy stays at 3 through the cancel and pays for the
// giant at the real release.
TEST(CannonFiring, AFocusLossMidPressIsNoReleaseAndTheNextPressStartsANewDragFromWhereTheCannonStands) {
  CannonFixture g;
  g.Play();
  g.gm().SetPlayerMaxEnergy(3);
  g.gm().playerShared.playerEnergy = 3;  // a full bar: a release now would fire a giant
  g.PointerDown({0.5f * g.Width(), 300});
  g.Frames(1);
  g.PointerMove({0.6f * g.Width(), 300});
  g.Frames(1);
  ASSERT_NEAR(g.cannon().mouseX, 0.6f, 1e-4f);

  engine::Input::Of(g.scene).ReleaseAll();  // the window loses focus with the button down
  g.Frames(2);
  EXPECT_EQ(g.Fired("Normal-Giant"), 0) << "a cancel is not a release";
  EXPECT_TRUE(g.pulses.empty());
  EXPECT_EQ(g.gm().GetPlayerEnergy(), 3);
  EXPECT_FALSE(g.cannon().hasGap);
  EXPECT_NEAR(g.cannon().mouseX, 0.6f, 1e-4f) << "the cannon keeps its steering";
  // The short press has already fired, so later frames are compared with this count and not with
  // zero.
  const int soldiers = g.Fired("Normal-Guy");
  g.Frames(30);
  EXPECT_EQ(g.Fired("Normal-Guy"), soldiers) << "nothing fires once the press is gone";

  // Back in focus, a press far to the left anchors a new drag: no jump.
  g.PointerDown({0.1f * g.Width(), 300});
  g.Frames(3);
  // Measured from the old anchor at 0.5, a finger at 0.1 would steer to -2.4 and be held at -1.5.
  // The new press takes 0.6 as its base instead, and the next tenth of the screen adds 0.6 to make
  // 1.2.
  EXPECT_NEAR(g.cannon().mouseX, 0.6f, 1e-4f);
  g.PointerMove({0.2f * g.Width(), 300});
  g.Frames(1);
  EXPECT_NEAR(g.cannon().mouseX, 1.2f, 1e-4f) << "steered from where it stood";
  g.PointerUp({0.2f * g.Width(), 300});
  g.Frames(1);
  EXPECT_EQ(g.Fired("Normal-Giant"), 1) << "a real release with the full bar still fires its giant";
}

// The flag is set before Play so that it is there when the game boots. Giants fired this way come
// while the finger is held and add no energy.
TEST(CannonFiring, WithInstantGiantsEveryShotIsAGiantAndTheBarNeverFills) {
  CannonFixture g;
  g.content.levelBuilder->isInstantGiant = true;
  g.Play();
  g.PointerDown({0.5f * g.Width(), 300});
  g.Simulate(2.0f);
  EXPECT_GE(g.Fired("Normal-Giant"), 2);
  EXPECT_EQ(g.Fired("Normal-Guy"), 0);
  EXPECT_EQ(g.gm().GetPlayerEnergy(), 0);
}

// Uses the plain fixture and BootFromData, so the links checked here come from the booted game and
// not from test setup. The ASSERTs guard the pointers that the following lines go through.
TEST(CannonStart, TheCannonRegistersAndTheBackgroundIsLaidAroundIt) {
  GameFixture g;
  g.BootFromData();
  GameManager& gm = g.gm();
  ASSERT_TRUE(gm.player);
  engine::Transform& cannon = gm.player->transform();
  ASSERT_TRUE(gm.bgManager);
  EXPECT_EQ(gm.bgManager->target.get(), &cannon);
  // gridSize is the length of one side, so a value of 3 would mean 9 cells.
  const size_t side = static_cast<size_t>(gm.bgManager->gridSize);
  EXPECT_EQ(gm.bgManager->cells().size(), side * side) << "the grid is generated when the cannon starts";
  ASSERT_TRUE(gm.uiManager && gm.uiManager->uiElemetns.energyBarParent);
  EXPECT_EQ(gm.uiManager->uiElemetns.energyBarParent->objectToFollow.get(), &cannon);
  ASSERT_TRUE(gm.player->parentGo);
  EXPECT_EQ(gm.player->parentGo->name(), "_AlliedHUB");
  EXPECT_FLOAT_EQ(gm.playerShared.currentFireRate, g.economy().GetCurrentFireRate());
}

// Keys and stick change the steering by speed x time instead of setting it from a position. Half a
// tilt to the left for 0.2 s takes off 0.3, from 1.5 to 1.2.
TEST(CannonKeysAndPad, HoldingADirectionSlidesTheSteeringAtItsSpeedUpToTheEdgeAndAFingerWins) {
  CannonFixture g;
  g.Play();
  Player& cannon = g.cannon();
  engine::Input& in = engine::Input::Of(g.scene);
  in.KeyDown(engine::Key::Right);
  g.Frames(10);  // 0.2 s at 3 a second
  EXPECT_NEAR(cannon.mouseX, 0.6f, 1e-4f);
  // The steering reaches 1.5 after 25 frames in all, which leaves 35 for the glide to bring the
  // cannon to the edge.
  g.Frames(50);
  EXPECT_NEAR(cannon.mouseX, 1.5f, 1e-4f) << "held on, it stops at the edge";
  EXPECT_NEAR(glm::length(cannon.transform().position() - g.Centre()), cannon.maxDistanceFromCenter, 1e-4f);
  in.KeyUp(engine::Key::Right);
  in.PadAxisMove(engine::PadAxis::LeftX, -0.5f);  // half a tilt is half the speed
  g.Frames(10);
  EXPECT_NEAR(cannon.mouseX, 1.2f, 1e-4f);
  in.PadAxisMove(engine::PadAxis::LeftX, 0.0f);
  g.Frames(1);
  const float resting = cannon.mouseX;
  g.Frames(10);
  EXPECT_EQ(cannon.mouseX, resting) << "let go, the steering stays where it was put";

  // A finger on the road anchors its drag where the keys left the steering, and rules until lifted.
  g.PointerDown({0.5f * g.Width(), 300});
  g.Frames(1);
  // A is pressed while the finger is down and has no effect. It is never let go, so once the
  // finger lifts it starts to steer left, which the last check sees.
  in.KeyDown(engine::Key::A);
  g.Frames(10);
  EXPECT_EQ(cannon.mouseX, resting);
  g.PointerUp({0.5f * g.Width(), 300});
  g.Frames(2);
  EXPECT_LT(cannon.mouseX, resting);
}

// No pointer is used, so each button must do all that a finger does: end the wait for a tap, fire,
// fill the bar and fire the giant on release.
TEST(CannonKeysAndPad, EachFireButtonFiresWhileHeldAndLettingGoWithAFullBarFiresTheGiant) {
  struct Case {
    const char* name;
    std::function<void(engine::Input&, bool)> hold;
  };
  const Case cases[] = {
      {"Space", [](engine::Input& in, bool down) { down ? in.KeyDown(engine::Key::Space) : in.KeyUp(engine::Key::Space); }},
      {"pad A", [](engine::Input& in, bool down) { down ? in.PadButtonDown(engine::PadButton::A) : in.PadButtonUp(engine::PadButton::A); }},
      {"trigger", [](engine::Input& in, bool down) {
         down ? in.PadButtonDown(engine::PadButton::RightTrigger) : in.PadButtonUp(engine::PadButton::RightTrigger);
       }},
  };
  for (const Case& c : cases) {
    CannonFixture g;
    g.Play();
    engine::Input& in = engine::Input::Of(g.scene);
    g.gm().SetPlayerMaxEnergy(3);
    // At 0.25 s a shot, the held second gives at least 4 soldiers, more than the 3 needed to fill
    // the bar.
    g.gm().playerShared.currentFireRate = 0.25f;
    c.hold(in, true);
    g.Frames(1);
    EXPECT_FALSE(g.gm().isWaitingForTap) << c.name << ": the first held frame is the stage's tap";
    g.Simulate(1.0f);
    EXPECT_GE(g.Fired("Normal-Guy"), 4) << c.name;
    EXPECT_EQ(g.gm().GetPlayerEnergy(), 3) << c.name;
    EXPECT_EQ(g.Fired("Normal-Giant"), 0) << c.name << ": not while held";
    c.hold(in, false);
    g.Frames(1);
    EXPECT_EQ(g.Fired("Normal-Giant"), 1) << c.name;
    EXPECT_EQ(g.gm().GetPlayerEnergy(), 0) << c.name;
    EXPECT_EQ(g.pulses, std::vector<int64_t>{200}) << c.name;
  }
}

// Finger and fire button count as one hold, and only the end of the whole hold is a release.
// Lifting Space with a full bar must therefore change nothing while the finger is still down.
TEST(CannonKeysAndPad, TheGiantWaitsForTheLastOfFingerAndFireButtonToLift) {
  CannonFixture g;
  g.Play();
  engine::Input& in = engine::Input::Of(g.scene);
  g.gm().SetPlayerMaxEnergy(2);
  in.KeyDown(engine::Key::Space);
  g.PointerDown({0.5f * g.Width(), 300});
  g.Simulate(2.0f);
  ASSERT_EQ(g.gm().GetPlayerEnergy(), 2);
  in.KeyUp(engine::Key::Space);
  g.Frames(1);
  EXPECT_EQ(g.Fired("Normal-Giant"), 0) << "the finger still holds the trigger";
  g.PointerUp({0.5f * g.Width(), 300});
  g.Frames(1);
  EXPECT_EQ(g.Fired("Normal-Giant"), 1);
}
