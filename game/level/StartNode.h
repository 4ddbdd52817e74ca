#pragma once
// The level builder: lays the road as a chain of road nodes, one always waiting beyond the one
// the cannon heads for; picks tutorial, boss or ordinary ("maze") templates, never the same maze
// twice in a row within a road and never one node a third time in a row across retries; alternates straight and angled headings; recycles old nodes; drifts the menu
// clouds; and carries the developer debug switches other components read.

#include <cstdint>
#include <vector>

#include "engine/core/Scene.h"
#include "engine/render/Material.h"
#include "game/fortress/EnemyBatch.h"
#include "game/level/CloudsSet.h"

class GameManager;
class RoadNode;
class CinemachineHandler;

class StartNode : public engine::Component {
  HW_COMPONENT(StartNode, engine::Component)
 public:
  static void DeclareFields(engine::Fields<StartNode>& f);

  engine::Ref<engine::Transform> nodeAttachPoint;     ///< head of the road; its x and z angles are kept
  engine::Ref<engine::Transform> playerAttachPoint;   ///< where the cannon is placed
  engine::Ref<engine::SceneObject> playerGameobject;  ///< the cannon template
  std::vector<CloudsSet> clouds;                      ///< menu clouds
  /// Given to the ring of the last tutorial node and of every cleared node.
  engine::AssetRef<engine::Material> newLevelRing;

  // Developer debug switches, all off by default.
  bool isDebugPlayer = false;          ///< master switch; with debugRoad, every node is debugRoad
  bool ignoreDebugRoad = false;        ///< cancels both road overrides
  engine::Ref<RoadNode> debugRoad;     ///< the node isDebugPlayer lays
  bool isDebugRoad = false;            ///< every random maze is entry debugRoadIndex
  int32_t debugRoadIndex = 0;
  bool removeDiverganceProbability = false;
  bool isInstantGiant = false;         ///< every shot is a giant
  bool ignoreCelebration = false;      ///< short stage end without interstitial
  bool ignoreFortSpawn = false;
  bool noVariator = false;             ///< nodes keep their variations as laid out
  float mobSpeedMultiply = 5.0f;
  int32_t fortHealthOverride = 3;
  bool summonCustomUnits = false;
  EnemyBatch customEnemies;

  engine::Ref<CinemachineHandler> cameraMachine;  ///< found in the scene at start
  engine::Ref<GameManager> gm;

  void Start() override;
  void Update() override;

  /// Appends an ordinary node (or the last tutorial node while in the tutorial).
  void CreateLevel();
  /// A boss node: at the head of the road with true, appended with false.
  void CreateBossLevel(bool isFirstLevel);
  /// With true the first two tutorial nodes, with false the third.
  void CreateTutorialLevels(bool isInTutorialMode);
  /// Places one ordinary node, not yet listed in the road.
  RoadNode* CreateRandomLevel();
  int GetRandomMazeID(const std::vector<engine::Ref<RoadNode>>& mazeList);
  /// Euler angles of the next appended node: straight and angled in turn.
  engine::Vec3 RoadDirection();
  void SimpleSwap();
  engine::SceneObject* PlacePlayer();
  engine::Sequence RemoveGarbage(RoadNode& garbage);
  void RotateClouds();

 private:
  /// The template to lay: `chosen`, or debugRoad while the debug override is on.
  engine::Ref<RoadNode> Override(const engine::Ref<RoadNode>& chosen) const;
  RoadNode* PlaceAtHead(const engine::Ref<RoadNode>& templateNode);
  RoadNode* AppendAfter(const engine::Ref<RoadNode>& templateNode, RoadNode* previous);
  void AddToRoad(RoadNode* node);
  /// Gives the node's ring newLevelRing when that is set and there are `wanted` tutorials.
  void MarkLastTutorialRing(RoadNode* node, size_t wanted);
  static engine::Sequence DestroyLater(engine::Ref<engine::SceneObject> node);
  /// Remembers `node` as laid from `from` (the template actually copied).
  void Remember(RoadNode* node, const engine::Ref<RoadNode>& from);
  /// The template that would come a third time in a row if laid next: the one the last two
  /// nodes before the next (played before this road, then laid on it) share; null if they differ.
  RoadNode* TwiceInARow() const;
  /// Notes the node in play in the game manager's record of recent roads, once per node.
  void NoteNodeInPlay();

  /// The newest nodes of this road and the templates they were copied from, in road order.
  struct LaidNode {
    engine::Ref<RoadNode> copy;
    engine::Ref<RoadNode> from;
  };
  std::vector<LaidNode> laid;
  /// The recent roads as they stood when this road was begun: played before any of `laid`.
  std::vector<engine::Ref<RoadNode>> playedBefore;
  engine::Ref<RoadNode> nodeInPlay;  ///< the node last noted by NoteNodeInPlay

  engine::Ref<RoadNode> lastNode, prevNode, holdNode, garbageNode;  ///< the recycling window, newest first
  int32_t lastMazeIndex = 0;
  int32_t secondLastMazeIndex = 0;
  engine::Vec3 lastRotation{0, 0, 0};
  bool isInTutorial = false;
};
