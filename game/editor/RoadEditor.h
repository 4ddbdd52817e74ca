#pragma once
// The road editor's view and hands: the node being edited shown alone in a scene, seen from
// above or from where the game's battle camera stands, and edited with the pointer and a few
// commands. A click selects what is under it (a ray from the camera through the pointer,
// against the bounds of what each entry of the file draws); dragging the selection moves it on
// the road plane, snapped to lanes across and rows along the road; the release is one step of
// the edit history. Everything else (turn, duplicate, delete, palette, fields, undo) is a
// call, which the window binds to keys and the panel to buttons.
//
// The view is a copy of the edited tree with the game's behaviour switched off (nothing
// fires, spawns or moves; gates still show their factor); it is rebuilt whenever the node
// changes. Objects without anything to draw (the standing point, the far end, empty groups) get
// a small marker so they can be clicked too.

#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/core/Ref.h"
#include "engine/core/Scene.h"
#include "game/editor/RoadDocument.h"

namespace engine {
class Camera;
}

struct SnapGrid {
  bool on = true;
  float lane = 0.25f;  ///< across the road (x), metres
  float row = 0.5f;    ///< along the road (z), metres
};

enum class EditorView { TopDown, Play };

class RoadEditor {
 public:
  RoadEditor(engine::Scene& scene, RoadDocument& document);
  ~RoadEditor();
  RoadEditor(const RoadEditor&) = delete;
  RoadEditor& operator=(const RoadEditor&) = delete;

  /// Once a frame, after the scene's tick: rebuilds the view when the node changed, then
  /// reads the pointer (select on press, drag while held, commit on release).
  void Update();

  // ---- view --------------------------------------------------------------------------------
  void ToggleView();
  void SetView(EditorView view);
  EditorView view() const { return view_; }
  /// Hides (while a play-test runs) or shows the editor's objects.
  void SetVisible(bool visible);
  /// The share of the view's width a panel covers at its right; the road is framed in the rest.
  void SetPanelFraction(float fraction) { panelFraction_ = fraction; }
  engine::Camera* camera() const;

  // ---- selection ---------------------------------------------------------------------------
  /// The entry under screen pixel `screen` (origin bottom-left), nearest first; nullopt for none.
  std::optional<EntryPath> Pick(engine::Vec2 screen) const;
  void Select(std::optional<EntryPath> entry);
  const std::optional<EntryPath>& selection() const { return selection_; }
  bool dragging() const { return dragging_; }
  /// Screen rectangle (min, max) of the selection's bounds, for the panel to outline.
  bool SelectionRect(engine::Vec2& min, engine::Vec2& max) const;

  // ---- commands (each one step of the history; false with message() saying why) -------------
  bool RotateSelected(float degrees);
  bool DuplicateSelected();
  bool DeleteSelected();
  /// Puts a copy of a palette template on the road, at the middle of the view snapped, and
  /// selects it: fortresses go on the node itself, everything else into its maze.
  bool AddFromPalette(const std::string& templatePath, bool fortress);
  bool Undo();
  bool Redo();
  /// The last refusal or confirmation, for the panel's status line.
  const std::string& message() const { return message_; }
  void SetMessage(std::string m) { message_ = std::move(m); }

  /// A local position on the road plane snapped to the grid (x to lanes, z to rows).
  engine::Vec3 Snapped(engine::Vec3 local) const;
  SnapGrid snap;

  RoadDocument& document() { return document_; }

 private:
  struct Pickable {
    EntryPath entry;
    engine::Ref<engine::SceneObject> view;  ///< the entry's object in the view
  };
  void Rebuild();
  void PlaceCamera();
  engine::SceneObject* ViewOf(const EntryPath& entry) const;
  bool Bounds(const Pickable& p, engine::Vec3& min, engine::Vec3& max) const;
  bool RoadPoint(engine::Vec2 screen, engine::Vec3& world) const;
  bool Ray(engine::Vec2 screen, engine::Vec3& origin, engine::Vec3& direction) const;
  float RoadLength() const;

  engine::Scene& scene_;
  RoadDocument& document_;
  engine::Ref<engine::SceneObject> cameraObject_, light_, holder_, viewRoot_;
  std::vector<Pickable> pickables_;
  std::unordered_map<const engine::SceneObject*, size_t> pickableOf_;  ///< view object -> pickables_
  int builtRevision_ = -1;
  EditorView view_ = EditorView::TopDown;
  float panelFraction_ = 0.0f;
  std::optional<EntryPath> selection_;
  std::string message_;

  // The drag under way.
  bool pressed_ = false, dragging_ = false;
  engine::Vec2 pressAt_{0, 0};
  engine::Vec3 grabOffset_{0, 0, 0};  ///< selection's world position minus the road point grabbed
  engine::Vec3 dragLocal_{0, 0, 0};   ///< where the drag puts it, in its parent's space
};
