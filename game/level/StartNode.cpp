/*
 * Lays the road at runtime by copying templates end to end, and keeps a short history so that
 * repeats can be avoided. Laying a node means picking a template, placing the copy at the head or
 * at the far end of an earlier node, remembering which template it came from, and listing it in
 * the game manager's shared record. Ordinary and boss nodes attach to lastNode, so it must be up
 * to date before the next one is laid. While a stage is in play, Update records which template was
 * reached, and a later road reads that record when it starts.
 */
#include "game/level/StartNode.h"

#include <cmath>
#include <string>

#include "engine/core/Log.h"
#include "engine/render/MeshRenderer.h"
#include "game/camera/CinemachineHandler.h"
#include "game/core/GameManager.h"
#include "game/economy/Economy.h"
#include "game/level/RoadNode.h"

HW_REGISTER_COMPONENT(StartNode);

namespace {
constexpr float kAngledHeading = 62.5f;  ///< degrees either side of straight
constexpr float kGarbageDelay = 3.0f;    ///< seconds a node outside the window lingers
constexpr size_t kRecentRoads = 2;       ///< a node may come twice in a row, never a third time
constexpr size_t kLaidKept = 8;          ///< nodes of the road remembered, newest last
}  // namespace

void StartNode::DeclareFields(engine::Fields<StartNode>& f) {
  f.Add("nodeAttachPoint", &StartNode::nodeAttachPoint);
  f.Add("playerAttachPoint", &StartNode::playerAttachPoint);
  f.Add("playerGameobject", &StartNode::playerGameobject);
  f.Add("clouds", &StartNode::clouds);
  f.Add("newLevelRing", &StartNode::newLevelRing);
  f.Add("isDebugPlayer", &StartNode::isDebugPlayer);
  f.Add("ignoreDebugRoad", &StartNode::ignoreDebugRoad);
  f.Add("debugRoad", &StartNode::debugRoad);
  f.Add("isDebugRoad", &StartNode::isDebugRoad);
  f.Add("debugRoadIndex", &StartNode::debugRoadIndex);
  f.Add("removeDiverganceProbability", &StartNode::removeDiverganceProbability);
  f.Add("isInstantGiant", &StartNode::isInstantGiant);
  f.Add("ignoreCelebration", &StartNode::ignoreCelebration);
  f.Add("ignoreFortSpawn", &StartNode::ignoreFortSpawn);
  f.Add("noVariator", &StartNode::noVariator);
  f.Add("mobSpeedMultiply", &StartNode::mobSpeedMultiply);
  f.Add("fortHealthOverride", &StartNode::fortHealthOverride);
  f.Add("summonCustomUnits", &StartNode::summonCustomUnits);
  f.Add("customEnemies", &StartNode::customEnemies);
}

void StartNode::Start() {
  gm = GameManager::Instance(scene());
  // Taken as a copy: NoteNodeInPlay later adds this road's own nodes to the shared record, and
  // TwiceInARow would count them twice if it read the live list after `laid`.
  playedBefore = gm->playerShared.recentRoads;
  cameraMachine = scene().FindObjectOfType<CinemachineHandler>();
  Economy* economy = gm->economy.get();
  if (economy && economy->NeedsToCheckIsTutorial(true)) {
    CreateTutorialLevels(true);
  } else if (economy && economy->IsBossLevel()) {
    CreateBossLevel(true);
  } else {
    // lastNode is still null in the first call, so that node goes to the head; the second attaches
    // to it and waits beyond.
    CreateLevel();
    CreateLevel();
  }
  engine::SceneObject* cannon = PlacePlayer();
  if (cannon && cameraMachine && cameraMachine->virtualCamera) {
    cameraMachine->virtualCamera->follow = &cannon->transform();
    cameraMachine->virtualCamera->lookAt = &cannon->transform();
  }
}

void StartNode::Update() {
  if (!gm) return;
  if (gm->gameState() == GameStates::menu) RotateClouds();
  else if (gm->IsStageInPlay()) NoteNodeInPlay();
}

