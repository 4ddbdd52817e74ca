/*
 * Draws the road editor's side panel and the play-test window with ImGui, rebuilding both from the
 * current state on every call. Build runs the file, selection and palette sections in turn; they
 * change the document through RoadEditor and RoadDocument, while play-test choices go back to the
 * caller in EditorRequests. Values in the selection section pass through FieldRow, which keeps an
 * unfinished edit in editing_ and texts_ between frames and hands it to a commit function when it
 * ends. Failed edits are reported through the editor's message line.
 */
#include "game/editor/EditorPanel.h"

#include <algorithm>
#include <cstdio>

#include <imgui.h>
#include <imgui_stdlib.h>

#include "engine/core/Component.h"
#include "engine/core/Enum.h"
#include "engine/core/Transform.h"
#include "game/editor/Playtest.h"
#include "game/editor/RoadEditor.h"
#include "game/level/RoadNode.h"

namespace {

// Gives each entry a text prefix for its field ids: the path {2, 0} becomes "/2/0". Edits in
// progress are looked up by these ids, so two objects must not share one.
std::string PathText(const EntryPath& p) {
  std::string s;
  for (size_t i : p) s += "/" + std::to_string(i);
  return s;
}

void Help(const char* text) {
  ImGui::SameLine();
  ImGui::TextDisabled("(?)");
  if (ImGui::IsItemHovered()) ImGui::SetTooltip("%s", text);
}

}  // namespace

// A third of the window within limits: 800 wide gives 272, raised to 300; 1000 gives 340; 1920
// gives about 653, cut to 440.
float EditorPanel::Width(float displayWidth) { return std::clamp(displayWidth * 0.34f, 300.0f, 440.0f); }

void EditorPanel::Build(RoadEditor& editor, const std::vector<PaletteEntry>& palette, EditorRequests& requests) {
  const ImGuiIO& io = ImGui::GetIO();
  const float width = Width(io.DisplaySize.x);
  ImGui::SetNextWindowPos({io.DisplaySize.x - width, 0}, ImGuiCond_Always);
  ImGui::SetNextWindowSize({width, io.DisplaySize.y}, ImGuiCond_Always);
  ImGui::Begin("Road editor", nullptr, ImGuiWindowFlags_NoMove | ImGuiWindowFlags_NoResize | ImGuiWindowFlags_NoCollapse);
  FileSection(editor, requests);
  ImGui::Separator();
  SelectionSection(editor);
  ImGui::Separator();
  PaletteSection(editor, palette);
  ImGui::End();

  // The selection, outlined in the view.
  engine::Vec2 lo, hi;
  // Asked after the sections have run, so the outline follows an edit or a new selection made in
  // this same frame.
  if (editor.SelectionRect(lo, hi)) {
    const float h = io.DisplaySize.y;
    // Screen pixels grow upward; ImGui's grow downward. The drawable may be larger than the
    // window (high-density displays): scale by the framebuffer ratio.
    const float sx = io.DisplayFramebufferScale.x > 0 ? io.DisplayFramebufferScale.x : 1.0f;
    const float sy = io.DisplayFramebufferScale.y > 0 ? io.DisplayFramebufferScale.y : 1.0f;
    // The division by the scale comes before the flip because h is in window units. With h = 720,
    // a scale of 2 and y from 200 to 400, the box runs from 720 - 200 - 3 = 517 down to 720 - 100
    // + 3 = 623; the 3 is a margin around the object.
    ImGui::GetForegroundDrawList()->AddRect({lo.x / sx - 3, h - hi.y / sy - 3}, {hi.x / sx + 3, h - lo.y / sy + 3},
                                             IM_COL32(255, 220, 60, 255), 3.0f, 0, 2.5f);
  }
}

