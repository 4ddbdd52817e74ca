#pragma once
// The road editor's Dear ImGui window: the node's file and saving, the view and the snapping
// grid, the play-test controls with the last runs, the selected object's name, placement and
// fields, and the palette. Field edits are committed when a field is left or Enter is pressed,
// so one edit is one step of the history. Knows nothing of windows or GL; call between
// ImGui::NewFrame and ImGui::Render.

#include <map>
#include <string>
#include <vector>

#include "engine/core/Fields.h"
#include "game/editor/EditorPalette.h"

class RoadEditor;
class Playtest;

/// What the designer asked of the window this frame, and the choices that outlive a frame.
struct EditorRequests {
  int levelsCompleted = 1;     ///< the play-test's difficulty
  bool bot = true;             ///< the bot plays the play-test, else the designer
  bool startPlaytest = false;  ///< set by the panel; the window starts it and clears it
  bool stopPlaytest = false;
  bool quit = false;
  std::string saveAsPath;      ///< the name typed for "Save as"
};

class EditorPanel {
 public:
  /// Width in pixels the panel takes at the right of the window.
  static float Width(float displayWidth);

  /// While editing.
  void Build(RoadEditor& editor, const std::vector<PaletteEntry>& palette, EditorRequests& requests);
  /// While a play-test runs: what plays, the runs so far, how to get back.
  void BuildPlaytest(const Playtest& playtest, const std::string& nodePath, EditorRequests& requests);

 private:
  void FileSection(RoadEditor& editor, EditorRequests& requests);
  void SelectionSection(RoadEditor& editor);
  void FieldRow(RoadEditor& editor, const std::string& id, const engine::Json& value, const engine::FieldInfo* field,
                const std::function<void(const engine::Json&)>& commit);
  void PaletteSection(RoadEditor& editor, const std::vector<PaletteEntry>& palette);

  std::map<std::string, engine::Json> editing_;  ///< fields being typed or dragged, by id
  std::map<std::string, std::string> texts_;     ///< JSON typed into fields shown as text
  bool inMazesKnown_ = false, inMazes_ = false;
  std::string inMazesPath_;
};