// Runs every frame of play, so nodeInPlay limits the work to the frame in which the current node
// changes. Recording here rather than when a node is laid keeps a node that was never reached out
// of the record.
void StartNode::NoteNodeInPlay() {
  RoadNode* node = gm->GetCurrentNode(0);
  if (!node || nodeInPlay == node) return;
  nodeInPlay = node;
  for (auto it = laid.rbegin(); it != laid.rend(); ++it) {
    const LaidNode& entry = *it;
    if (entry.copy != node) continue;
    std::vector<engine::Ref<RoadNode>>& recent = gm->playerShared.recentRoads;
    recent.push_back(entry.from);
    // Keeps the newest two: a record of A, B with C added becomes B, C.
    if (recent.size() > kRecentRoads) recent.erase(recent.begin(), recent.end() - kRecentRoads);
    return;
  }
}

void StartNode::Remember(RoadNode* node, const engine::Ref<RoadNode>& from) {
  if (!node) return;
  laid.push_back({node, from});
  // The node in play is never more than two behind the newest, and the picker looks two back:
  // a road played for hours keeps a few entries, not one per stage.
  if (laid.size() > kLaidKept) laid.erase(laid.begin(), laid.end() - kLaidKept);
}

// Reads backwards, first through `laid`, then through playedBefore if fewer than two were found.
// With Y, X played before and only X laid so far, both slots hold X and X is returned; with X, Y
// before, the slots differ and the result is null. Fewer than two entries also give null.
RoadNode* StartNode::TwiceInARow() const {
  // Every node laid on this road is played before the next one, so the sequence a new node
  // continues is what was played before this road, then this road's nodes.
  RoadNode* last[2] = {nullptr, nullptr};
  int found = 0;
  for (auto it = laid.rbegin(); it != laid.rend() && found < 2; ++it) last[found++] = it->from.get();
  for (auto it = playedBefore.rbegin(); it != playedBefore.rend() && found < 2; ++it) last[found++] = it->get();
  return found == 2 && last[0] && last[0] == last[1] ? last[0] : nullptr;
}

engine::Ref<RoadNode> StartNode::Override(const engine::Ref<RoadNode>& chosen) const {
  return isDebugPlayer && !ignoreDebugRoad ? debugRoad : chosen;
}

RoadNode* StartNode::PlaceAtHead(const engine::Ref<RoadNode>& templateNode) {
  if (!templateNode || !nodeAttachPoint) {
    engine::Log::Error("StartNode: a road node template or the node attach point is missing");
    return nullptr;
  }
  engine::SceneObject& copy =
      scene().Instantiate(templateNode->gameObject(), nodeAttachPoint->position(), engine::kIdentityRotation);
  return copy.GetComponent<RoadNode>();
}

// Falls back to the head of the road when there is nothing to attach to. The template is checked
// before RoadDirection is called, so a failed append does not use up a turn of the straight and
// angled alternation.
RoadNode* StartNode::AppendAfter(const engine::Ref<RoadNode>& templateNode, RoadNode* previous) {
  if (!previous || !previous->attachmentTransform) return PlaceAtHead(templateNode);
  if (!templateNode) {
    engine::Log::Error("StartNode: a road node template is missing");
    return nullptr;
  }
  const engine::Vec3 position = previous->attachmentTransform->position() + previous->nodeAttachmentOffset;
  const engine::Quat rotation = engine::EulerToQuat(RoadDirection());
  engine::SceneObject& copy = scene().Instantiate(templateNode->gameObject(), position, rotation);
  return copy.GetComponent<RoadNode>();
}

// Callers pass the tutorial count for which their node is the last one: index 1 asks for 2 and
// index 2 asks for 3, so with three tutorials the second node's ring stays as it was.
void StartNode::MarkLastTutorialRing(RoadNode* node, size_t wanted) {
  if (!node || !newLevelRing || gm->tutorials.size() != wanted || !node->ring) return;
  if (engine::MeshRenderer* ring = node->ring->GetComponent<engine::MeshRenderer>()) ring->SetSharedMaterial(newLevelRing);
}

void StartNode::AddToRoad(RoadNode* node) {
  if (node && gm) gm->playerShared.nodeDetails.emplace_back(node);
}