void EditorPanel::FileSection(RoadEditor& editor, EditorRequests& requests) {
  RoadDocument& doc = editor.document();
  ImGui::TextUnformatted(doc.path().c_str());
  ImGui::SameLine();
  ImGui::TextColored(doc.dirty() ? ImVec4(1, 0.75f, 0.3f, 1) : ImVec4(0.5f, 0.9f, 0.5f, 1),
                     doc.isNew() ? "new" : (doc.dirty() ? "changed" : "saved"));
  if (ImGui::Button("Save (Ctrl+S)")) {
    const engine::TemplateFileSave s = doc.Save();
    // errors.front() is read only on failure, and needs a failed save to carry at least one error.
    editor.SetMessage(s.ok ? "saved " + doc.path() : "not saved: " + s.errors.front());
  }
  ImGui::SameLine();
  ImGui::BeginDisabled(!doc.canUndo());
  if (ImGui::Button("Undo")) editor.Undo();
  ImGui::EndDisabled();
  ImGui::SameLine();
  ImGui::BeginDisabled(!doc.canRedo());
  if (ImGui::Button("Redo")) editor.Redo();
  ImGui::EndDisabled();
  // Asked again rather than remembered, since the Undo button above may just have taken back the
  // last change.
  if (doc.canUndo()) {
    ImGui::SameLine();
    ImGui::TextDisabled("%s", doc.undoLabel().c_str());
  }

  // A negative width leaves that many pixels free at the right edge, here for the "Save as"
  // button.
  ImGui::SetNextItemWidth(-90);
  ImGui::InputTextWithHint("##saveas", "road/new_node.json", &requests.saveAsPath);
  ImGui::SameLine();
  if (ImGui::Button("Save as") && !requests.saveAsPath.empty()) {
    const engine::TemplateFileSave s = doc.SaveAs(requests.saveAsPath);
    editor.SetMessage(s.ok ? "saved as " + doc.path() : "not saved: " + s.errors.front());
    // Drops the cached answer even if the path stays the same, because saving may have turned a
    // new document into one that can be looked up.
    inMazesKnown_ = false;
  }
  // InMazes is asked once per path and kept, rather than on every frame. A new document counts as
  // not listed without asking.
  if (!inMazesKnown_ || inMazesPath_ != doc.path()) {
    inMazes_ = !doc.isNew() && doc.InMazes();
    inMazesKnown_ = true;
    inMazesPath_ = doc.path();
  }
  const RoadNode* node = doc.root() ? doc.root()->GetComponent<RoadNode>() : nullptr;
  if (inMazes_) {
    ImGui::TextDisabled("in the level builder's list of mazes");
  } else if (!node || node->levelType != LevelType::Level) {
    ImGui::TextDisabled("not an ordinary node: the game manager lists it by hand");
  } else if (ImGui::Button("Add to the level builder's mazes")) {
    std::string error;
    if (doc.AddToMazes(error)) {
      editor.SetMessage(doc.path() + " added to core/game_manager.json");
      // Updates the cached answer directly, so the next frame shows the "in the list" text instead
      // of the button.
      inMazes_ = true;
    } else {
      editor.SetMessage(error);
    }
  }

  ImGui::Separator();
  int view = editor.view() == EditorView::TopDown ? 0 : 1;
  ImGui::TextUnformatted("View (Tab)");
  ImGui::SameLine();
  if (ImGui::RadioButton("top-down", &view, 0)) editor.SetView(EditorView::TopDown);
  ImGui::SameLine();
  if (ImGui::RadioButton("play camera", &view, 1)) editor.SetView(EditorView::Play);
  ImGui::Checkbox("snap", &editor.snap.on);
  ImGui::SameLine();
  ImGui::SetNextItemWidth(70);
  ImGui::InputFloat("lane", &editor.snap.lane, 0, 0, "%.2f");
  ImGui::SameLine();
  ImGui::SetNextItemWidth(70);
  ImGui::InputFloat("row", &editor.snap.row, 0, 0, "%.2f");
  // Applied on every frame, so a lane or row step typed as 0 or less is back at 0.01 before Build
  // returns.
  editor.snap.lane = std::max(0.01f, editor.snap.lane);
  editor.snap.row = std::max(0.01f, editor.snap.row);

  ImGui::Separator();
  ImGui::SetNextItemWidth(120);
  ImGui::SliderInt("levels completed", &requests.levelsCompleted, 1, 30);
  Help("The play-test's difficulty: the levels the player has completed. Every third level is a boss level.");
  int bot = requests.bot ? 1 : 0;
  if (ImGui::RadioButton("bot plays", &bot, 1)) requests.bot = true;
  ImGui::SameLine();
  if (ImGui::RadioButton("I play", &bot, 0)) requests.bot = false;
  ImGui::SameLine();
  if (ImGui::Button("Play-test (P)")) requests.startPlaytest = true;

  if (!editor.message().empty()) ImGui::TextWrapped("%s", editor.message().c_str());
}

