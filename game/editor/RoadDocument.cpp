/*
 * Holds one road node as two matching forms, its JSON (json_) and the object tree loaded from it
 * (root_), and edits it through the JSON. An edit changes a copy of json_ and hands it to Apply,
 * which has Load check it and build the new tree, then keeps the previous JSON for Undo. Objects
 * are addressed by an EntryPath, the indices to follow through the JSON's "children"; ObjectAt and
 * EntryOf translate between such paths and the tree. Save and SaveAs write json_ out, and
 * AddToMazes also lists the saved node in the game manager's file.
 */
#include "game/editor/RoadDocument.h"

#include <cmath>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "engine/assets/AssetStore.h"
#include "engine/core/Component.h"
#include "engine/core/Transform.h"
#include "game/level/RoadNode.h"

namespace {

constexpr const char* kGameManager = "core/game_manager.json";

// A file that cannot be opened reads as empty text, which is also what diskText_ holds for a new
// node, so Save sees no change on disk. Binary mode keeps the line endings as they are for that
// comparison.
std::string ReadText(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  if (!in) return {};
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// A coordinate as a designer types it: four decimals, no float noise.
engine::Json Tidy(float v) {
  // For example 1.23456 becomes 12345.6, rounds to 12346 and comes out as 1.2346.
  const double r = std::round(static_cast<double>(v) * 10000.0) / 10000.0;
  // Rounding -0.00001 gives negative zero, which equals 0.0 and is replaced by it, so no "-0.0"
  // gets into the file.
  return r == 0.0 ? 0.0 : r;
}

engine::Json VecJson(const engine::Vec3& v) { return engine::Json::array({Tidy(v.x), Tidy(v.y), Tidy(v.z)}); }

// "road/my_new_node.json" -> "Maze - My New Node".
std::string TitleOf(const std::string& path) {
  std::string stem = std::filesystem::path(path).stem().string();
  // The title adds "Maze - " itself, so a leading "maze_" is dropped: "road/maze_long_bridge.json"
  // gives "Maze - Long Bridge".
  if (stem.rfind("maze_", 0) == 0) stem = stem.substr(5);
  std::string out;
  bool upper = true;
  for (char c : stem) {
    if (c == '_' || c == '-' || c == ' ') {
      out += ' ';
      upper = true;
      continue;
    }
    // The cast to unsigned char is needed because toupper is undefined for negative values, which
    // a plain char may hold in a name that is not ASCII.
    out += upper ? static_cast<char>(std::toupper(static_cast<unsigned char>(c))) : c;
    upper = false;
  }
  return "Maze - " + out;
}

// The bare road every ordinary node starts from: what the game needs of a node and nothing to
// play against yet.
engine::Json EmptyRoad(const std::string& path) {
  using engine::Json;
  // The RoadNode's fields refer to children by name, so "StartPosition", "Maze", "Hint" and the
  // others must match the names in the list below; rename them together.
  Json road = Json::parse(R"({
    "components": [ { "type": "RoadNode", "startPosition": "StartPosition", "maze": "Maze",
      "attachmentTransform": "AttachmentTransform", "slideToMoveAnimator": "Hint", "ring": "Ring",
      "levelType": "Level", "fortressTransform": { "template": "fortress/fortress.json" } } ],
    "children": [
      { "name": "Road", "layer": "Water", "transform": { "position": [0, -0.1, 8], "scale": [4, 0.2, 16] },
        "components": [ { "type": "MeshRenderer", "mesh": "box", "material": "materials/road.json" },
                        { "type": "BoxCollider" } ] },
      { "name": "StartPosition", "transform": { "position": [0, 0, 1.5] } },
      { "name": "Hint", "transform": { "position": [0, 0.02, 3.5], "scale": [2.2, 1, 0.6] },
        "components": [ { "type": "Animator", "controller": "anim/hint/hint.controller.json" },
                        { "type": "MeshRenderer", "mesh": "plane", "material": "materials/hint.json" } ] },
      { "instance": "gates/gameover_zone.json", "name": "Gameover Zone", "transform": { "position": [0, 0, 2.8] } },
      { "name": "Maze" },
      { "name": "AttachmentTransform", "transform": { "position": [0, 0, 16] } },
      { "name": "Ring", "transform": { "position": [0, 0.02, 14.5], "scale": [3.6, 1, 3.6] },
        "components": [ { "type": "MeshRenderer", "mesh": "ring", "material": "materials/ring.json" } ] }
    ] })");
  road["name"] = TitleOf(path);
  return road;
}

// A name none of `parent`'s children has: paths name objects, so siblings must differ.
std::string UniqueName(const engine::SceneObject* parent, const std::string& wanted) {
  auto taken = [&](const std::string& n) {
    if (parent)
      for (const engine::Transform* c : parent->transform().children())
        if (c->gameObject().name() == n) return true;
    return false;
  };
  if (!taken(wanted)) return wanted;
  std::string base = wanted;
  // "Gate X2 3" -> "Gate X2", so copies count on from the original's number.
  if (const size_t space = base.find_last_of(' ');
      space != std::string::npos && space + 1 < base.size() &&
      base.find_first_not_of("0123456789", space + 1) == std::string::npos)
    base = base.substr(0, space);
  // Counting starts at 2 whatever number was cut off, so gaps are filled: with "Gate" and "Gate 3"
  // present, a copy of "Gate 3" becomes "Gate 2". The loop ends because the siblings are finite in
  // number.
  for (int n = 2;; ++n)
    if (!taken(base + " " + std::to_string(n))) return base + " " + std::to_string(n);
}

}  // namespace

