#pragma once
// Object templates: JSON files under the data folder, each loaded once into a tree of template
// objects that Scene::Instantiate copies. The file format is described in docs/templates.md.
//
//   engine::TemplateResult npc = engine::Templates::Load("units/npc_blue.json");
//   if (!npc) engine::Log::Error(npc.ErrorText());
//   else scene.Instantiate(*npc.root, position, rotation);
//
// A template that has any error does not load at all; the result lists every error found, each
// naming its file, object, component and field. A template is kept as long as its store; its
// root object, and its objects and components that survive an edit, keep their identity across
// hot reloads, so Ref<T> handles to them (and the other templates that name them) stay valid.
//
// Everything here runs on the main thread.

#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "engine/assets/TemplateError.h"
#include "engine/core/Fields.h"
#include "engine/core/SceneObject.h"

namespace engine {

struct BuiltTemplate;

struct TemplateResult {
  SceneObject* root = nullptr;         ///< the template's root object; nullptr when it did not load
  std::vector<TemplateError> errors;   ///< why it did not load, the templates it names included
  explicit operator bool() const { return root != nullptr; }
  /// Every error, one per line.
  std::string ErrorText() const { return ToString(errors); }
};

class TemplateStore {
 public:
  /// Templates under `dataRoot`; empty means AssetStore::DataRoot(), as it is at each load.
  explicit TemplateStore(std::string dataRoot = {});
  ~TemplateStore();
  TemplateStore(const TemplateStore&) = delete;
  TemplateStore& operator=(const TemplateStore&) = delete;

  /// The template at a data path ("units/npc_blue.json"), loaded on first use together with the
  /// templates it names; later calls give the same root without touching the disk. A template
  /// that failed stays failed (with the same errors) until its file changes and
  /// ReloadChanged() loads it.
  TemplateResult Load(std::string_view path);
  /// Loads the template at `path` from `text` instead of its file, or reloads it from `text`
  /// (in place, as a hot reload does) when it is already loaded. For tools, tests and fuzzing;
  /// a template loaded this way is not watched on disk.
  TemplateResult LoadText(std::string_view path, std::string_view text);
  /// The loaded template at `path`, or nullptr; never loads.
  SceneObject* Find(std::string_view path) const;
  /// The data path of a template root of this store, or "".
  std::string PathOf(const SceneObject& root) const;
  /// Data paths of the templates loaded so far, in name order.
  std::vector<std::string> LoadedPaths() const;

  /// Checks the files of every template asked for so far and reloads those whose content
  /// changed, in place, followed by the templates that name them. A reloaded template logs
  /// "reloaded <path>"; one whose new file has errors logs them and keeps its previous version.
  /// A file that failed before and is fixed now loads. Returns the paths reloaded. Cheap enough
  /// to call about once a second: one file status per template, files read only when changed.
  std::vector<std::string> ReloadChanged();

  /// A template (or any object tree) written back as template JSON that loads to the same
  /// values; fields at their defaults are left out, and a part copied from another template is
  /// written as that instance with what differs. `problems` receives what could not be written
  /// (a reference to an object outside the tree and outside every template).
  Json Save(const SceneObject& root, std::vector<std::string>* problems = nullptr) const;

  /// Frees every template. Handles to them go stale; call before the renderer and the audio
  /// device their assets use go away.
  void Clear();

  /// The folder paths are relative to.
  std::string dataRoot() const;
  /// A data path in normal form ("units/./a.json" -> "units/a.json"), or "" with `error` for a
  /// path that is empty, absolute or leaves the data folder.
  static std::string NormalPath(std::string_view path, std::string& error);

 private:
  struct Entry;
  struct Stamp {
    bool exists = false;
    std::filesystem::file_time_type mtime{};
    uintmax_t size = 0;
    bool operator==(const Stamp&) const = default;
  };
  struct Loading;
  class Resolver;
  friend class Resolver;

  TemplateResult LoadEntry(const std::string& path, const std::string* text);
  bool ReadFile(const std::string& path, std::string& text, Stamp& stamp, std::string& error) const;
  Stamp StampOf(const std::string& path) const;
  /// Whether `from` names `to` through the templates' dependencies; `chain` receives the way.
  bool Reaches(const std::string& from, const std::string& to, std::vector<std::string>& chain) const;
  Entry* EntryOf(std::string_view path) const;

  std::string dataRoot_;
  std::map<std::string, std::unique_ptr<Entry>, std::less<>> entries_;
  std::unordered_map<const SceneObject*, Entry*> byRoot_;
  std::vector<Loading*> loading_;  ///< templates being built, outermost first
};

/// The application's template store, over AssetStore::DataRoot(). Game code that needs a
/// template by path asks here; most templates are reached through fields instead.
class Templates {
 public:
  static TemplateResult Load(std::string_view path) { return Store().Load(path); }
  static std::vector<std::string> ReloadChanged() { return Store().ReloadChanged(); }
  static void Clear() { Store().Clear(); }
  static TemplateStore& Store();
};

}  // namespace engine
