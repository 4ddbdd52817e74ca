/*
 * Turns data paths into trees of template objects, keeps one entry per normalised path and
 * rebuilds entries in place when their files change. Load and LoadText both end in LoadEntry,
 * which parses and builds; while it builds, a Resolver answers requests for other templates by
 * calling LoadEntry again, so loading_ is a stack that mirrors the recursion and exposes cycles.
 * Entries stay after a failed attempt, which lets ReloadChanged notice a repair from the stamp,
 * hash and name lists left in them. byRoot_ holds raw pointers into entries_, so the two must be
 * cleared together.
 */
#include "engine/assets/TemplateStore.h"

#include <algorithm>
#include <fstream>
#include <functional>
#include <set>
#include <sstream>

#include "engine/assets/AssetStore.h"
#include "engine/assets/JsonReader.h"
#include "engine/assets/TemplateLoader.h"
#include "engine/assets/TemplateSaver.h"
#include "engine/core/Log.h"

namespace engine {
namespace fs = std::filesystem;

namespace {
constexpr uintmax_t kMaxTemplateBytes = 8u << 20;  // far beyond any real template; stops a runaway file
}  // namespace

// The two name lists can differ after a failed reload: dependencies still belongs to the version
// kept in built, attempted to the text that failed. ReloadChanged follows both.
struct TemplateStore::Entry {
  std::string path;                         ///< data path, the key
  std::unique_ptr<BuiltTemplate> built;     ///< the loaded version, or nullptr when it never loaded
  std::vector<TemplateError> errors;        ///< of the last attempt when it failed
  std::vector<std::string> dependencies;    ///< templates the loaded version names
  std::vector<std::string> attempted;       ///< templates the last attempt named
  Stamp stamp;                              ///< the file as last read
  size_t hash = 0;                          ///< of the content last read
  // Goes false after a failed read, so that an old hash cannot make a file that comes back look
  // unchanged.
  bool hashValid = false;
  bool fromText = false;                    ///< loaded with LoadText: not watched
};

struct TemplateStore::Loading {
  std::string path;
  std::vector<std::string> dependencies;
  std::vector<TemplateError>* errors;  ///< the outermost result, which lists dependencies' errors too
  std::set<std::string> reported;      ///< dependencies whose errors are already listed
};

class TemplateStore::Resolver final : public TemplateDependencies {
 public:
  Resolver(TemplateStore& store, Loading& frame) : store_(store), frame_(frame) {}

  SceneObject* Dependency(std::string_view raw, std::string& dataPath, std::string& why) override {
    dataPath = NormalPath(raw, why);
    if (dataPath.empty()) return nullptr;
    // Recorded before the checks below, so a cyclic or broken name still reaches the entry's
    // attempted list and a later repair of that file gets this template retried.
    if (std::find(frame_.dependencies.begin(), frame_.dependencies.end(), dataPath) == frame_.dependencies.end())
      frame_.dependencies.push_back(dataPath);
    if (Cycle(dataPath, why)) return nullptr;
    Entry* e = store_.EntryOf(dataPath);
    if (e && e->built) return e->built->tree.root();
    std::vector<TemplateError> theirs;
    // An entry without a tree has failed before, so its stored errors are reused and its file is
    // not read again. One that is still on its first load does not get this far, because Cycle
    // catches it.
    if (e) {
      theirs = e->errors;
    } else {
      TemplateResult r = store_.LoadEntry(dataPath, nullptr);
      if (r) return r.root;
      theirs = std::move(r.errors);
    }
    why = "it has errors";
    // A template that names the same broken one several times lists that one's errors once.
    if (frame_.reported.insert(dataPath).second)
      frame_.errors->insert(frame_.errors->end(), theirs.begin(), theirs.end());
    return nullptr;
  }

 private:
  // A template may not contain or name itself, directly or through others: loading would never
  // end, and an edit could never be applied in order.
  bool Cycle(const std::string& dataPath, std::string& why) const {
    const auto& loading = store_.loading_;
    for (size_t i = 0; i < loading.size(); ++i) {
      std::vector<std::string> chain;
      const bool direct = loading[i]->path == dataPath;
      // The stack alone is not enough: during a reload a dependency may already be loaded and
      // would be returned without recursion, so the names of loaded versions are followed too.
      if (!direct && !store_.Reaches(dataPath, loading[i]->path, chain)) continue;
      std::string text;
      // While a is reloading and names b, whose loaded version names a, chain is [b, a] and the
      // text becomes "a -> b -> a". The last loop starts at 1 because dataPath is already written;
      // for a direct hit chain is empty.
      for (size_t k = i; k < loading.size(); ++k) text += loading[k]->path + " -> ";
      text += dataPath;
      for (size_t k = 1; k < chain.size(); ++k) text += " -> " + chain[k];
      why = "template cycle: " + text;
      return true;
    }
    return false;
  }