RoadDocument::RoadDocument(std::string dataRoot)
    : store_(dataRoot.empty() ? engine::AssetStore::DataRoot() : std::move(dataRoot)) {}

bool RoadDocument::Open(const std::string& path, std::vector<std::string>& errors) {
  std::string why;
  const std::string normal = engine::TemplateStore::NormalPath(path, why);
  if (normal.empty()) {
    errors.push_back(path + ": " + why);
    return false;
  }
  // The path changes and the history is emptied before loading. The steps hold whole versions of
  // the former node, and Undo would load them under the new path.
  path_ = normal;
  undo_.clear();
  redo_.clear();
  isNew_ = !std::filesystem::exists(std::filesystem::path(store_.dataRoot()) / normal);
  engine::TemplateResult r = isNew_ ? store_.LoadText(normal, EmptyRoad(normal).dump()) : store_.Load(normal);
  if (!r) {
    for (const engine::TemplateError& e : r.errors) errors.push_back(e.ToString());
    root_ = nullptr;
    return false;
  }
  root_ = r.root;
  // json_ is what the store writes for the tree, not the text of the file, so later versions,
  // which Load passes through the same Save, can be compared with it directly.
  json_ = store_.Save(*root_);
  // A new node has nothing on disk: its saved version is null and its disk text empty until the
  // first Save.
  savedJson_ = isNew_ ? engine::Json() : json_;
  diskText_ = isNew_ ? std::string() : ReadText(std::filesystem::path(store_.dataRoot()) / normal);
  overwriteWarned_ = false;
  ++revision_;
  return true;
}

// Shared by Apply, Undo and Redo; it leaves the history to them. The JSON is loaded as a template
// and saved again at once, and a version the store reports problems with is refused, so json_
// holds only what can be written back. json_, root_ and revision_ change together, after both
// checks have passed.
bool RoadDocument::Load(const engine::Json& json, std::string& error) {
  engine::TemplateResult r = store_.LoadText(path_, json.dump());
  if (!r) {
    error = r.ErrorText();
    return false;
  }
  std::vector<std::string> problems;
  engine::Json canonical = store_.Save(*r.root, &problems);
  if (!problems.empty()) {
    error.clear();
    for (const std::string& p : problems) error += (error.empty() ? "" : "\n") + path_ + ": " + p;
    // The store now holds the refused version; put the accepted one back.
    store_.LoadText(path_, json_.dump());
    return false;
  }
  root_ = r.root;
  json_ = std::move(canonical);
  ++revision_;
  return true;
}

