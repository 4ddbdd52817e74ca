// The road editor: saving the real road nodes back, picking and dragging with the pointer,
// the history, refusals, a new node joining the level builder's list, and the play-test.

#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <unistd.h>

#include "engine/assets/AssetStore.h"
#include "engine/assets/PrototypeTree.h"
#include "engine/assets/TemplateFile.h"
#include "engine/assets/TemplateStore.h"
#include "engine/assets/TemplateText.h"
#include "engine/platform/Input.h"
#include "engine/render/Camera.h"
#include "game/core/GameManager.h"
#include "game/editor/EditorPalette.h"
#include "game/editor/Playtest.h"
#include "game/editor/RoadDocument.h"
#include "game/editor/RoadEditor.h"
#include "game/level/RoadNode.h"
#include "game/road/NPCMultipliers.h"

namespace fs = std::filesystem;
using engine::Json;
using engine::Vec2;
using engine::Vec3;

namespace {

std::string ReadAll(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

// A copy of the data folder to save into, removed afterwards.
struct DataCopy {
  fs::path root;
  DataCopy() {
    static std::atomic<int> serial{0};
    root = fs::temp_directory_path() / ("hordeway-editor-" + std::to_string(getpid()) + "-" + std::to_string(serial++));
    fs::remove_all(root);
    fs::copy(engine::AssetStore::DataRoot(), root, fs::copy_options::recursive);
  }
  ~DataCopy() {
    std::error_code ec;
    fs::remove_all(root, ec);
  }
};

// The editor over a headless scene, with the pointer driven as a script would.
struct EditorRig {
  engine::Scene scene;
  RoadDocument doc;
  std::unique_ptr<RoadEditor> editor;

  explicit EditorRig(const std::string& path, std::string dataRoot = {}) : doc(std::move(dataRoot)) {
    std::vector<std::string> errors;
    EXPECT_TRUE(doc.Open(path, errors)) << (errors.empty() ? "" : errors.front());
    editor = std::make_unique<RoadEditor>(scene, doc);
    Frame();
  }
  ~EditorRig() {
    editor.reset();
    scene.Tick(0.02f);
  }
  void Frame() {
    scene.Tick(0.02f);
    editor->Update();
  }
  engine::Input& input() { return engine::Input::Of(scene); }
  Vec2 ScreenOf(Vec3 world) const {
    const Vec3 s = editor->camera()->WorldToScreenPoint(world);
    return {s.x, s.y};
  }
  EntryPath EntryNamed(const std::string& name) const {
    std::vector<const engine::SceneObject*> tree;
    engine::CollectTree(*doc.root(), tree);
    for (const engine::SceneObject* o : tree)
      if (o->name() == name) return *doc.EntryOf(*o);
    ADD_FAILURE() << "no " << name;
    return {};
  }
  Vec3 LocalOf(const std::string& name) const { return doc.ObjectAt(EntryNamed(name))->transform().localPosition(); }
};

void ExpectNear(Vec3 a, Vec3 b, const char* what) {
  EXPECT_NEAR(a.x, b.x, 1e-4f) << what;
  EXPECT_NEAR(a.y, b.y, 1e-4f) << what;
  EXPECT_NEAR(a.z, b.z, 1e-4f) << what;
}

}  // namespace

TEST(RoadEditorSave, EveryRoadTemplateSavesBackToWhatLoadsEqual) {
  const std::string data = engine::AssetStore::DataRoot();
  int files = 0;
  for (const auto& entry : fs::directory_iterator(fs::path(data) / "road")) {
    if (entry.path().extension() != ".json") continue;
    const std::string path = "road/" + entry.path().filename().string();
    SCOPED_TRACE(path);
    ++files;
    engine::TemplateStore store(data);
    engine::TemplateResult r = store.Load(path);
    ASSERT_TRUE(r) << r.ErrorText();
    const Json saved = store.Save(*r.root);
    // The check loads the text it would write in a store of its own and saves it again.
    const engine::TemplateFileSave check = engine::CheckTemplateSave(data, path, saved);
    EXPECT_TRUE(check.ok) << (check.errors.empty() ? "" : check.errors.front());
    // Saved unchanged, a node's file comes back byte for byte: the same keys in the same
    // order (those at their defaults included), numbers spelled the same, the same layout.
    EXPECT_EQ(check.text, ReadAll(entry.path()));
  }
  EXPECT_GE(files, 10);
}

TEST(RoadEditorPointer, AClickSelectsWhatIsUnderItAndADragSnapsToLanesAndRows) {
  EditorRig rig("road/maze_split.json");
  const EntryPath gate = rig.EntryNamed("Gate X2 Left");
  const Vec3 start = rig.LocalOf("Gate X2 Left");  // (-0.95, 0, 5)

  // The gate's frame stands on the road: a click on it picks the gate, not the road below.
  const Vec2 grab = rig.ScreenOf(start + Vec3(0, 0.6f, 0));
  rig.input().MouseDown(grab);
  rig.Frame();
  ASSERT_TRUE(rig.editor->selection());
  EXPECT_EQ(*rig.editor->selection(), gate);

  // Dragged by (0.43, 2.12) on the road: it lands on the nearest lane and row.
  const Vec3 grabbedOnRoad = [&] {
    // Where the ray through the grab point meets the road, as the editor sees it.
    const engine::Camera& cam = *rig.editor->camera();
    const Vec3 o = cam.transform().position();
    const Vec3 d = glm::normalize(cam.ScreenToWorldPoint({grab.x, grab.y, 10.0f}) - o);
    return o + d * (-o.y / d.y);
  }();
  rig.input().MouseMove(rig.ScreenOf(grabbedOnRoad + Vec3(0.2f, 0, 1.0f)));
  rig.Frame();
  EXPECT_TRUE(rig.editor->dragging());
  rig.input().MouseMove(rig.ScreenOf(grabbedOnRoad + Vec3(0.43f, 0, 2.12f)));
  rig.Frame();
  EXPECT_EQ(rig.doc.undoLabel(), "") << "nothing is committed while the pointer is held";
  rig.input().MouseUp(rig.ScreenOf(grabbedOnRoad + Vec3(0.43f, 0, 2.12f)));
  rig.Frame();
  ExpectNear(rig.LocalOf("Gate X2 Left"), {-0.5f, 0, 7.0f}, "snapped to lane -0.5 and row 7");
  EXPECT_EQ(rig.doc.undoLabel(), "Move Gate X2 Left");

  // Without snapping the drag goes where the pointer goes.
  rig.editor->snap.on = false;
  const Vec3 now = rig.LocalOf("Gate X2 Left");
  const Vec2 again = rig.ScreenOf(now + Vec3(0, 0.6f, 0));
  rig.input().MouseDown(again);
  rig.Frame();
  rig.input().MouseMove(again + Vec2(0, 40));
  rig.Frame();
  rig.input().MouseUp(again + Vec2(0, 40));
  rig.Frame();
  const Vec3 free = rig.LocalOf("Gate X2 Left");
  EXPECT_GT(free.z, now.z + 0.05f);
  EXPECT_NE(std::fmod(free.z, 0.5f), 0.0f);

  // A click without a drag changes nothing; a click beside the road selects nothing.
  const std::string before = rig.doc.undoLabel();
  const Vec2 click = rig.ScreenOf(free + Vec3(0, 0.6f, 0));
  rig.input().MouseDown(click);
  rig.Frame();
  rig.input().MouseUp(click);
  rig.Frame();
  EXPECT_EQ(rig.doc.undoLabel(), before);
  rig.input().MouseDown(rig.ScreenOf({-4.4f, 0, 1.0f}));
  rig.Frame();
  rig.input().MouseUp(rig.ScreenOf({-4.4f, 0, 1.0f}));
  rig.Frame();
  EXPECT_FALSE(rig.editor->selection());

  // Things that draw nothing have a marker to click: the far end.
  rig.input().MouseDown(rig.ScreenOf(rig.LocalOf("AttachmentTransform")));
  rig.Frame();
  rig.input().MouseUp(rig.ScreenOf(rig.LocalOf("AttachmentTransform")));
  rig.Frame();
  ASSERT_TRUE(rig.editor->selection());
  EXPECT_EQ(*rig.editor->selection(), rig.EntryNamed("AttachmentTransform"));

  // The play camera sees the same road: the gate is picked from there too.
  rig.editor->SetView(EditorView::Play);
  rig.Frame();
  const Vec2 fromBehind = rig.ScreenOf(rig.LocalOf("Gate X3 Right") + Vec3(0, 0.6f, 0));
  rig.input().MouseDown(fromBehind);
  rig.Frame();
  rig.input().MouseUp(fromBehind);
  rig.Frame();
  ASSERT_TRUE(rig.editor->selection());
  EXPECT_EQ(*rig.editor->selection(), rig.EntryNamed("Gate X3 Right"));
}

TEST(RoadEditorHistory, EveryActionUndoesAndRedoesInOrder) {
  EditorRig rig("road/maze_split.json");
  RoadDocument& doc = rig.doc;
  const Json original = doc.json();
  std::vector<Json> states{original};
  std::vector<std::string> labels;
  std::string error;
  auto step = [&](bool ok, const char* what) {
    ASSERT_TRUE(ok) << what << ": " << rig.editor->message() << " / " << error;
    states.push_back(doc.json());
    labels.push_back(doc.undoLabel());
  };
  rig.editor->Select(rig.EntryNamed("Gate X3 Right"));
  step(rig.editor->AddFromPalette("gates/gate_x5.json", false), "add");
  const EntryPath added = *rig.editor->selection();
  EXPECT_EQ(doc.ObjectAt(added)->transform().parent(), &doc.ObjectAt(doc.MazeEntry())->transform()) << "into the maze";
  step(doc.Move(added, {1.25f, 0, 11.5f}, error), "move");
  step(rig.editor->RotateSelected(15), "turn");
  EXPECT_NEAR(doc.ObjectAt(added)->transform().localEulerAngles().y, 15.0f, 1e-3f);
  step(rig.editor->DuplicateSelected(), "duplicate");
  EntryPath twin = *rig.editor->selection();
  EXPECT_EQ(doc.ObjectAt(twin)->name(), "Gate X5 2");
  ExpectNear(doc.ObjectAt(twin)->transform().localPosition(), {1.25f, 0, 12.0f}, "a row further on");
  // A field of the copied gate: its factor.
  const size_t gateComponent = [&] {
    const auto& cs = doc.ObjectAt(twin)->components();
    for (size_t i = 1; i < cs.size(); ++i)
      if (dynamic_cast<NPCMultipliers*>(cs[i].get())) return i - 1;
    return size_t{0};
  }();
  step(doc.SetField(twin, gateComponent, "multiplyValue", 4, error), "field");
  EXPECT_EQ(doc.ObjectAt(twin)->GetComponent<NPCMultipliers>()->multiplyValue, 4);
  rig.editor->Select(rig.EntryNamed("Land Mine"));
  step(rig.editor->DeleteSelected(), "delete");

  // A refused change is no step and leaves the node as it was.
  twin = rig.EntryNamed("Gate X5 2");  // one place up, now that the mine before it is gone
  const Json before = doc.json();
  EXPECT_FALSE(doc.SetField(twin, gateComponent, "multiplyValue", "many", error));
  EXPECT_NE(error.find("multiplyValue"), std::string::npos) << error;
  EXPECT_EQ(doc.json(), before);
  EXPECT_EQ(doc.ObjectAt(twin)->GetComponent<NPCMultipliers>()->multiplyValue, 4);
  rig.editor->Select(rig.EntryNamed("Maze"));
  EXPECT_FALSE(rig.editor->DeleteSelected()) << "the node's maze field names it";
  EXPECT_NE(rig.editor->message().find("field maze"), std::string::npos) << rig.editor->message();
  EXPECT_EQ(doc.json(), before);

  for (size_t i = states.size() - 1; i > 0; --i) {
    EXPECT_EQ(doc.undoLabel(), labels[i - 1]);
    ASSERT_TRUE(rig.editor->Undo());
    EXPECT_EQ(doc.json(), states[i - 1]) << "after undoing " << labels[i - 1];
  }
  EXPECT_FALSE(doc.canUndo());
  EXPECT_FALSE(doc.dirty());
  for (size_t i = 1; i < states.size(); ++i) {
    ASSERT_TRUE(rig.editor->Redo());
    EXPECT_EQ(doc.json(), states[i]) << "after redoing " << labels[i - 1];
  }
  // The view follows every change: the deleted mine is not drawn, the duplicated gate is.
  rig.Frame();
  rig.Frame();
  const std::string maze = "Editor View/" + doc.root()->name() + "/Maze/";
  EXPECT_EQ(rig.scene.Find(maze + "Land Mine"), nullptr);
  EXPECT_NE(rig.scene.Find(maze + "Gate X5 2"), nullptr);
  // A new change after an undo drops what could have been redone.
  rig.editor->Undo();
  ASSERT_TRUE(doc.Move(rig.EntryNamed("Gate X2 Left"), {0, 0, 4}, error));
  EXPECT_FALSE(doc.canRedo());
  rig.Frame();
  rig.Frame();
  EXPECT_NE(rig.scene.Find(maze + "Land Mine"), nullptr);
}

TEST(RoadEditorSave, ANewNodeIsSavedUnderItsNameAndJoinsTheMazes) {
  DataCopy data;
  {
    EditorRig rig("road/maze_test_new.json", data.root.string());
    RoadDocument& doc = rig.doc;
    EXPECT_TRUE(doc.isNew());
    EXPECT_EQ(doc.root()->name(), "Maze - Test New");
    ASSERT_NE(doc.root()->GetComponent<RoadNode>(), nullptr);
    EXPECT_FALSE(doc.InMazes());
    ASSERT_TRUE(rig.editor->AddFromPalette("gates/gate_x3.json", false)) << rig.editor->message();
    std::string error;
    ASSERT_TRUE(doc.AddToMazes(error)) << error;  // saves the node first
    EXPECT_FALSE(doc.dirty());
    EXPECT_TRUE(doc.InMazes());
    ASSERT_TRUE(doc.AddToMazes(error)) << "already there: nothing to do";

    // Changed on disk behind the editor's back: the first save says so, a second overwrites.
    std::ofstream(data.root / "road/maze_test_new.json", std::ios::app) << "// a note made by hand\n";
    ASSERT_TRUE(doc.Move(rig.EntryNamed("Gate X3"), {0.5f, 0, 9}, error)) << error;
    const engine::TemplateFileSave refused = doc.Save();
    EXPECT_FALSE(refused.ok);
    ASSERT_FALSE(refused.errors.empty());
    EXPECT_NE(refused.errors.front().find("changed on disk"), std::string::npos) << refused.errors.front();
    EXPECT_NE(ReadAll(data.root / "road/maze_test_new.json").find("a note made by hand"), std::string::npos);
    EXPECT_TRUE(doc.Save().ok);
    EXPECT_FALSE(doc.dirty());

    // Saved under a second name too; the first file stays.
    ASSERT_TRUE(doc.SaveAs("road/maze_test_copy.json").ok);
    EXPECT_EQ(doc.path(), "road/maze_test_copy.json");
    EXPECT_FALSE(doc.SaveAs("road/maze_split.json").ok) << "an existing node is not overwritten";
  }
  engine::TemplateStore check(data.root.string());
  for (const char* path : {"road/maze_test_new.json", "road/maze_test_copy.json", "core/game_manager.json"}) {
    engine::TemplateResult r = check.Load(path);
    EXPECT_TRUE(r) << path << ": " << r.ErrorText();
  }
  const GameManager* gm = check.Find("core/game_manager.json")->GetComponent<GameManager>();
  const size_t shipped = engine::Templates::Load("core/game_manager.json").root->GetComponent<GameManager>()->mazes.size();
  ASSERT_EQ(gm->mazes.size(), shipped + 1) << "the shipped mazes and the new one";
  EXPECT_EQ(gm->mazes.back().get(), check.Find("road/maze_test_new.json")->GetComponent<RoadNode>());
  // The game manager's file kept its layout: the new entry's three lines are all that is new.
  const std::string before = ReadAll(fs::path(engine::AssetStore::DataRoot()) / "core/game_manager.json");
  const std::string after = ReadAll(data.root / "core/game_manager.json");
  const std::string entry = "        },\n        {\n          \"template\": \"road/maze_test_new.json\"\n";
  const size_t at = after.find(entry);
  ASSERT_NE(at, std::string::npos) << after;
  EXPECT_EQ(after.substr(0, at) + "        }" + after.substr(at + entry.size() + std::string("        }").size()), before);
}

TEST(RoadEditorPalette, OffersEveryKindOfRoadPieceAndNothingElse) {
  RoadDocument doc;
  const std::vector<PaletteEntry> palette = ScanPalette(doc.store());
  auto kindOf = [&](const std::string& path) -> std::optional<PaletteKind> {
    for (const PaletteEntry& e : palette)
      if (e.path == path) return e.kind;
    return std::nullopt;
  };
  EXPECT_EQ(kindOf("gates/gate_x2.json"), PaletteKind::Gate);
  EXPECT_EQ(kindOf("gates/gate_killer.json"), PaletteKind::Gate);
  EXPECT_EQ(kindOf("obstacles/spinner.json"), PaletteKind::Obstacle);
  EXPECT_EQ(kindOf("turrets/flame_tower.json"), PaletteKind::Turret);
  EXPECT_EQ(kindOf("gates/giant_pickup.json"), PaletteKind::PickUp);
  EXPECT_EQ(kindOf("gates/belt_reverse.json"), PaletteKind::PickUp);
  EXPECT_EQ(kindOf("fortress/castle.json"), PaletteKind::Fortress);
  for (const char* not_a_piece : {"turrets/tower_shot.json", "road/maze_split.json", "units/npc_blue.json", "player/cannon.json"})
    EXPECT_FALSE(kindOf(not_a_piece)) << not_a_piece;
}

TEST(RoadEditorPlaytest, TheBotPlaysTheNodeAsEditedAndTheGameGetsItsListsBack) {
  RoadDocument doc;
  std::vector<std::string> errors;
  ASSERT_TRUE(doc.Open("road/maze_split.json", errors));
  std::string error;
  // Unsaved: the play-test must see it all the same.
  ASSERT_TRUE(doc.SetEntryValue({}, "name", "", "Maze - Being Edited", error)) << error;
  const GameManager* gmTemplate = engine::Templates::Load("core/game_manager.json").root->GetComponent<GameManager>();
  const size_t mazes = gmTemplate->mazes.size();
  {
    PlaytestOptions options;
    options.levelsCompleted = 1;
    options.seed = 3;
    Playtest playtest(doc, nullptr, options);
    ASSERT_TRUE(playtest.Start(error)) << error;
    bool sawNode = false;
    for (int frame = 0; frame < 30000 && playtest.runs().empty(); ++frame) {
      playtest.Frame(0.02f);
      if (!sawNode && playtest.runSeconds() > 0)
        for (RoadNode* node : playtest.scene()->FindObjectsOfType<RoadNode>()) sawNode |= node->gameObject().name() == "Maze - Being Edited";
    }
    EXPECT_TRUE(sawNode) << "the stage is the edited node";
    ASSERT_EQ(playtest.runs().size(), 1u);
    const PlaytestRun& run = playtest.runs().front();
    EXPECT_NE(run.outcome, PlaytestRun::Outcome::TimedOut);
    EXPECT_GT(run.seconds, 3.0f);
    EXPECT_NE(playtest.scene(), nullptr) << "the next run is under way";
  }
  EXPECT_EQ(gmTemplate->mazes.size(), mazes);
  EXPECT_EQ(engine::Templates::Load("road/maze_split.json").root->name(), "Maze - Split Choice") << "the file's node is back";
}
