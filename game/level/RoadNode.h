#pragma once
// One stage of a level: a stretch of road with the cannon's standing point at its near end, its
// obstacles ("maze") and the fortresses at its far end, where the next node attaches.

#include <vector>

#include "engine/anim/Animator.h"
#include "engine/core/Scene.h"
#include "game/level/LevelType.h"

class RoadNode : public engine::Component {
  HW_COMPONENT(RoadNode, engine::Component)
 public:
  static void DeclareFields(engine::Fields<RoadNode>& f);

  /// The cannon's standing point: centre of its sideways range, end of the slide onto the node.
  engine::Ref<engine::SceneObject> startPosition;
  engine::Ref<engine::Transform> maze;                 ///< root of the obstacles; sinks when won
  engine::Ref<engine::Transform> attachmentTransform;  ///< far end: next node and fortresses
  engine::Vec3 nodeAttachmentOffset{0, 0, 0};          ///< world offset of the next node
  engine::Vec3 fortAttachmentOffset{0, 0, 0};          ///< world offset of random fortresses
  engine::Ref<engine::Animator> slideToMoveAnimator;   ///< the hint; the cannon drives its bool "blink"
  engine::Ref<engine::Transform> ring;                 ///< takes the cleared-ring material
  /// The fortresses still standing; empty means the stage is won.
  std::vector<engine::Ref<engine::Transform>> forts;
  LevelType levelType = LevelType::Level;
  engine::Ref<engine::Transform> fortressTransform;    ///< template of a Level node's fortresses
  std::vector<engine::Ref<engine::Transform>> Variations1, Variations2, Variations3;  ///< one of each shown
  std::vector<engine::Ref<engine::SceneObject>> objectsToRemove;  ///< go with the maze

  void Start() override;

  /// The maze's sinking: twelve frames down by 0.1, 0.2 ... 1.2, destroyed on the thirteenth.
  /// Runs on whichever component starts it (the game manager), so it survives this node's own
  /// sequences being stopped.
  engine::Sequence RemoveRoadItemsAndMaze();

 private:
  void PickVariation(std::vector<engine::Ref<engine::Transform>>& group);
  void PlaceRandomFortresses();
  static engine::Sequence SinkMaze(engine::Ref<RoadNode> node);
};