bool RoadDocument::Apply(engine::Json next, const std::string& label, std::string& error) {
  if (!root_) {
    error = "no road node is open";
    return false;
  }
  // Copied first because Load replaces json_.
  engine::Json previous = json_;
  if (!Load(next, error)) {
    // A tree changed in place before the check goes back to the last accepted version.
    store_.LoadText(path_, json_.dump());
    return false;
  }
  // Both sides are in the store's own form, so an edit that only writes the same thing differently
  // leaves no step. Load has still raised revision_.
  if (json_ == previous) return true;  // nothing changed: no step in the history
  // A step pairs the version before the change with the label of the change. After a move from A
  // to B, undo_ holds A, and what could be redone before no longer follows from B.
  undo_.push_back({std::move(previous), label});
  redo_.clear();
  return true;
}

bool RoadDocument::Undo() {
  if (undo_.empty()) return false;
  Step step = std::move(undo_.back());
  undo_.pop_back();
  std::string error;
  // The version being left goes on the other stack under the same label: undoing a change from A
  // to B loads A and puts B on redo_.
  engine::Json current = json_;
  if (!Load(step.json, error)) return false;
  redo_.push_back({std::move(current), step.label});
  return true;
}

bool RoadDocument::Redo() {
  if (redo_.empty()) return false;
  Step step = std::move(redo_.back());
  redo_.pop_back();
  std::string error;
  engine::Json current = json_;
  if (!Load(step.json, error)) return false;
  // Pushed here and not through Apply, which would clear the remaining steps of redo_.
  undo_.push_back({std::move(current), step.label});
  return true;
}

// ---- finding ---------------------------------------------------------------------------------

namespace {
// How many children of an entry's object come from the template it copies.
size_t CopiedChildren(const engine::TemplateStore& store, const engine::Json& entry) {
  auto it = entry.find("instance");
  // A plain entry, or one whose template the store does not find, counts as having no copied
  // children, so its indices match the tree's.
  if (it == entry.end() || !it->is_string()) return 0;
  const engine::SceneObject* source = store.Find(it->get<std::string>());
  return source ? source->transform().children().size() : 0;
}
}  // namespace

// An empty path gives the node itself; an index past the end, or an entry without children, gives
// null. The pointer leads into json_, so it must not be kept across a change.
const engine::Json* RoadDocument::Entry(const EntryPath& entry) const {
  const engine::Json* at = &json_;
  for (size_t index : entry) {
    auto kids = at->find("children");
    if (kids == at->end() || !kids->is_array() || index >= kids->size()) return nullptr;
    at = &(*kids)[index];
  }
  return at;
}

// The same walk as Entry, but over the caller's copy, so json_ stays as it is until Apply accepts
// the result. Inserting or erasing siblings in that copy makes the pointer invalid.
engine::Json* RoadDocument::MutableEntry(engine::Json& root, const EntryPath& entry) const {
  engine::Json* at = &root;
  for (size_t index : entry) {
    auto kids = at->find("children");
    if (kids == at->end() || !kids->is_array() || index >= kids->size()) return nullptr;
    at = &(*kids)[index];
  }
  return at;
}

engine::SceneObject* RoadDocument::ObjectAt(const EntryPath& entry) const {
  if (!root_) return nullptr;
  engine::SceneObject* object = root_;
  const engine::Json* at = &json_;
  for (size_t index : entry) {
    auto kids = at->find("children");
    if (kids == at->end() || index >= kids->size()) return nullptr;
    // In the tree the children copied from a template come first, then those listed in the entry.
    // With 3 copied children, index 1 in the JSON is child 4 of the object.
    const size_t child = CopiedChildren(store_, *at) + index;
    const auto& children = object->transform().children();
    if (child >= children.size()) return nullptr;
    object = &children[child]->gameObject();
    at = &(*kids)[index];
  }
  return object;
}