// Shows one value with the widget that fits its JSON type and calls `commit` when an edit is
// finished. `id` must be unique and stay the same between frames, since it finds the edit in
// progress. `field` may be null, as it is for the transform rows; the label is then the part of
// the id after the last dot, so "/2.transform.position" shows "position".
void EditorPanel::FieldRow(RoadEditor&, const std::string& id, const engine::Json& current, const engine::FieldInfo* field,
                           const std::function<void(const engine::Json&)>& commit) {
  ImGui::PushID(id.c_str());
  auto it = editing_.find(id);
  // While a drag or typing goes on, the kept value wins over the document's; otherwise each frame
  // would put the old value back under the user's hand.
  engine::Json value = it != editing_.end() ? it->second : current;
  const std::string labelText = field ? field->name : id.substr(id.rfind('.') + 1);
  const char* label = labelText.c_str();
  bool active = false, done = false;
  // The order of the tests matters: an integer also passes is_number, so it must be caught before
  // the float branch. Checkboxes and enum choices commit at once, as they have no half-finished
  // state.
  if (value.is_boolean()) {
    bool b = value.get<bool>();
    if (ImGui::Checkbox(label, &b)) commit(b);
  } else if (field && field->kind == engine::FieldKind::Enum && field->enumInfo && value.is_string()) {
    const std::string now = value.get<std::string>();
    if (ImGui::BeginCombo(label, now.c_str())) {
      for (const auto& e : field->enumInfo->entries)
        if (ImGui::Selectable(e.name.c_str(), e.name == now)) commit(e.name);
      ImGui::EndCombo();
    }
  } else if (value.is_number_integer()) {
    // Enter or a step button commits; typing alone does not.
    int i = value.get<int>();
    if (ImGui::InputInt(label, &i, 1, 10, ImGuiInputTextFlags_EnterReturnsTrue)) commit(i);
  } else if (value.is_number()) {
    float f = value.get<float>();
    // The drag speed follows the size of the value, 1 percent of it per pixel with a floor of
    // 0.005: a value of 20 moves by 0.2, and a value of 0.1 by 0.005.
    ImGui::DragFloat(label, &f, std::max(0.005f, std::fabs(f) * 0.01f));
    value = f;
    active = ImGui::IsItemActive();
    done = ImGui::IsItemDeactivatedAfterEdit();
  } else if (value.is_array() && value.size() >= 2 && value.size() <= 4 &&
             std::all_of(value.begin(), value.end(), [](const engine::Json& v) { return v.is_number(); })) {
    float f[4] = {};
    for (size_t i = 0; i < value.size(); ++i) f[i] = value[i].get<float>();
    const int n = static_cast<int>(value.size());
    if (n == 2) ImGui::DragFloat2(label, f, 0.01f);
    else if (n == 3) ImGui::DragFloat3(label, f, 0.01f);
    else ImGui::DragFloat4(label, f, 0.01f);
    // Writes the numbers back into the array so that editing_ and commit receive the whole vector,
    // not just the part that was dragged.
    for (int i = 0; i < n; ++i) value[i] = f[i];
    active = ImGui::IsItemActive();
    done = ImGui::IsItemDeactivatedAfterEdit();
  } else {
    // Anything else (references, assets, lists, records) is typed as its template JSON.
    std::string& text = texts_[id];
    if (editing_.find(id) == editing_.end()) text = value.dump();  // not being typed: show what is
    const bool entered = ImGui::InputText(label, &text, ImGuiInputTextFlags_EnterReturnsTrue);
    if (entered || ImGui::IsItemDeactivatedAfterEdit()) {
      // Parsing without exceptions marks bad text as discarded. Typing 12 commits a number and
      // null commits a null, while gate is not JSON and commits the string "gate".
      engine::Json parsed = engine::Json::parse(text, nullptr, false);
      if (parsed.is_discarded()) parsed = engine::Json(text);  // a bare word is a string
      commit(parsed);
    }
    // Here the entry in editing_ mainly marks that typing is under way, which stops the refresh of
    // `text` above; the typed characters themselves live in texts_.
    if (ImGui::IsItemActive()) editing_[id] = value;
    else editing_.erase(id);
    // This branch has already committed, so it returns before the shared ending and must pop the
    // id itself.
    ImGui::PopID();
    return;
  }
  if (active) editing_[id] = value;
  else editing_.erase(id);
  // A drag commits once, when the widget is released after a change, rather than on each frame it
  // moves.
  if (done) commit(value);
  ImGui::PopID();
}

