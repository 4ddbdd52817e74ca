#pragma once
// A multiplier gate across the road, "X3" and the like. An allied unit whose feelers touch it is
// copied until, with the unit itself, there are as many as the gate's factor; a killer gate
// (the skull) destroys the unit instead. The units notice the gate, not the other way round.
//
// The source is marked as multiplied for good; each clone is marked with the gate that made it,
// so that gate never multiplies it again but a later one may.

#include <cstdint>
#include <vector>

#include "engine/core/Scene.h"
#include "engine/render/TextMesh.h"
#include "game/road/GateMaterials.h"
#include "game/road/SpawnPointOrder.h"

class GameManager;
class NPC;

class NPCMultipliers : public engine::Component {
  HW_COMPONENT(NPCMultipliers, engine::Component)
 public:
  static void DeclareFields(engine::Fields<NPCMultipliers>& f);

  int32_t multiplyValue = 2;                   ///< the gate's factor N
  engine::Ref<engine::Transform> textMesh;     ///< the object carrying the "X3" text

 private:
  engine::Ref<engine::TextMesh> tmp;           ///< the text on textMesh, taken at start

 public:
  engine::Ref<GameManager> gm;                 ///< set at start
  engine::Ref<engine::SceneObject> glass;      ///< the pane, which gets the gate's material
  engine::Ref<engine::SceneObject> skull;      ///< the killer gate's sign
  bool isKillerGate = false;                   ///< kills instead of multiplying
  /// Entry N lists where the clones of a xN gate appear (N - 1 points).
  std::vector<SpawnPointOrder> spawnPointOrder;
  GateMaterials gateMaterials;
  bool spawnFromSamePoint = false;             ///< soldiers' clones appear where the soldier stands
  engine::Ref<engine::SceneObject> particles;  ///< the gate's glitter

  void Start() override;
  /// What Start shows of the gate's kind: the skull of a killer gate, else the "X3" text; and the
  /// pane's material. The road editor's view, whose gates never start, shows them so too.
  void ShowKind();

  /// Copies `clone` (the unit that touched the gate) one copy per frame, as a sequence the unit
  /// runs: N - 1 copies where it stands, or, for giants and gates without same-point mode, one
  /// per point of spawnPointOrder[N]. It stops when the unit dies.
  engine::Sequence MultiplyAllied(engine::Ref<NPC> clone);
  /// Prepares one new copy.
  void ClonedNPCDefinitions(NPC& npc);

  /// The text shown: "X" and the factor, or nothing on a killer gate.
  std::string Label() const;

 private:
  static engine::Sequence MultiplySteps(engine::Ref<NPCMultipliers> gate, engine::Ref<NPC> source);
  void Paint(const engine::AssetRef<engine::Material>& material);
};