// Climbs from the object to root_, then walks back down, turning each child's place in the tree
// into its index in the JSON. An object outside this node gives nullopt; root_ itself gives an
// empty path.
std::optional<EntryPath> RoadDocument::EntryOf(const engine::SceneObject& object) const {
  if (!root_) return std::nullopt;
  std::vector<const engine::SceneObject*> chain;
  for (const engine::SceneObject* at = &object; at; at = at->transform().parent() ? &at->transform().parent()->gameObject() : nullptr) {
    chain.push_back(at);
    if (at == root_) break;
  }
  if (chain.back() != root_) return std::nullopt;
  EntryPath path;
  const engine::Json* at = &json_;
  // The chain runs from the object up to the root, so the walk starts one below its end: with 3
  // links it handles link 1 under link 2, then link 0 under link 1.
  for (size_t i = chain.size() - 1; i-- > 0;) {
    const engine::SceneObject& parent = *chain[i + 1];
    const auto& children = parent.transform().children();
    size_t index = 0;
    while (index < children.size() && &children[index]->gameObject() != chain[i]) ++index;
    const size_t copied = CopiedChildren(store_, *at);
    auto kids = at->find("children");
    // An object copied from a template has no entry of its own, so the path stops at the nearest
    // one above it. With 3 copied children, child 4 is entry 1, but child 2 gives the entry of the
    // instance itself.
    if (index < copied || kids == at->end() || index - copied >= kids->size()) break;  // inside a copied template
    path.push_back(index - copied);
    at = &(*kids)[index - copied];
  }
  return path;
}

EntryPath RoadDocument::MazeEntry() const {
  if (root_)
    if (const RoadNode* node = root_->GetComponent<RoadNode>(); node && node->maze)
      if (auto entry = EntryOf(node->maze->gameObject())) return *entry;
  // The empty path stands for the node itself, which Add accepts as a parent.
  return {};
}

std::string RoadDocument::NameOf(const EntryPath& entry) const {
  const engine::SceneObject* o = ObjectAt(entry);
  return o ? o->name() : std::string("object");
}

// ---- changes ---------------------------------------------------------------------------------

bool RoadDocument::Move(const EntryPath& entry, const engine::Vec3& localPosition, std::string& error) {
  engine::Json next = json_;
  engine::Json* e = MutableEntry(next, entry);
  // The empty path is refused here and in Rotate, Duplicate and Delete: these act on what stands
  // in the node, not on the node.
  if (!e || entry.empty()) {
    error = "nothing to move there";
    return false;
  }
  (*e)["transform"]["position"] = VecJson(localPosition);
  return Apply(std::move(next), "Move " + NameOf(entry), error);
}

bool RoadDocument::Rotate(const EntryPath& entry, float degrees, std::string& error) {
  engine::Json next = json_;
  engine::Json* e = MutableEntry(next, entry);
  const engine::SceneObject* o = ObjectAt(entry);
  if (!e || !o || entry.empty()) {
    error = "nothing to turn there";
    return false;
  }
  // The angles come from the object because the entry need not state a rotation; the template it
  // copies may have set one.
  engine::Vec3 euler = o->transform().localEulerAngles();
  // Keeps the angle above -180 and up to 180, so repeated turns do not pile up: 170 + 45 = 215
  // becomes -145, and -180 becomes 180.
  float y = std::fmod(euler.y + degrees, 360.0f);
  if (y > 180.0f) y -= 360.0f;
  if (y <= -180.0f) y += 360.0f;
  euler.y = y;
  (*e)["transform"]["rotation"] = VecJson(euler);
  return Apply(std::move(next), "Turn " + NameOf(entry), error);
}

