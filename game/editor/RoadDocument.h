#pragma once
// The road node a designer is editing: its template as the saver writes it, the loaded tree of
// that text, and the history of changes. Every change goes through one gate: the new text is
// loaded in place into a template store of its own, and a change that would not load is
// refused with the loader's errors (file, object, component and field), leaving the node as it
// was. Undo and redo step through the accepted versions.
//
// Objects of the node are addressed by the path of their entries in the file: child indices
// from the root, as the file lists them ({} is the root, {4, 1} the second entry under the
// fifth). Only objects the file writes out have one; the insides of a copied template (a gate's
// frame) do not, as the file cannot change them.

#include <optional>
#include <string>
#include <vector>

#include "engine/assets/TemplateFile.h"
#include "engine/assets/TemplateStore.h"
#include "engine/core/Math.h"

using EntryPath = std::vector<size_t>;

class RoadDocument {
 public:
  /// Over `dataRoot` (empty: the application's data folder).
  explicit RoadDocument(std::string dataRoot = {});

  /// Opens the node at `path` ("road/maze_split.json"); false with the loader's errors. A path
  /// with no file yet starts an empty road: ground, standing point, game-over strip, an empty
  /// maze, the far end with its ring and a fortress kind.
  bool Open(const std::string& path, std::vector<std::string>& errors);
  const std::string& path() const { return path_; }
  bool isNew() const { return isNew_; }
  /// The node's loaded tree (template objects, outside any scene); nullptr before Open.
  engine::SceneObject* root() const { return root_; }
  /// The node as the saver writes it.
  const engine::Json& json() const { return json_; }

  // ---- finding -----------------------------------------------------------------------------
  /// The object of an entry path, or nullptr.
  engine::SceneObject* ObjectAt(const EntryPath& entry) const;
  /// The entry path of an object of the tree: of the object itself when the file writes it out,
  /// else of the nearest one above it that does; nullopt outside the tree.
  std::optional<EntryPath> EntryOf(const engine::SceneObject& object) const;
  /// The entry path of the node's maze (RoadNode's `maze`), or of the root when it has none.
  EntryPath MazeEntry() const;
  /// The entry as JSON; nullptr for a path that names none.
  const engine::Json* Entry(const EntryPath& entry) const;

  // ---- changes: each is one step of the history; false with `error` when refused ----------
  bool Move(const EntryPath& entry, const engine::Vec3& localPosition, std::string& error);
  /// Turns the entry's heading (rotation about the road's up axis) by `degrees`.
  bool Rotate(const EntryPath& entry, float degrees, std::string& error);
  /// A copy of the entry placed after it, moved by `offset`, named apart; its path in `copy`.
  bool Duplicate(const EntryPath& entry, const engine::Vec3& offset, EntryPath& copy, std::string& error);
  bool Delete(const EntryPath& entry, std::string& error);
  /// A copy of the template at `templatePath` added as the last child of `parent`, at
  /// `localPosition`; its path in `added`.
  bool Add(const EntryPath& parent, const std::string& templatePath, const engine::Vec3& localPosition,
           EntryPath& added, std::string& error);
  /// Sets one field of the entry's `componentIndex`-th component (after the Transform) to
  /// `value`, as a template would give it.
  bool SetField(const EntryPath& entry, size_t componentIndex, const std::string& field, const engine::Json& value,
                std::string& error);
  /// Sets a key of the entry itself ("name", "tag", "layer", "active"), or with `sub` one of its
  /// transform's ("transform", "position").
  bool SetEntryValue(const EntryPath& entry, const std::string& key, const std::string& sub, const engine::Json& value,
                     std::string& error);
  /// A field of the entry's object as a template writes it (references as paths in this node
  /// or template paths); null when there is no such field.
  engine::Json FieldValue(const engine::Component& component, const engine::FieldInfo& field) const;
  /// Any change to the JSON form, checked like the others. `label` names it in the history.
  bool Apply(engine::Json next, const std::string& label, std::string& error);

  // ---- history -----------------------------------------------------------------------------
  bool canUndo() const { return !undo_.empty(); }
  bool canRedo() const { return !redo_.empty(); }
  bool Undo();
  bool Redo();
  /// What the next undo or redo would take back or bring back ("Move Gate X2 Left").
  std::string undoLabel() const { return undo_.empty() ? std::string() : undo_.back().label; }
  std::string redoLabel() const { return redo_.empty() ? std::string() : redo_.back().label; }
  /// Changes since the last save (or open).
  bool dirty() const { return json_ != savedJson_; }
  /// Bumped by every accepted change, undo and redo, so views know to rebuild.
  int revision() const { return revision_; }

  // ---- saving ------------------------------------------------------------------------------
  /// Writes the node to its file (checked first: a node that would not load is not written).
  /// A file changed on disk since it was opened or saved here (by hand, by another editor) is
  /// not overwritten by the first save, which says so; a second save overwrites it.
  engine::TemplateFileSave Save();
  /// Writes it under a new data path instead, which becomes the path edited from then on.
  engine::TemplateFileSave SaveAs(const std::string& path);
  /// Adds the node to the game manager's list of ordinary nodes (core/game_manager.json
  /// `mazes`) and saves that file; false with `error` when it cannot, true when it is there.
  bool AddToMazes(std::string& error);
  /// Whether the game manager's `mazes` list names this node.
  bool InMazes() const;

  /// The store the edited node loads into; its other templates (the gates it copies) come from
  /// the data folder.
  engine::TemplateStore& store() { return store_; }
  std::string dataRoot() const { return store_.dataRoot(); }

 private:
  struct Step {
    engine::Json json;
    std::string label;
  };
  bool Load(const engine::Json& json, std::string& error);
  std::string NameOf(const EntryPath& entry) const;
  engine::Json* MutableEntry(engine::Json& root, const EntryPath& entry) const;

  engine::TemplateStore store_;
  std::string path_;
  bool isNew_ = false;
  engine::SceneObject* root_ = nullptr;
  engine::Json json_;
  engine::Json savedJson_;
  std::vector<Step> undo_, redo_;
  int revision_ = 0;
  std::string diskText_;          ///< the file as it was opened or last saved here; "" when none
  bool overwriteWarned_ = false;  ///< the last save was refused for a change on disk
};
