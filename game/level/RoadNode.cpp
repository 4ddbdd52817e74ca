/*
 * Prepares a road node when it starts and clears it away later. Start settles which variation of
 * each group is active, then fills forts with the fortresses already placed, new copies of a
 * template, or both. RemoveRoadItemsAndMaze returns a coroutine that sinks the maze and destroys
 * it with the listed objects. The variations must be settled first because the fortress scan finds
 * active ones only.
 */
#include "game/level/RoadNode.h"

#include "engine/core/Log.h"
#include "game/core/GameManager.h"
#include "game/economy/Economy.h"
#include "game/fortress/NPCFortress.h"
#include "game/level/StartNode.h"

HW_REGISTER_COMPONENT(RoadNode);

void RoadNode::DeclareFields(engine::Fields<RoadNode>& f) {
  f.Add("startPosition", &RoadNode::startPosition);
  f.Add("maze", &RoadNode::maze);
  f.Add("attachmentTransform", &RoadNode::attachmentTransform);
  f.Add("nodeAttachmentOffset", &RoadNode::nodeAttachmentOffset);
  f.Add("fortAttachmentOffset", &RoadNode::fortAttachmentOffset);
  f.Add("slideToMoveAnimator", &RoadNode::slideToMoveAnimator);
  f.Add("ring", &RoadNode::ring);
  f.Add("levelType", &RoadNode::levelType);
  f.Add("fortressTransform", &RoadNode::fortressTransform);
  f.Add("Variations1", &RoadNode::Variations1);
  f.Add("Variations2", &RoadNode::Variations2);
  f.Add("Variations3", &RoadNode::Variations3);
  f.Add("objectsToRemove", &RoadNode::objectsToRemove);
}

void RoadNode::Start() {
  GameManager* gm = GameManager::Instance(scene());
  const bool noVariator = gm->startNode && gm->startNode->noVariator;
  if (!noVariator) {
    PickVariation(Variations1);
    PickVariation(Variations2);
    PickVariation(Variations3);
  }
  const bool tutorial = gm->economy && gm->economy->NeedsToCheckIsTutorial(true);
  if (levelType == LevelType::Boss || tutorial) {
    engine::Log::Info(name());
    std::vector<NPCFortress*> placed;
    gameObject().GetComponentsInChildren(placed);  // active ones, in hierarchy order
    for (NPCFortress* fort : placed) forts.emplace_back(&fort->transform());
  }
  // Kept after the scan: a pair becomes children of this node and would otherwise be listed twice
  // in a tutorial.
  if (levelType == LevelType::Level && fortressTransform) PlaceRandomFortresses();
}

void RoadNode::PickVariation(std::vector<engine::Ref<engine::Transform>>& group) {
  if (group.empty()) return;
  for (auto& entry : group)
    if (entry) entry->gameObject().SetActive(false);
  // Empty entries take part in the draw, so a group with some can end up with nothing shown.
  const int chosen = random().Range(0, static_cast<int>(group.size()));
  if (group[chosen]) group[chosen]->gameObject().SetActive(true);
}

void RoadNode::PlaceRandomFortresses() {
  if (!attachmentTransform) return;
  const engine::Vec3 point = attachmentTransform->position() + fortAttachmentOffset;
  const engine::Quat rotation = attachmentTransform->rotation();
  const engine::SceneObject& source = fortressTransform->gameObject();
  // The upper bound is left out, so this draws 1 or 2: an even chance of one fortress or a pair.
  if (random().Range(1, 3) == 1) {
    engine::SceneObject& fort = scene().Instantiate(source, point, rotation);
    forts.emplace_back(&fort.transform());
    return;
  }
  // A pair stands side by side, 0.9 units either way along its own x axis, parented to the node.
  const float sideways[2] = {-0.9f, 0.9f};
  for (float shift : sideways) {
    engine::SceneObject& fort = scene().Instantiate(source, point, rotation);
    // Set before the attack starts, since the batch sizes are halved from this flag when the
    // schedule runs.
    if (NPCFortress* component = fort.GetComponent<NPCFortress>()) component->isDualFort = true;
    forts.emplace_back(&fort.transform());
    fort.transform().SetParent(&transform(), true);
    fort.transform().Translate({shift, 0, 0}, true);
  }
}

engine::Sequence RoadNode::RemoveRoadItemsAndMaze() { return SinkMaze(this); }

engine::Sequence RoadNode::SinkMaze(engine::Ref<RoadNode> node) {
  if (!node || !node->maze) co_return;
  engine::Vec3 p = node->maze->position();
  float i = 0.0f;
  node->maze->SetPosition(p);
  co_await engine::NextFrame();
  for (;;) {
    if (!node) co_return;
    // i grows by 0.1 a frame and is also the drop, so the maze sinks faster and faster: 0.1, 0.2
    // and so on to 1.2, about 7.8 units in 12 frames whatever their length.
    i += 0.1f;
    if (!(i < 1.3f)) break;
    p.y -= i;
    if (node->maze) node->maze->SetPosition(p);
    co_await engine::NextFrame();
  }
  if (node->maze) node->scene().Destroy(node->maze->gameObject());
  for (auto& object : node->objectsToRemove)
    if (object) node->scene().Destroy(*object);
}