bool RoadDocument::Duplicate(const EntryPath& entry, const engine::Vec3& offset, EntryPath& copy, std::string& error) {
  const engine::SceneObject* o = ObjectAt(entry);
  if (entry.empty() || !o) {
    error = "nothing to duplicate there";
    return false;
  }
  engine::Json next = json_;
  EntryPath parentPath(entry.begin(), entry.end() - 1);
  // ObjectAt has found the object, so the parent's array exists and the last index is within it.
  engine::Json& siblings = (*MutableEntry(next, parentPath))["children"];
  engine::Json twin = siblings[entry.back()];
  twin["name"] = UniqueName(ObjectAt(parentPath), o->name());
  // Taken from the object, since the entry may leave its position to the template.
  twin["transform"]["position"] = VecJson(o->transform().localPosition() + offset);
  // The twin goes right after its original, so {4, 2} gives the copy {4, 3}, and paths to later
  // siblings move up by one. The path in copy holds only if Apply succeeds.
  siblings.insert(siblings.begin() + static_cast<std::ptrdiff_t>(entry.back() + 1), std::move(twin));
  copy = entry;
  ++copy.back();
  return Apply(std::move(next), "Duplicate " + o->name(), error);
}

bool RoadDocument::Delete(const EntryPath& entry, std::string& error) {
  if (entry.empty() || !Entry(entry)) {
    error = entry.empty() ? "the node itself cannot be deleted" : "nothing to delete there";
    return false;
  }
  const std::string name = NameOf(entry);
  engine::Json next = json_;
  EntryPath parentPath(entry.begin(), entry.end() - 1);
  engine::Json& parent = *MutableEntry(next, parentPath);
  parent["children"].erase(parent["children"].begin() + static_cast<std::ptrdiff_t>(entry.back()));
  // An entry whose last child goes loses the key as well, rather than keeping an empty list.
  if (parent["children"].empty()) parent.erase("children");
  return Apply(std::move(next), "Delete " + name, error);
}

bool RoadDocument::Add(const EntryPath& parentPath, const std::string& templatePath, const engine::Vec3& localPosition,
                       EntryPath& added, std::string& error) {
  // Loaded before anything is changed, so a bad template path reports its own errors, and because
  // the new entry needs the template's path and name.
  engine::TemplateResult source = store_.Load(templatePath);
  if (!source) {
    error = source.ErrorText();
    return false;
  }
  engine::Json next = json_;
  engine::Json* parent = MutableEntry(next, parentPath);
  if (!parent) {
    error = "no place to add to";
    return false;
  }
  engine::Json& kids = (*parent)["children"];
  if (!kids.is_array()) kids = engine::Json::array();
  // The entry only names its template and adds a name and a position; the template's contents are
  // not copied into this node.
  engine::Json entry = {{"instance", store_.PathOf(*source.root)}, {"name", UniqueName(ObjectAt(parentPath), source.root->name())}};
  entry["transform"]["position"] = VecJson(localPosition);
  kids.push_back(std::move(entry));
  added = parentPath;
  // An index into the JSON, without the parent's copied children: the first listed child is 0 even
  // if the template brings 3 of its own.
  added.push_back(kids.size() - 1);
  return Apply(std::move(next), "Add " + source.root->name(), error);
}

bool RoadDocument::SetField(const EntryPath& entry, size_t componentIndex, const std::string& field, const engine::Json& value,
                            std::string& error) {
  const engine::SceneObject* o = ObjectAt(entry);
  engine::Json next = json_;
  engine::Json* e = MutableEntry(next, entry);
  // componentIndex leaves out the object's first component, hence the + 1 throughout: an object
  // with 3 components accepts 0 and 1 and refuses 2.
  if (!o || !e || componentIndex + 1 >= o->components().size()) {
    error = "no such component";
    return false;
  }
  const engine::TypeInfo& type = o->components()[componentIndex + 1]->Type();
  // Entries apply to the object's components of a type in turn: find (or make) the entry of
  // this component's turn among those of its type.
  size_t turn = 0;
  // With BoxCollider, MeshRenderer, BoxCollider after the first component, componentIndex 2 means
  // the second BoxCollider, so turn is 1.
  for (size_t i = 1; i < componentIndex + 1; ++i)
    if (&o->components()[i]->Type() == &type) ++turn;
  engine::Json& list = (*e)["components"];
  if (!list.is_array()) list = engine::Json::array();
  size_t seen = 0;
  engine::Json* target = nullptr;
  // seen counts only entries of this type, because seen++ is not reached when the type differs.
  for (engine::Json& c : list)
    if (c.value("type", std::string()) == type.name && seen++ == turn) {
      target = &c;
      break;
    }
  // Components that come from a template may have no entry here. For turn 1 with none listed, two
  // are added: the first holds only its type and keeps the place of the earlier component, the
  // second takes the field. target is set after the last push_back, which could otherwise move it.
  while (!target) {
    list.push_back(engine::Json{{"type", type.name}});
    if (seen++ == turn) target = &list.back();
  }
  (*target)[field] = value;
  return Apply(std::move(next), "Set " + field + " of " + o->name(), error);
}

