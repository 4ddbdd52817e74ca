/*
 * Checks how a gate turns one touching unit into several, using gates built by hand and touches
 * handed straight to the unit's DetectHit instead of coming from physics. The usual path is to
 * place gate and unit, run one frame so both have started, touch, then run frames and count clones
 * under the cannon's container. Two fields carry the rules against repeated multiplying:
 * isMultiplied marks a unit that has been a source, and myMultiplier names the gate a unit last
 * came from. The last tests cover how a gate dresses itself, a destroyed spawn point and a scene
 * with no game.
 */
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/core/Log.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/TextMesh.h"
#include "game/core/GameManager.h"
#include "game/economy/Economy.h"
#include "game/player/Player.h"
#include "game/road/NPCMultipliers.h"
#include "game/units/NPC.h"
#include "tests/game/support/GameFixture.h"
#include "tests/support/SceneFixture.h"

namespace {

/// A booted game in gameplay with gates placed by hand and units touching them through their
/// feeler rule, as a ray hit would hand them over.
struct GateFixture : GameFixture {
  // Sets gameplay directly, without the menu swipe and the walk. The completed level count has to
  // be set before Boot to be there when the game starts.
  GateFixture() {
    SetLevelsCompleted(1);
    Boot();
    gm().SetGameState(GameStates::gameplay);
  }
  // Builds a gate that has not started yet, so tests can still change its fields before the first
  // frame. spawnPointOrder is indexed by the factor itself, which leaves entries 0 and 1 empty.
  NPCMultipliers& Gate(int factor, bool samePoint, engine::Vec3 at = {0, 0, 10}) {
    engine::SceneObject& object = scene.CreateObject("Gate X" + std::to_string(factor));
    object.SetTag("Multipliers");
    object.transform().SetPosition(at);
    NPCMultipliers& gate = object.AddComponent<NPCMultipliers>();
    gate.multiplyValue = factor;
    gate.spawnFromSamePoint = samePoint;
    // Spread points for every factor up to 5, a unit apart across the road.
    gate.spawnPointOrder.resize(6);
    // A factor n needs n - 1 points, since the source is the nth unit. They are centred on the
    // gate: x3 gives -0.5 and 0.5, x4 gives -1, 0 and 1.
    for (int n = 2; n <= 5; ++n)
      for (int i = 0; i < n - 1; ++i) {
        engine::SceneObject& point = scene.CreateObject("Point", &object.transform());
        point.transform().SetLocalPosition({static_cast<float>(i + 1) - n / 2.0f, 0, 0.5f});
        gate.spawnPointOrder[static_cast<size_t>(n)].spawnPoints.emplace_back(&point.transform());
      }
    return gate;
  }
  // Stands the unit just short of the default gate and puts it in the cannon's container, the
  // place where clones are counted.
  NPC& Soldier(engine::Vec3 at = {0.3f, 0, 9.8f}) {
    NPC& unit = SpawnUnit("Allied", at);
    unit.transform().SetParent(&gm().player->parentGo->transform());
    return unit;
  }
  // Fills in only the two fields of the hit that name the gate. Whether anything happens is left
  // to DetectHit, so a test can repeat a touch or aim it at any gate.
  static void Touch(NPC& unit, NPCMultipliers& gate) {
    engine::RaycastHit hit;
    hit.transform = &gate.transform();
    hit.gameObject = &gate.gameObject();
    unit.DetectHit(hit);
  }
  /// Units under the cannon's container named like clones.
  int Clones(const std::string& name = "cloned-npc") const {
    int n = 0;
    for (engine::Transform* child : gm().player->parentGo->transform().children()) n += child->gameObject().name() == name;
    return n;
  }
  // Keeps the order of the children, and tests rely on newer clones coming later: index 1 is the
  // second one made.
  std::vector<NPC*> ClonesOf(const std::string& name = "cloned-npc") const {
    std::vector<NPC*> out;
    for (engine::Transform* child : gm().player->parentGo->transform().children())
      if (child->gameObject().name() == name) out.push_back(child->GetComponent<NPC>());
    return out;
  }
};

/// Where a clone stands across the road; they fall under gravity from the frame they appear.
void ExpectOnGround(const NPC& unit, engine::Vec3 at) {
  // Height is left out because it changes as the clone falls.
  EXPECT_FLOAT_EQ(unit.transform().position().x, at.x);
  EXPECT_FLOAT_EQ(unit.transform().position().z, at.z);
}

}  // namespace