  TemplateStore& store_;
  Loading& frame_;
};

TemplateStore::TemplateStore(std::string dataRoot) : dataRoot_(std::move(dataRoot)) {}

TemplateStore::~TemplateStore() { Clear(); }

std::string TemplateStore::dataRoot() const { return dataRoot_.empty() ? AssetStore::DataRoot() : dataRoot_; }

std::string TemplateStore::NormalPath(std::string_view path, std::string& error) {
  if (path.empty()) {
    error = "the path is empty";
    return {};
  }
  const fs::path p(path);
  // On Windows "C:x" and "/x" are not absolute yet still ignore the data folder, hence the root
  // checks.
  if (p.is_absolute() || p.has_root_name() || p.has_root_directory()) {
    error = "'" + std::string(path) + "' is absolute; data paths are relative to the data folder";
    return {};
  }
  const fs::path normal = p.lexically_normal();
  // Normalising moves any excess ".." to the front: "units/../../a.json" becomes "../a.json", so
  // looking at the first element is enough. The check is on the text alone and does not follow
  // links on disk.
  if (!normal.empty() && *normal.begin() == "..") {
    error = "'" + std::string(path) + "' leaves the data folder";
    return {};
  }
  if (normal.empty() || normal == "." || !normal.has_filename()) {
    error = "'" + std::string(path) + "' names a folder, not a file";
    return {};
  }
  // Forward slashes on each platform, so one file has one key in entries_.
  return normal.generic_string();
}

TemplateStore::Entry* TemplateStore::EntryOf(std::string_view path) const {
  auto it = entries_.find(path);
  return it == entries_.end() ? nullptr : it->second.get();
}

TemplateResult TemplateStore::Load(std::string_view path) {
  std::string error;
  const std::string normal = NormalPath(path, error);
  if (normal.empty()) return {nullptr, {{std::string(path), 0, 0, {}, {}, {}, error}}};
  // Must come before the entry lookup: on a first load the entry exists with neither a tree nor
  // errors, and the caller would get a failure without a reason.
  if (std::any_of(loading_.begin(), loading_.end(), [&](const Loading* l) { return l->path == normal; }))
    return {nullptr, {{normal, 0, 0, {}, {}, {}, "asked for while it is being loaded"}}};
  if (Entry* e = EntryOf(normal)) {
    if (e->built) return {e->built->tree.root(), {}};
    return {nullptr, e->errors};
  }
  return LoadEntry(normal, nullptr);
}

TemplateResult TemplateStore::LoadText(std::string_view path, std::string_view text) {
  std::string error;
  const std::string normal = NormalPath(path, error);
  if (normal.empty()) return {nullptr, {{std::string(path), 0, 0, {}, {}, {}, error}}};
  const std::string content(text);
  return LoadEntry(normal, &content);
}

SceneObject* TemplateStore::Find(std::string_view path) const {
  std::string error;
  // A refused path comes back as "", which is no entry's key, so the lookup gives nullptr.
  const Entry* e = EntryOf(NormalPath(path, error));
  return e && e->built ? e->built->tree.root() : nullptr;
}

std::string TemplateStore::PathOf(const SceneObject& root) const {
  auto it = byRoot_.find(&root);
  return it == byRoot_.end() ? std::string() : it->second->path;
}

std::vector<std::string> TemplateStore::LoadedPaths() const {
  std::vector<std::string> out;
  for (const auto& [path, e] : entries_)
    if (e->built) out.push_back(path);
  return out;
}

TemplateStore::Stamp TemplateStore::StampOf(const std::string& path) const {
  Stamp s;
  // The error_code overloads do not throw. A file that vanishes between these calls gives the
  // default stamp, the same as a missing one.
  std::error_code ec;
  const fs::path file = fs::path(dataRoot()) / path;
  if (!fs::is_regular_file(file, ec)) return s;
  s.mtime = fs::last_write_time(file, ec);
  if (ec) return {};
  s.size = fs::file_size(file, ec);
  if (ec) return {};
  s.exists = true;
  return s;
}

bool TemplateStore::ReadFile(const std::string& path, std::string& text, Stamp& stamp, std::string& error) const {
  // Taken before the content is read: if the file is written in between, the stored stamp is the
  // older one and the next ReloadChanged looks again.
  stamp = StampOf(path);
  const fs::path file = fs::path(dataRoot()) / path;
  if (!stamp.exists) {
    std::error_code ec;
    error = fs::exists(file, ec) ? "is not a file" : "no such file under " + dataRoot();
    return false;
  }
  if (stamp.size > kMaxTemplateBytes) {
    error = "is " + std::to_string(stamp.size) + " bytes; a template may have at most " + std::to_string(kMaxTemplateBytes);
    return false;
  }
  std::ifstream in(file, std::ios::binary);
  std::ostringstream content;
  content << in.rdbuf();
  // A stream that failed to open is caught here as well. An empty file passes and is left for the
  // JSON parser to judge.
  if (!in && !in.eof()) {
    error = "cannot be read";
    return false;
  }
  text = std::move(content).str();
  return true;
}

// Depth-first search over the loaded versions. On success chain holds both ends, such as [a, b, c]
// from a to c; on failure it is left empty.
bool TemplateStore::Reaches(const std::string& from, const std::string& to, std::vector<std::string>& chain) const {
  std::set<std::string> seen;
  std::function<bool(const std::string&)> visit = [&](const std::string& at) {
    // A template that has been explored once without success need not be tried again by another
    // way, and this also ends the recursion on a loop.
    if (!seen.insert(at).second) return false;
    chain.push_back(at);
    if (at == to) return true;
    if (const Entry* e = EntryOf(at))
      for (const std::string& d : e->dependencies)
        if (visit(d)) return true;
    chain.pop_back();
    return false;
  };
  return visit(from);
}

TemplateResult TemplateStore::LoadEntry(const std::string& path, const std::string* text) {
  // The reference stays good while nested loads add entries, because std::map does not move its
  // elements.
  auto& slot = entries_[path];
  if (!slot) {
    slot = std::make_unique<Entry>();
    slot->path = path;
  }
  Entry& e = *slot;
  TemplateResult result;

  std::string content;
  if (text) {
    content = *text;
    e.fromText = true;
    e.stamp = {};
  } else {
    std::string error;
    e.fromText = false;
    // The stamp is stored even when reading fails, so a missing file is not tried again at each
    // poll, only once its stamp differs. A version loaded earlier stays in built.
    if (!ReadFile(path, content, e.stamp, error)) {
      e.hashValid = false;
      e.attempted.clear();
      result.errors.push_back({path, 0, 0, {}, {}, {}, error});
      e.errors = result.errors;
      return result;
    }
  }
  // Stored before parsing, so a file with errors that is touched but not edited is not parsed
  // again.
  e.hash = std::hash<std::string>{}(content);
  e.hashValid = true;

  const JsonDocument doc = ReadJson(content);
  if (!doc.ok) {
    e.attempted.clear();
    result.errors.push_back({path, doc.line, doc.column, {}, {}, {}, doc.error});
    e.errors = result.errors;
    return result;
  }

  // The frame lives on this call's stack and must be on loading_ just while BuildTemplate runs,
  // since Cycle reads the paths of the templates under construction from there.
  Loading frame{path, {}, &result.errors, {}};
  loading_.push_back(&frame);
  Resolver resolver(*this, frame);
  std::unique_ptr<BuiltTemplate> built = BuildTemplate(path, doc, resolver, result.errors);
  loading_.pop_back();
  e.attempted = frame.dependencies;
  if (!built) {
    e.errors = result.errors;
    return result;
  }

  if (e.built) {
    // In place: the objects and components that have a counterpart in the new version take its
    // values, so every handle to them, and the root's identity, survive the edit.
    std::unordered_map<const Object*, Object*> map;
    e.built->tree.Mirror(*built->tree.root(), map);
    e.built->instances.clear();
    // The marks refer to objects of the new tree, which is freed when this call returns. The map
    // leads from those to the objects kept in the live tree, and a mark without a counterpart is
    // dropped.
    for (const InstanceMark& mark : built->instances) {
      auto it = map.find(mark.object);
      if (it == map.end()) continue;
      InstanceMark kept = mark;
      kept.object = static_cast<SceneObject*>(it->second);
      e.built->instances.push_back(kept);
    }
    e.built->tree.Validate();
  } else {
    e.built = std::move(built);
    // Needed on the first load alone: later ones keep the same root object.
    byRoot_[e.built->tree.root()] = &e;
  }
  e.dependencies = frame.dependencies;
  e.errors.clear();
  result.root = e.built->tree.root();
  return result;
}

std::vector<std::string> TemplateStore::ReloadChanged() {
  // A call made from inside a load would rebuild entries that the outer LoadEntry still refers to.
  if (!loading_.empty()) return {};
  std::set<std::string> changed;
  for (auto& [path, e] : entries_) {
    if (e->fromText) continue;
    const Stamp now = StampOf(path);
    if (now == e->stamp) continue;
    // Touched but not changed (a save without edits, a checkout) is not worth a reload.
    std::string content, error;
    Stamp read;
    // A file that is gone, was unreadable before or cannot be read now skips the hash test and
    // counts as changed.
    if (now.exists && e->hashValid && ReadFile(path, content, read, error) &&
        std::hash<std::string>{}(content) == e->hash) {
      e->stamp = read;
      continue;
    }
    changed.insert(path);
  }
  if (changed.empty()) return {};

  auto namesOf = [this](const std::string& path) {
    std::vector<std::string> names;
    if (const Entry* e = EntryOf(path)) {
      // The names of the kept version and those of the failed attempt both count: a template that
      // broke over a bad dependency must be retried when that dependency is repaired.
      names = e->dependencies;
      names.insert(names.end(), e->attempted.begin(), e->attempted.end());
    }
    return names;
  };
  // Everything that names a changed template, however indirectly, is built again from it.
  std::set<std::string> affected = changed;
  // Repeats until a pass adds nothing. If c names b and b names a, a change to a brings in b and
  // then c, in whatever order the map lists them.
  for (bool grew = true; grew;) {
    grew = false;
    for (const auto& [path, e] : entries_) {
      if (affected.count(path)) continue;
      for (const std::string& d : namesOf(path))
        if (affected.count(d)) {
          affected.insert(path);
          grew = true;
          break;
        }
    }
  }
  // Templates before the ones that name them.
  std::vector<std::string> order;
  std::set<std::string> visited;
  std::function<void(const std::string&)> visit = [&](const std::string& path) {
    // Marked before the recursion, so names that form a cycle in a failed attempt cannot recurse
    // forever.
    if (!visited.insert(path).second) return;
    for (const std::string& d : namesOf(path))
      if (affected.count(d)) visit(d);
    order.push_back(path);
  };
  for (const std::string& path : affected) visit(path);

  std::vector<std::string> reloaded;
  std::set<std::string> updated;
  for (const std::string& path : order) {
    const std::vector<std::string> names = namesOf(path);
    const bool dependencyUpdated = std::any_of(names.begin(), names.end(), [&](const std::string& d) { return updated.count(d) != 0; });
    // A template that did not change itself is rebuilt only if something it names was really
    // reloaded. When a's new text has errors, b, which names a, keeps what it has.
    if (!changed.count(path) && !dependencyUpdated) continue;
    TemplateResult r = LoadEntry(path, nullptr);
    if (r) {
      Log::Info("reloaded " + path);
      updated.insert(path);
      reloaded.push_back(path);
      continue;
    }
    for (const TemplateError& err : r.errors) Log::Error(err.ToString());
    if (Find(path)) Log::Error("kept the previous version of " + path);
  }
  return reloaded;
}

Json TemplateStore::Save(const SceneObject& root, std::vector<std::string>* problems) const {
  auto it = byRoot_.find(&root);
  // The marks tell the saver which objects are copies of other templates. A tree that is not one
  // of this store's templates has none.
  const std::vector<InstanceMark>* marks = it == byRoot_.end() ? nullptr : &it->second->built->instances;
  return SaveTemplateTree(root, this, marks, problems);
}

void TemplateStore::Clear() {
  // LoadEntry calls in progress hold references to the entries that would be freed.
  if (!loading_.empty()) {
    Log::Error("templates cannot be cleared while one is loading");
    return;
  }
  byRoot_.clear();
  entries_.clear();
}

TemplateStore& Templates::Store() {
  // The object table must outlive the templates' objects: touching it first makes it so.
  (void)Object::LiveCount();
  static TemplateStore store;
  return store;
}

}  // namespace engine