void EditorPanel::SelectionSection(RoadEditor& editor) {
  RoadDocument& doc = editor.document();
  const std::optional<EntryPath>& sel = editor.selection();
  engine::SceneObject* o = sel ? doc.ObjectAt(*sel) : nullptr;
  if (!o) {
    ImGui::TextDisabled("click an object in the view, or add one from the palette");
    return;
  }
  // A copy, because `sel` refers to the editor's own selection, which the buttons below can change
  // while the path is still in use.
  const EntryPath entry = *sel;
  const std::string base = PathText(entry);
  std::string error;
  auto report = [&](bool ok) {
    if (!ok) editor.SetMessage(error);
  };
  std::string name = o->name();
  if (ImGui::InputText("name", &name, ImGuiInputTextFlags_EnterReturnsTrue) && !name.empty())
    report(doc.SetEntryValue(entry, "name", "", name, error));
  if (ImGui::Button("Turn -15 (Q)")) editor.RotateSelected(-15);
  ImGui::SameLine();
  if (ImGui::Button("Turn +15 (E)")) editor.RotateSelected(15);
  ImGui::SameLine();
  if (ImGui::Button("Duplicate (D)")) editor.DuplicateSelected();
  ImGui::SameLine();
  if (ImGui::Button("Delete (Del)")) editor.DeleteSelected();

  ImGui::BeginChild("fields", {0, ImGui::GetContentRegionAvail().y * 0.55f}, true);
  const engine::Transform& t = o->transform();
  struct Row {
    const char* key;
    engine::Vec3 v;
  };
  const engine::Vec3 euler = t.localEulerAngles();
  // Angles above 180 are shown as negative: 350 becomes -10, while 180 stays 180.
  auto signedAngle = [](float a) { return (a > 180.0f ? a - 360.0f : a) + 0.0f; };  // + 0: no "-0.000"
  const Row rows[] = {{"position", t.localPosition()},
                      {"rotation", {signedAngle(euler.x), signedAngle(euler.y), signedAngle(euler.z)}},
                      {"scale", t.localScale()}};
  if (ImGui::CollapsingHeader("Transform", ImGuiTreeNodeFlags_DefaultOpen))
    for (const Row& r : rows)
      FieldRow(editor, base + ".transform." + r.key, engine::Json::array({r.v.x, r.v.y, r.v.z}), nullptr,
               [&, key = std::string(r.key)](const engine::Json& v) { report(doc.SetEntryValue(entry, "transform", key, v, error)); });
  // Index 0 is passed over, and SetField counts from the component after it, so component 1 is
  // passed as index 0.
  for (size_t i = 1; i < o->components().size(); ++i) {
    const engine::Component& c = *o->components()[i];
    // Two components of the same type have the same header text; the pushed index keeps their
    // ImGui ids apart.
    ImGui::PushID(static_cast<int>(i));
    if (ImGui::CollapsingHeader(c.Type().name, ImGuiTreeNodeFlags_DefaultOpen)) {
      // The commit lambda borrows doc, entry and error by reference, which works because FieldRow
      // calls it before returning and does not store it.
      for (const engine::FieldInfo& f : c.Type().Fields())
        FieldRow(editor, base + "." + std::to_string(i) + "." + f.name, doc.FieldValue(c, f), &f,
                 [&, index = i - 1, fieldName = f.name](const engine::Json& v) {
                   report(doc.SetField(entry, index, fieldName, v, error));
                 });
    }
    ImGui::PopID();
  }
  if (o->components().size() <= 1) ImGui::TextDisabled("no components of its own (a copied template's are in its file)");
  ImGui::EndChild();
}