void StartNode::CreateLevel() {
  if (gm) gm->DestroyAllNPCs();
  if (isInTutorial) {
    CreateTutorialLevels(false);
    return;
  }
  // CreateRandomLevel still needs the old lastNode, both to attach to and to shift down the
  // window, so lastNode is replaced only after it returns.
  RoadNode* node = CreateRandomLevel();
  lastNode = node;
  AddToRoad(node);
}

void StartNode::CreateBossLevel(bool isFirstLevel) {
  const std::vector<engine::Ref<RoadNode>>& bosses = gm->bosses;
  engine::Ref<RoadNode> chosen;
  if (!bosses.empty()) {
    const int count = static_cast<int>(bosses.size());
    RoadNode* avoid = TwiceInARow();
    bool canAvoid = false;
    // Without this test the draw below could loop forever: if every usable entry is the boss to
    // avoid, canAvoid stays false and the first draw stands.
    for (const engine::Ref<RoadNode>& boss : bosses) canAvoid = canAvoid || (boss && boss != avoid);
    // A boss lost twice is not dealt a third time while another one is there; otherwise uniform.
    do {
      chosen = bosses[static_cast<size_t>(random().Range(0, count))];
    } while (avoid && canAvoid && chosen == avoid);
  }
  if (isFirstLevel) {
    const engine::Ref<RoadNode> from = Override(chosen);
    RoadNode* node = PlaceAtHead(from);
    Remember(node, from);
    // Must be set before CreateLevel, which would otherwise find no last node and place the
    // ordinary node at the head, on top of the boss.
    lastNode = node;
    AddToRoad(node);
    CreateLevel();
    return;
  }
  RoadNode* node = AppendAfter(chosen, lastNode.get());
  Remember(node, chosen);
  lastNode = node;
  AddToRoad(node);
}

// With true it lays entries 0 and 1; with false it lays entry 2 and clears isInTutorial, so the
// CreateLevel after that goes on to ordinary nodes. The three end up in holdNode, prevNode and
// lastNode, the same slots three ordinary nodes would fill, so SimpleSwap can carry on from there.
void StartNode::CreateTutorialLevels(bool isInTutorialMode) {
  isInTutorial = isInTutorialMode;
  const std::vector<engine::Ref<RoadNode>>& tutorials = gm->tutorials;
  const int first = isInTutorialMode ? 0 : 2;
  const int last = isInTutorialMode ? 1 : 2;
  for (int i = first; i <= last; ++i) {
    engine::Log::Info(std::to_string(i));
    engine::Ref<RoadNode> chosen = i < static_cast<int>(tutorials.size()) ? tutorials[i] : engine::Ref<RoadNode>();
    if (!chosen && !gm->mazes.empty()) {
      // A short tutorial must not end the road before its last stage: an ordinary node stands in.
      engine::Log::Error("StartNode: GameManager.tutorials has no road node " + std::to_string(i) +
                         "; an ordinary one stands in");
      const int idx = GetRandomMazeID(gm->mazes);
      if (idx >= 0 && idx < static_cast<int>(gm->mazes.size())) chosen = gm->mazes[static_cast<size_t>(idx)];
    }
    chosen = Override(chosen);
    RoadNode* node = nullptr;
    const engine::Ref<RoadNode> from = chosen;
    if (i == 0) {
      node = PlaceAtHead(chosen);
      holdNode = node;
    } else if (i == 1) {
      node = AppendAfter(chosen, holdNode.get());
      MarkLastTutorialRing(node, 2);
      prevNode = node;
    } else {
      node = AppendAfter(chosen, prevNode.get());
      MarkLastTutorialRing(node, 3);
      lastNode = node;
    }
    Remember(node, from);
    AddToRoad(node);
  }
}

RoadNode* StartNode::CreateRandomLevel() {
  const std::vector<engine::Ref<RoadNode>>& mazes = gm->mazes;
  int idx = GetRandomMazeID(mazes);
  if (idx == lastMazeIndex || lastMazeIndex == secondLastMazeIndex) idx = GetRandomMazeID(mazes);
  lastMazeIndex = idx;
  secondLastMazeIndex = idx;
  const engine::Ref<RoadNode> chosen =
      Override(idx >= 0 && idx < static_cast<int>(mazes.size()) ? mazes[idx] : engine::Ref<RoadNode>());
  RoadNode* node = nullptr;
  if (!lastNode) {
    node = PlaceAtHead(chosen);
  } else {
    SimpleSwap();
    node = AppendAfter(chosen, lastNode.get());
  }
  Remember(node, chosen);
  return node;
}

