/*
 * Draws the inspector window with Dear ImGui, which keeps no widgets between frames, so each Build
 * call reads the scene afresh. The upper half picks an object, from a tree or from a flat list of
 * name matches, and the selection it leaves behind decides whose components the lower half shows.
 * A field travels as JSON: it is read into a copy, handed to the edit helper for its kind, and
 * written back only when that helper reports a change. A refused write leaves its reason under the
 * fields.
 */
#include "engine/devtools/InspectorPanel.h"

#include <algorithm>
#include <cstdio>

#include <imgui.h>
#include <imgui_stdlib.h>

#include "engine/devtools/FieldEdit.h"

namespace engine {
namespace {

constexpr int kMaxChildrenShown = 200;  ///< a crowd of thousands stays usable; the filter finds the rest
constexpr int kMaxMatchesShown = 500;

// One hundredth of the value per pixel dragged, so 250 moves by 2.5; the floor of 0.001 lets a
// value of zero be dragged at all.
float DragSpeed(float v) { return std::max(0.001f, std::fabs(v) * 0.01f); }

bool EditFloats(const char* label, Json& v, int n) {
  if (!v.is_array() || static_cast<int>(v.size()) != n) return false;
  // Entries beyond n stay zero, so the largest magnitude below can be taken over all four whatever
  // n is.
  float f[4] = {};
  for (int i = 0; i < n; ++i) f[i] = v[i].is_number() ? v[i].get<float>() : 0.0f;
  const float speed = DragSpeed(std::max({std::fabs(f[0]), std::fabs(f[1]), std::fabs(f[2]), std::fabs(f[3])}));
  bool changed = false;
  switch (n) {
    case 2: changed = ImGui::DragFloat2(label, f, speed); break;
    case 3: changed = ImGui::DragFloat3(label, f, speed); break;
    default: changed = ImGui::DragFloat4(label, f, speed); break;
  }
  // The array is written only on an edit, so an entry that isn't a number shows as 0 but keeps its
  // value until then.
  if (changed)
    for (int i = 0; i < n; ++i) v[i] = f[i];
  return changed;
}

/// Any JSON value, by what it holds: the fallback for lists and records.
bool EditGeneric(const char* label, Json& v) {
  if (v.is_boolean()) {
    bool b = v.get<bool>();
    if (!ImGui::Checkbox(label, &b)) return false;
    v = b;
    return true;
  }
  // Must come before the is_number test, which integers pass too: they would turn into floats
  // there and lose digits above 2^24.
  if (v.is_number_integer()) {
    int64_t i = v.get<int64_t>();
    if (!ImGui::InputScalar(label, ImGuiDataType_S64, &i)) return false;
    v = i;
    return true;
  }
  if (v.is_number()) {
    float f = v.get<float>();
    if (!ImGui::DragFloat(label, &f, DragSpeed(f))) return false;
    v = f;
    return true;
  }
  if (v.is_string()) {
    std::string s = v.get<std::string>();
    if (!ImGui::InputText(label, &s)) return false;
    v = s;
    return true;
  }
  if (v.is_null()) {
    ImGui::TextDisabled("%s: none", label);
    return false;
  }
  bool changed = false;
  // The label alone is the node's ID and the count is just displayed text, so a list stays open
  // when its length changes.
  if (!ImGui::TreeNode(label, "%s (%zu)", label, v.size())) return false;
  if (v.is_object()) {
    for (auto it = v.begin(); it != v.end(); ++it) changed |= EditGeneric(it.key().c_str(), it.value());
  } else {
    for (size_t i = 0; i < v.size(); ++i) {
      char name[24];
      std::snprintf(name, sizeof name, "[%zu]", i);
      changed |= EditGeneric(name, v[i]);
    }
    // A list grows by a copy of its last entry and shrinks from the end.
    if (ImGui::SmallButton("+")) {
      // [3, 7] grows to [3, 7, 7], and an empty list gets a null. The conditional yields a
      // separate copy, so push_back never reads from storage it is reallocating.
      v.push_back(v.empty() ? Json(nullptr) : v.back());
      changed = true;
    }
    ImGui::SameLine();
    if (!v.empty() && ImGui::SmallButton("-")) {
      v.erase(v.size() - 1);
      changed = true;
    }
  }
  ImGui::TreePop();
  return changed;
}

/// A reference or an asset as a path, applied on Enter.
bool EditPath(const char* label, Json& v, bool reference) {
  std::string text;
  if (v.is_string()) text = v.get<std::string>();
  else if (v.is_object() && v.contains("template") && v["template"].is_string()) text = v["template"].get<std::string>();
  // Until Enter is pressed this returns false and the typed text stays in ImGui's own buffer, so
  // half a path never reaches the component.
  if (!ImGui::InputText(label, &text, ImGuiInputTextFlags_EnterReturnsTrue)) return false;
  // Clearing the text stores null. For a reference, "a.json" becomes {"template": "a.json"}, while
  // text without that ending stays a plain string; an asset path is always a string.
  if (text.empty()) v = nullptr;
  else if (reference && text.size() > 5 && text.compare(text.size() - 5, 5, ".json") == 0) v = Json{{"template", text}};
  else v = text;
  return true;
}

// Picks the widget by the field's declared kind and returns true only when v was changed. Kinds
// without a widget of their own go by the JSON they hold.
bool EditField(const FieldInfo& field, Json& v) {
  const char* label = field.name.c_str();
  switch (field.kind) {
    case FieldKind::Bool:
    case FieldKind::Int:
    case FieldKind::Float:
    case FieldKind::String: return EditGeneric(label, v);
    case FieldKind::Enum: {
      if (!field.enumInfo) return EditGeneric(label, v);
      const std::string current = v.is_string() ? v.get<std::string>() : v.dump();
      bool changed = false;
      if (ImGui::BeginCombo(label, current.c_str())) {
        for (const EnumInfo::Entry& e : field.enumInfo->entries) {
          if (ImGui::Selectable(e.name.c_str(), e.name == current)) {
            // The entry's name is stored, not a number, matching the text that `current` is
            // compared with.
            v = e.name;
            changed = true;
          }
        }
        ImGui::EndCombo();
      }
      return changed;
    }
    case FieldKind::Vec2: return EditFloats(label, v, 2);
    case FieldKind::Vec3:
    case FieldKind::Quat: return EditFloats(label, v, 3);
    case FieldKind::Vec4: return EditFloats(label, v, 4);
    case FieldKind::Color: {
      if (!v.is_array() || v.size() != 4) return EditGeneric(label, v);
      float c[4] = {v[0].get<float>(), v[1].get<float>(), v[2].get<float>(), v[3].get<float>()};
      if (!ImGui::ColorEdit4(label, c, ImGuiColorEditFlags_Float)) return false;
      v = Json::array({c[0], c[1], c[2], c[3]});
      return true;
    }
    case FieldKind::Reference: return EditPath(label, v, true);
    case FieldKind::Asset: return EditPath(label, v, false);
    default: return EditGeneric(label, v);
  }
}

}  // namespace

void InspectorPanel::Build(Scene& scene, const InspectorStats& stats) {
  const ImGuiIO& io = ImGui::GetIO();
  ImGui::SetNextWindowPos({10, 10}, ImGuiCond_FirstUseEver);
  ImGui::SetNextWindowSize({std::min(460.0f, io.DisplaySize.x - 20), io.DisplaySize.y * 0.9f}, ImGuiCond_FirstUseEver);
  if (!ImGui::Begin("Inspector (F1)")) {
    // ImGui wants End after every Begin, even one that returns false because the window is
    // collapsed.
    ImGui::End();
    return;
  }
  ImGui::Text("%.2f ms  %.0f fps", stats.frameMs, stats.frameMs > 0 ? 1000.0f / stats.frameMs : 0.0f);
  ImGui::Text("%d draw calls  %d meshes  %d triangles", stats.drawCalls, stats.instances, stats.triangles);
  ImGui::Text("%zu objects  game time %.2f s  frame %lld", scene.objectCount(), scene.time().time,
              static_cast<long long>(scene.time().frameCount));
  float timeScale = scene.time().timeScale;
  if (ImGui::SliderFloat("time scale", &timeScale, 0.0f, 4.0f)) scene.time().timeScale = timeScale;
  ImGui::Separator();

  ImGui::InputTextWithHint("##filter", "find objects by name", &filter_);
  ImGui::BeginChild("tree", {0, ImGui::GetContentRegionAvail().y * 0.45f}, true);
  if (filter_.empty()) {
    for (SceneObject* root : scene.Roots())
      if (!root->hidden() && !root->isDestroyed()) TreeNode(*root);
  } else {
    int shown = 0;
    for (SceneObject* root : scene.Roots()) {
      if (root->hidden()) continue;
      std::vector<SceneObject*> stack{root};
      // Depth first with an explicit stack; children are pushed last to first so that they pop in
      // hierarchy order. The count runs across all roots, so the cap holds for the whole list.
      while (!stack.empty() && shown < kMaxMatchesShown) {
        SceneObject* o = stack.back();
        stack.pop_back();
        if (Matches(*o)) {
          ++shown;
          const std::string path = ScenePath(*o);
          // The part after ## is not displayed but keeps rows apart when two objects share a path.
          if (ImGui::Selectable((path + "##" + std::to_string(o->id().index)).c_str(), selected_.get() == o)) selected_ = o;
        }
        const auto& children = o->transform().children();
        for (size_t i = children.size(); i-- > 0;) stack.push_back(&children[i]->gameObject());
      }
    }
    if (shown >= kMaxMatchesShown) ImGui::TextDisabled("... more; narrow the search");
  }
  ImGui::EndChild();

  ImGui::BeginChild("selected", {0, 0}, true);
  if (SceneObject* o = selected_.get()) Components(*o);
  else ImGui::TextDisabled("select an object");
  ImGui::EndChild();
  ImGui::End();
}

bool InspectorPanel::Matches(const SceneObject& object) const {
  const std::string& n = object.name();
  // A substring search ignoring case: "arch" finds "Archer". The casts matter because tolower is
  // undefined for negative char values.
  return std::search(n.begin(), n.end(), filter_.begin(), filter_.end(),
                     [](char a, char b) { return std::tolower(static_cast<unsigned char>(a)) == std::tolower(static_cast<unsigned char>(b)); }) != n.end();
}

void InspectorPanel::TreeNode(SceneObject& object) {
  // Every row uses the same "##active" and "node" labels, so the object's index is what tells
  // their IDs apart.
  ImGui::PushID(static_cast<int>(object.id().index));
  bool active = object.activeSelf();
  if (ImGui::Checkbox("##active", &active)) object.SetActive(active);
  ImGui::SameLine();
  const auto& children = object.transform().children();
  ImGuiTreeNodeFlags flags = ImGuiTreeNodeFlags_OpenOnArrow | ImGuiTreeNodeFlags_SpanAvailWidth;
  if (selected_.get() == &object) flags |= ImGuiTreeNodeFlags_Selected;
  // A leaf pushes nothing when open, so the TreePop below must run only for objects with children.
  if (children.empty()) flags |= ImGuiTreeNodeFlags_Leaf | ImGuiTreeNodeFlags_NoTreePushOnOpen;
  // Push and pop test the same condition, so nothing between them may change the active state.
  if (!object.activeInHierarchy()) ImGui::PushStyleColor(ImGuiCol_Text, ImGui::GetStyleColorVec4(ImGuiCol_TextDisabled));
  const bool open = ImGui::TreeNodeEx("node", flags, "%s", object.name().c_str());
  if (!object.activeInHierarchy()) ImGui::PopStyleColor();
  // A click on the arrow only opens or closes the node; elsewhere on the row it selects.
  if (ImGui::IsItemClicked() && !ImGui::IsItemToggledOpen()) selected_ = &object;
  if (open && !children.empty()) {
    const int n = static_cast<int>(children.size());
    for (int i = 0; i < std::min(n, kMaxChildrenShown); ++i) TreeNode(children[i]->gameObject());
    if (n > kMaxChildrenShown) ImGui::TextDisabled("... %d more (find them by name)", n - kMaxChildrenShown);
    ImGui::TreePop();
  }
  ImGui::PopID();
}

void InspectorPanel::Components(SceneObject& object) {
  ImGui::Text("%s", ScenePath(object).c_str());
  ImGui::TextDisabled("tag %s  layer %d", object.tag().c_str(), object.layer());
  for (const auto& owned : object.components()) {
    Component& c = *owned;
    // The component's address keeps two components of one type from sharing widget IDs.
    ImGui::PushID(&c);
    if (ImGui::CollapsingHeader(c.Type().name, ImGuiTreeNodeFlags_DefaultOpen)) {
      for (const FieldInfo& field : c.Type().Fields()) {
        if (&c == &object.transform() && field.name == "enabled") continue;  // a Transform is always on
        ImGui::PushID(field.name.c_str());
        Json value = GetFieldJson(c, field);
        if (EditField(field, value)) {
          std::string why;
          // An accepted edit clears the message and a refused one replaces it, so it outlives the
          // frame of the failed edit.
          if (SetFieldJson(c, field, value, why)) error_.clear();
          else error_ = why;
        }
        ImGui::PopID();
      }
    }
    ImGui::PopID();
  }
  if (!error_.empty()) ImGui::TextColored({1, 0.45f, 0.4f, 1}, "%s", error_.c_str());
}

}  // namespace engine