void EditorPanel::PaletteSection(RoadEditor& editor, const std::vector<PaletteEntry>& palette) {
  ImGui::TextUnformatted("Palette: click to put one on the road");
  ImGui::BeginChild("palette", {0, 0}, true);
  for (PaletteKind kind : {PaletteKind::Gate, PaletteKind::Obstacle, PaletteKind::Turret, PaletteKind::PickUp, PaletteKind::Fortress}) {
    if (!ImGui::CollapsingHeader(PaletteKindName(kind), ImGuiTreeNodeFlags_DefaultOpen)) continue;
    for (const PaletteEntry& e : palette) {
      if (e.kind != kind) continue;
      // ImGui hides what follows "##" but uses it for the id, so templates with equal names stay
      // separate entries. The second argument marks fortresses for the editor.
      if (ImGui::Selectable((e.name + "##" + e.path).c_str())) editor.AddFromPalette(e.path, kind == PaletteKind::Fortress);
      if (ImGui::IsItemHovered()) ImGui::SetTooltip("%s", e.path.c_str());
    }
  }
  ImGui::EndChild();
}

void EditorPanel::BuildPlaytest(const Playtest& playtest, const std::string& nodePath, EditorRequests& requests) {
  // Bottom left, clear of the game's coin counter and stage dots at the top.
  ImGui::SetNextWindowPos({10, ImGui::GetIO().DisplaySize.y - 10}, ImGuiCond_Always, {0, 1});
  ImGui::SetNextWindowBgAlpha(0.8f);
  ImGui::Begin("Play-test", nullptr, ImGuiWindowFlags_AlwaysAutoResize | ImGuiWindowFlags_NoMove);
  ImGui::Text("%s, levels completed: %d, %s", nodePath.c_str(), playtest.options().levelsCompleted,
              playtest.options().bot ? "the bot plays" : "you play");
  // The run in progress is numbered after the finished ones: with two finished it is run 3.
  ImGui::Text("run %zu: %.1f s", playtest.runs().size() + 1, playtest.runSeconds());
  const auto& runs = playtest.runs();
  if (!runs.empty() && ImGui::BeginTable("runs", 3, ImGuiTableFlags_Borders | ImGuiTableFlags_SizingFixedFit)) {
    ImGui::TableSetupColumn("run");
    ImGui::TableSetupColumn("outcome");
    ImGui::TableSetupColumn("length");
    ImGui::TableHeadersRow();
    // The last eight, newest first.
    for (size_t k = 0; k < std::min<size_t>(runs.size(), 8); ++k) {
      // With 10 finished runs, k = 0 gives index 9, shown as run 10, and k = 7 gives index 2,
      // shown as run 3.
      const size_t i = runs.size() - 1 - k;
      ImGui::TableNextRow();
      ImGui::TableNextColumn();
      ImGui::Text("%zu", i + 1);
      ImGui::TableNextColumn();
      ImGui::TextUnformatted(OutcomeName(runs[i].outcome));
      ImGui::TableNextColumn();
      ImGui::Text("%.1f s", runs[i].seconds);
    }
    ImGui::EndTable();
    // Counts wins over all finished runs, not just the eight listed.
    int won = 0;
    for (const PlaytestRun& r : runs) won += r.outcome == PlaytestRun::Outcome::Won;
    ImGui::Text("won %d of %zu", won, runs.size());
  }
  if (ImGui::Button("Back to editing (Esc)")) requests.stopPlaytest = true;
  ImGui::End();
}