// Callers must check the range of the result: debugRoadIndex is passed on as it is, and an empty
// list gives 0.
int StartNode::GetRandomMazeID(const std::vector<engine::Ref<RoadNode>>& mazeList) {
  if (isDebugRoad && !ignoreDebugRoad) return debugRoadIndex;
  if (gm->mazes.size() == 1 || mazeList.size() <= 1) return 0;
  // After retries the node before a new road can have come twice already: a third time is
  // skipped too while some other maze is allowed, so that only narrows the uniform draw.
  RoadNode* avoid = TwiceInARow();
  bool canAvoid = false;
  for (size_t i = 0; avoid && i < mazeList.size(); ++i)
    canAvoid = canAvoid || (static_cast<int>(i) != lastMazeIndex && mazeList[i] != avoid);
  // Ends because the list has at least two entries, so some index differs from lastMazeIndex, and
  // canAvoid is true only if an index passes both tests. With three mazes, last index 1 and the
  // avoided one at 2, only 0 can be returned.
  for (;;) {
    const int idx = random().Range(0, static_cast<int>(mazeList.size()));
    if (idx == lastMazeIndex) continue;
    if (canAvoid && mazeList[static_cast<size_t>(idx)] == avoid) continue;
    return idx;
  }
}

// Call it once per appended node, since every call advances the alternation kept in lastRotation.
// Its y starts at 0, so the first appended node gets -62.5 or 62.5, the next 0, the one after is
// angled again. The exact comparison works because straight is stored as a literal zero. The
// heading is not added to that of the previous node.
engine::Vec3 StartNode::RoadDirection() {
  const float heading = random().Range(0, 2) == 0 ? -kAngledHeading : kAngledHeading;
  const engine::Vec3 attach = nodeAttachPoint ? nodeAttachPoint->eulerAngles() : engine::Vec3{0, 0, 0};
  const float y = lastRotation.y == 0.0f ? heading : 0.0f;
  lastRotation = {attach.x, y, attach.z};
  return lastRotation;
}

// Must run while lastNode is still the newest laid node. After ordinary nodes A, B, C and D the
// window holds garbage A, hold B, prev C and last D; laying E starts the removal of A and moves B
// into the garbage slot.
void StartNode::SimpleSwap() {
  if (garbageNode) StartSequence(RemoveGarbage(*garbageNode));
  garbageNode = holdNode;
  holdNode = prevNode;
  prevNode = lastNode;
}

engine::SceneObject* StartNode::PlacePlayer() {
  if (!playerGameobject || !playerAttachPoint) {
    engine::Log::Error("StartNode: the cannon template or its attach point is missing");
    return nullptr;
  }
  return &scene().Instantiate(*playerGameobject, playerAttachPoint->position(), playerAttachPoint->rotation());
}

// Not a coroutine itself: the reference is turned into a Ref at once, and DestroyLater holds that
// by value across its wait.
engine::Sequence StartNode::RemoveGarbage(RoadNode& garbage) { return DestroyLater(&garbage.gameObject()); }

engine::Sequence StartNode::DestroyLater(engine::Ref<engine::SceneObject> node) {
  co_await engine::WaitForSeconds(kGarbageDelay);
  if (node) node->scene()->Destroy(*node);
}

void StartNode::RotateClouds() {
  const float elapsed = time().time;
  for (const CloudsSet& set : clouds) {
    if (!set.cloud) continue;
    engine::MeshRenderer* renderer = set.cloud->GetComponent<engine::MeshRenderer>();
    if (!renderer) continue;
    // Each cloud drifts on its own copy of the material, so clouds sharing one move apart.
    renderer->material().mainTextureOffset = {std::fmod(elapsed * set.speed, 1.0f), 0.0f};
  }
}
