#pragma once
// `hordeway --edit road/NAME.json`: the road editor, in a window, or headless for scripts and
// tests (driven by --input, stopped by --frames or --seconds).
//
// Keys in the window: Tab switches between the top-down view and the play camera; Q and E turn
// the selection by 15 degrees; D duplicates it; Delete removes it; Ctrl+Z and Ctrl+Y (or
// Ctrl+Shift+Z) undo and redo; Ctrl+S saves; P starts the play-test with the bot, Shift+P with
// the designer playing; Escape goes back to editing. Scripts (and a window too) have Space for
// the view, Left and Right to turn, Enter to start the play-test and Escape to stop it.

#include <memory>
#include <string>
#include <vector>

#include "app/CommandLine.h"
#include "app/ScriptedInput.h"
#include "engine/core/Scene.h"
#include "engine/platform/Prefs.h"
#include "game/editor/EditorPalette.h"
#include "game/editor/EditorPanel.h"
#include "game/editor/Playtest.h"
#include "game/editor/RoadDocument.h"
#include "game/editor/RoadEditor.h"

namespace app {

enum class EditorCommand {
  ToggleView, TurnLeft, TurnRight, Duplicate, Delete, Undo, Redo, Save, PlaytestBot, PlaytestPlayer, StopPlaytest
};

/// The editor without a window: the edited node, its view, the play-test, and the commands.
class EditorSession {
 public:
  explicit EditorSession(const Options& options);
  ~EditorSession();

  /// Opens the node named by --edit; false with every error found.
  bool Open(std::vector<std::string>& errors);
  /// One frame: scripted input, then the editor (or the play-test) for `dt` seconds.
  void Frame(float dt);
  void Command(EditorCommand command);

  /// The scene on screen: the play-test's while one runs, else the editor's.
  engine::Scene& activeScene();
  engine::Scene& editorScene() { return *scene_; }
  RoadEditor& editor() { return *editor_; }
  RoadDocument& document() { return document_; }
  Playtest* playtest() { return playtest_.get(); }
  EditorRequests& requests() { return requests_; }
  const std::vector<PaletteEntry>& palette() const { return palette_; }
  /// Builds the ImGui windows of the frame.
  void BuildPanel();
  int64_t frame() const { return frame_; }

  /// Told when a play-test scene is made and before it goes (the window attaches its renderer).
  std::function<void(engine::Scene&)> playtestSceneCreated, playtestSceneEnding;

 private:
  void StartPlaytest(bool bot);
  void StopPlaytest();

  Options options_;
  std::unique_ptr<engine::Prefs> playerPrefs_;
  std::unique_ptr<engine::Scene> scene_;
  RoadDocument document_;
  std::unique_ptr<RoadEditor> editor_;
  std::unique_ptr<Playtest> playtest_;
  std::vector<PaletteEntry> palette_;
  EditorPanel panel_;
  EditorRequests requests_;
  std::optional<ScriptedInput> script_;
  int64_t frame_ = 0;
};

/// Runs the editor to the end; the process's exit status (2 when the node cannot be opened).
int RunEditor(const Options& options);

}  // namespace app