bool RoadDocument::SetEntryValue(const EntryPath& entry, const std::string& key, const std::string& sub,
                                 const engine::Json& value, std::string& error) {
  engine::Json next = json_;
  engine::Json* e = MutableEntry(next, entry);
  if (!e) {
    error = "no such object";
    return false;
  }
  // With sub empty the whole key is replaced, such as "name"; otherwise one value inside it, such
  // as "position" in "transform". The empty path is allowed, so the node's own values can be set
  // too.
  if (sub.empty()) (*e)[key] = value;
  else (*e)[key][sub] = value;
  return Apply(std::move(next), "Set " + (sub.empty() ? key : sub) + " of " + NameOf(entry), error);
}

namespace {
// Writes a reference the way the node's file does: as a path of names below the root, or as a
// template path when the target lies outside the node.
class DocumentNames final : public engine::FieldSaveContext {
 public:
  DocumentNames(const engine::SceneObject& root, const engine::TemplateStore& store) : root_(root), store_(store) {}
  engine::Json DescribeReference(const engine::Object* target) override {
    // A target that is not a SceneObject is taken to be a Component and stands for the object it
    // sits on. The target is read at once, so it must not be null.
    const engine::SceneObject* owner = &target->Type() == &engine::SceneObject::StaticType()
                                           ? static_cast<const engine::SceneObject*>(target)
                                           : &static_cast<const engine::Component*>(target)->gameObject();
    std::string path;
    for (const engine::SceneObject* at = owner; at; at = at->transform().parent() ? &at->transform().parent()->gameObject() : nullptr) {
      if (at == &root_) return path;
      // Built from the target upwards, each parent's name going in front: "Gate", then
      // "Maze/Gate". The root's own name is left out, so a reference to the root is an empty path.
      path = path.empty() ? at->name() : at->name() + "/" + path;
    }
    const std::string t = store_.PathOf(*owner);
    return t.empty() ? engine::Json(nullptr) : engine::Json{{"template", t}};
  }

 private:
  const engine::SceneObject& root_;
  const engine::TemplateStore& store_;
};
}  // namespace

engine::Json RoadDocument::FieldValue(const engine::Component& component, const engine::FieldInfo& field) const {
  if (!root_) return nullptr;
  DocumentNames names(*root_, store_);
  return field.save(static_cast<const engine::Object*>(&component), names);
}

// ---- saving ----------------------------------------------------------------------------------

engine::TemplateFileSave RoadDocument::Save() {
  const std::filesystem::path file = std::filesystem::path(store_.dataRoot()) / path_;
  // Compares the file as it is now with the text last read or written here. The first save after a
  // change from outside is refused and sets the flag; the next one goes through and clears it. A
  // new node meets the same refusal if a file of its name has appeared meanwhile.
  if (ReadText(file) != diskText_ && !overwriteWarned_) {
    overwriteWarned_ = true;
    engine::TemplateFileSave refused;
    refused.errors.push_back(path_ + " changed on disk since it was opened here; save again to overwrite it, or save "
                             "under another name to keep both");
    return refused;
  }
  engine::TemplateFileSave out = engine::SaveTemplateFile(store_.dataRoot(), path_, json_);
  if (out.ok) {
    savedJson_ = json_;
    isNew_ = false;
    // The text just written becomes the base of the next comparison, so the document's own save
    // does not count as a change from outside.
    diskText_ = out.text;
    overwriteWarned_ = false;
  }
  return out;
}