// The first count is taken before any frame runs, so the touch itself must make a clone. After
// that one comes per frame up to factor - 1: x3 counts 1, 2, 2, 2 and x5 counts 1, 2, 3, 4, 4, 4.
TEST(Gate, SamePointGatesMakeTheirClonesOnePerFrameStartingInTheTouchingFrame) {
  for (int factor : {2, 3, 5}) {
    GateFixture g;
    NPCMultipliers& gate = g.Gate(factor, true);
    NPC& soldier = g.Soldier();
    g.Frames(1);
    GateFixture::Touch(soldier, gate);
    std::vector<int> counts{g.Clones()};
    for (int i = 0; i < factor; ++i) {
      g.Frames(1);
      counts.push_back(g.Clones());
    }
    std::vector<int> expected;
    for (int i = 0; i <= factor; ++i) expected.push_back(std::min(i + 1, factor - 1));
    EXPECT_EQ(counts, expected) << "x" << factor;
    EXPECT_TRUE(soldier.isMultiplied);
    EXPECT_EQ(soldier.myMultiplier.get(), &gate.transform());
    // A clone starts unmultiplied but already linked to this gate, so it can pass another gate's
    // multiplying but not this one's.
    for (NPC* clone : g.ClonesOf()) {
      EXPECT_FALSE(clone->isMultiplied);
      EXPECT_EQ(clone->myMultiplier.get(), &gate.transform());
      EXPECT_EQ(clone->currentState, NPCState::walk);
      EXPECT_EQ(clone->gm.get(), &g.gm());
      EXPECT_TRUE(clone->CompareTag("Allied"));
    }
  }
}

// The source is moved between the two clones. The second must use the new position, not one
// remembered from the touch.
TEST(Gate, ASamePointCloneAppearsWhereItsSourceStandsThatFrame) {
  GateFixture g;
  NPCMultipliers& gate = g.Gate(3, true);
  NPC& soldier = g.Soldier({0.4f, 0, 9.8f});
  g.Frames(1);
  GateFixture::Touch(soldier, gate);
  ExpectOnGround(*g.ClonesOf()[0], {0.4f, 0, 9.8f});
  soldier.transform().SetPosition({-0.5f, 0, 10.2f});
  g.Frames(1);
  ExpectOnGround(*g.ClonesOf()[1], {-0.5f, 0, 10.2f});  // clones trail the source's path
}

// The gate is set to spawn from the same point, yet a giant still uses the x3 points at -0.5 and
// 0.5. Health 4 gives a scale of 0.5 x 4 = 2.
TEST(Gate, GiantsAlwaysSpreadToTheFactorsPointsAndKeepTheirSize) {
  GateFixture g;
  NPCMultipliers& gate = g.Gate(3, true);
  NPC& giant = g.Soldier();
  giant.mobType = MobType::NormalGiant;
  g.Frames(1);
  // Set once the unit has started, so this is the value its clones copy.
  giant.health = 4;
  GateFixture::Touch(giant, gate);
  g.Frames(2);
  const std::vector<NPC*> clones = g.ClonesOf("cloned-giant");
  ASSERT_EQ(clones.size(), 2u);
  const auto& points = gate.spawnPointOrder[3].spawnPoints;
  for (size_t i = 0; i < clones.size(); ++i) {
    ExpectOnGround(*clones[i], points[i]->position());
    EXPECT_FLOAT_EQ(clones[i]->transform().localScale().x, 2.0f) << "0.5 x the health copied from its source";
    EXPECT_EQ(clones[i]->transform().rotation(), giant.transform().rotation());
  }
}