engine::TemplateFileSave RoadDocument::SaveAs(const std::string& path) {
  engine::TemplateFileSave out;
  std::string why;
  const std::string normal = engine::TemplateStore::NormalPath(path, why);
  if (normal.empty()) {
    out.errors.push_back(path + ": " + why);
    return out;
  }
  // The document's own file may be written again, with Save's check for outside changes; a
  // different file that exists is refused below.
  if (normal == path_) return Save();
  if (std::filesystem::exists(std::filesystem::path(store_.dataRoot()) / normal)) {
    out.errors.push_back(normal + ": a file of that name is there already; open it to edit it");
    return out;
  }
  out = engine::SaveTemplateFile(store_.dataRoot(), normal, json_);
  if (!out.ok) return out;
  engine::TemplateResult r = store_.LoadText(normal, json_.dump());
  if (r) {
    // From here the document is the new file. The history is kept, since Load puts each step under
    // whatever path_ is current.
    path_ = normal;
    root_ = r.root;
    savedJson_ = json_;
    isNew_ = false;
    diskText_ = out.text;
    overwriteWarned_ = false;
    ++revision_;
  }
  return out;
}

namespace {
// The game manager's entry in its file, and its list of ordinary nodes.
engine::Json* MazesOf(engine::Json& gameManager) {
  auto comps = gameManager.find("components");
  if (comps == gameManager.end()) return nullptr;
  for (engine::Json& c : *comps)
    if (c.value("type", std::string()) == "GameManager") {
      // A missing list is made so that AddToMazes can push to it. InMazes passes a temporary copy,
      // so nothing is written by asking.
      if (!c.contains("mazes")) c["mazes"] = engine::Json::array();
      return &c["mazes"];
    }
  return nullptr;
}
}  // namespace

bool RoadDocument::InMazes() const {
  // A store of its own reads the game manager from its file. The shared store will not do, because
  // a play-test replaces the lists there while it runs.
  engine::TemplateStore check(store_.dataRoot());
  engine::TemplateResult gm = check.Load(kGameManager);
  if (!gm) return false;
  engine::Json saved = check.Save(*gm.root);
  const engine::Json* mazes = MazesOf(saved);
  if (!mazes) return false;
  for (const engine::Json& m : *mazes)
    if (m.is_object() && m.value("template", std::string()) == path_) return true;
  return false;
}

bool RoadDocument::AddToMazes(std::string& error) {
  if (!root_) {
    error = "no road node is open";
    return false;
  }
  if (const RoadNode* node = root_->GetComponent<RoadNode>(); !node || node->levelType != LevelType::Level) {
    error = "only an ordinary node (levelType Level) goes in the list of mazes";
    return false;
  }
  // The list refers to the node by its path, so the node's file must exist and be current first.
  // If Save refuses because of a change on disk, its message is passed on and nothing is listed.
  if (isNew_ || dirty()) {
    engine::TemplateFileSave saved = Save();
    if (!saved.ok) {
      error = saved.errors.empty() ? "the node could not be saved" : saved.errors.front();
      return false;
    }
  }
  // A node already listed counts as success and is not added twice.
  if (InMazes()) return true;
  engine::TemplateStore check(store_.dataRoot());
  engine::TemplateResult gm = check.Load(kGameManager);
  if (!gm) {
    error = gm.ErrorText();
    return false;
  }
  // Loaded afresh from the file, so the lists of a running play-test cannot be written into the
  // game manager.
  engine::Json saved = check.Save(*gm.root);
  engine::Json* mazes = MazesOf(saved);
  if (!mazes) {
    error = std::string(kGameManager) + " has no GameManager component";
    return false;
  }
  mazes->push_back(engine::Json{{"template", path_}});
  engine::TemplateFileSave written = engine::SaveTemplateFile(store_.dataRoot(), kGameManager, saved);
  if (!written.ok) {
    error = written.errors.empty() ? "the game manager could not be saved" : written.errors.front();
    return false;
  }
  return true;
}