// The x4 list is cut to one point, so one clone appears and not three. The second gate's table
// ends at index 2, which leaves factor 4 without an entry; the count staying at 1 shows it adds
// nothing.
TEST(Gate, TheSpreadCloneCountFollowsThePointListNotTheFactor) {
  GateFixture g;
  NPCMultipliers& gate = g.Gate(4, false);
  gate.spawnPointOrder[4].spawnPoints.resize(1);
  NPC& soldier = g.Soldier();
  g.Frames(1);
  GateFixture::Touch(soldier, gate);
  g.Frames(4);
  EXPECT_EQ(g.Clones(), 1);

  NPCMultipliers& listless = g.Gate(4, false, {0, 0, 14});
  listless.spawnPointOrder.resize(3);  // no entry for x4
  NPC& other = g.Soldier({0, 0, 13.8f});
  g.Frames(1);
  GateFixture::Touch(other, listless);
  g.Frames(4);
  EXPECT_EQ(g.Clones(), 1) << "a gate without an entry for its factor makes nothing";
}

// Trace: the soldier at the first gate makes one clone, and that clone at the second gate makes
// another. The touches in between, clone at its own gate and soldier at the second, leave the
// count at 1.
TEST(Gate, ClonesSkipTheirOwnGateButASecondGateMultipliesThemAndNeverTheirSource) {
  GateFixture g;
  NPCMultipliers& first = g.Gate(2, true);
  NPCMultipliers& second = g.Gate(2, true, {0, 0, 14});
  NPC& soldier = g.Soldier();
  g.Frames(1);
  GateFixture::Touch(soldier, first);
  GateFixture::Touch(soldier, first);  // a second ray in the same frame
  g.Frames(2);
  ASSERT_EQ(g.Clones(), 1) << "one start however many rays touch";
  NPC& clone = *g.ClonesOf()[0];
  GateFixture::Touch(clone, first);
  g.Frames(2);
  EXPECT_EQ(g.Clones(), 1) << "its own gate leaves a clone alone";
  GateFixture::Touch(soldier, second);
  g.Frames(2);
  EXPECT_EQ(g.Clones(), 1) << "the source is never multiplied again";
  GateFixture::Touch(clone, second);
  g.Frames(2);
  EXPECT_EQ(g.Clones(), 2);
  EXPECT_TRUE(clone.isMultiplied);
  EXPECT_EQ(g.ClonesOf()[1]->myMultiplier.get(), &second.transform());
}

// An x5 gate would make 4 clones. One comes with the touch, one in the next frame and one in the
// frame at whose end the source goes; the fourth is never made.
TEST(Gate, ASourceThatDiesStopsItsMultiplicationWithItsFrame) {
  GateFixture g;
  NPCMultipliers& gate = g.Gate(5, true);
  NPC& soldier = g.Soldier();
  g.Frames(1);
  GateFixture::Touch(soldier, gate);
  g.Frames(1);
  soldier.OnDeath();  // it goes at the end of the next frame, whose step still makes a clone
  g.Frames(4);
  EXPECT_EQ(g.Clones(), 3);
}

TEST(Gate, AKillerGateDestroysTheUnitWithoutPayOrKill) {
  GateFixture g;
  NPCMultipliers& gate = g.Gate(2, true);
  gate.isKillerGate = true;
  NPC& soldier = g.Soldier();
  g.Frames(1);
  const int balance = g.gm().playerShared.currencyBalance;
  const int kills = g.economy().GetPlayerKillCount();
  // The Ref turns false when the unit is destroyed, whereas the soldier reference may not be used
  // after that.
  engine::Ref<NPC> unit = &soldier;
  GateFixture::Touch(soldier, gate);
  g.Simulate(2.0f);
  EXPECT_FALSE(unit);
  EXPECT_EQ(g.Clones(), 0);
  EXPECT_EQ(g.gm().playerShared.currencyBalance, balance);
  EXPECT_EQ(g.economy().GetPlayerKillCount(), kills);
}

// Both gates have factor 3 and the same parts, so every difference comes from isKillerGate. The
// parts are attached before the first frame, in which the gate dresses itself.
TEST(Gate, ANormalGateReadsItsFactorAndAKillerGateShowsItsSkullInstead) {
  GateFixture g;
  // The name given here becomes the path of the reference, which is how the checks below tell the
  // two materials apart.
  auto material = [](const char* name) { return engine::AssetRef<engine::Material>(std::make_shared<engine::Material>(), name); };
  auto dress = [&](NPCMultipliers& gate) {
    engine::SceneObject& text = g.scene.CreateObject("Text", &gate.transform());
    text.AddComponent<engine::TextMesh>().text = "";
    gate.textMesh = &text.transform();
    gate.skull = &g.scene.CreateObject("Skull", &gate.transform());
    gate.particles = &g.scene.CreateObject("Glitter", &gate.transform());
    engine::SceneObject& pane = g.scene.CreateObject("Pane", &gate.transform());
    pane.AddComponent<engine::MeshRenderer>();
    gate.glass = &pane;
    gate.gateMaterials.normalGate = material("normal");
    gate.gateMaterials.killerGate = material("killer");
  };
  NPCMultipliers& x3 = g.Gate(3, true);
  NPCMultipliers& killer = g.Gate(3, true, {0, 0, 14});
  killer.isKillerGate = true;
  dress(x3);
  dress(killer);
  g.Frames(1);
  EXPECT_EQ(x3.textMesh->GetComponent<engine::TextMesh>()->text, "X3");
  EXPECT_TRUE(x3.textMesh->gameObject().activeSelf());
  EXPECT_FALSE(x3.skull->activeSelf());
  EXPECT_TRUE(x3.particles->activeSelf());
  EXPECT_EQ(x3.glass->GetComponent<engine::MeshRenderer>()->sharedMaterial.path(), "normal");
  EXPECT_FALSE(killer.textMesh->gameObject().activeSelf());
  EXPECT_TRUE(killer.skull->activeSelf());
  EXPECT_FALSE(killer.particles->activeSelf());
  EXPECT_EQ(killer.glass->GetComponent<engine::MeshRenderer>()->sharedMaterial.path(), "killer");
}

// An x3 gate has two points. With the first destroyed, one warning is logged and the loop must go
// on to the second, giving one clone. The capture starts after the first frame so that only the
// touch and its frames are counted.
TEST(Gate, AMissingSpawnPointLogsAndTheNextOneStillGetsItsClone) {
  GateFixture g;
  NPCMultipliers& gate = g.Gate(3, false);
  g.scene.Destroy(gate.spawnPointOrder[3].spawnPoints[0]->gameObject());
  NPC& soldier = g.Soldier();
  g.Frames(1);
  engine::LogCapture log;
  GateFixture::Touch(soldier, gate);
  g.Frames(2);
  EXPECT_EQ(log.Count("Deleted but used.", engine::LogLevel::Warning), 1);
  EXPECT_EQ(g.Clones(), 1);
}

// The plain scene has no game manager. Looking for one must not create it, so gm stays empty and
// Find returns null, while the label is still written.
TEST(Gate, AGateWhereNoGameRunsStartsWithoutMakingAGameManager) {
  SceneFixture f;
  engine::SceneObject& object = f.scene.CreateObject("Gate X3");
  NPCMultipliers& gate = object.AddComponent<NPCMultipliers>();
  gate.multiplyValue = 3;
  engine::SceneObject& text = f.scene.CreateObject("Text", &object.transform());
  text.AddComponent<engine::TextMesh>();
  gate.textMesh = &text.transform();
  f.Frames(1);
  EXPECT_EQ(text.GetComponent<engine::TextMesh>()->text, "X3") << "the gate still dresses itself";
  EXPECT_FALSE(gate.gm);
  EXPECT_EQ(GameManager::Find(f.scene), nullptr) << "none registered, hidden or not";
}
