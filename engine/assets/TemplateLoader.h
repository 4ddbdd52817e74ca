#pragma once
// Builds one template file into a tree of template objects, in two passes: first every object
// and component (so references may name objects further down the file), then every field.
// TemplateStore drives it and answers for the other templates a file names.

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/assets/JsonReader.h"
#include "engine/assets/PrototypeTree.h"
#include "engine/assets/TemplateError.h"

namespace engine {

/// An object of a tree that is a copy of another template ("instance"), remembered so that
/// saving can write it back as an instance rather than as the copied objects.
struct InstanceMark {
  SceneObject* object = nullptr;  ///< root of the copy, in this tree
  std::string path;               ///< data path of the template it copies
  size_t copiedChildren = 0;      ///< the copy's children come first; the entry may add more after
  size_t copiedComponents = 0;    ///< likewise for components after the Transform
};

struct BuiltTemplate {
  PrototypeTree tree;
  std::vector<InstanceMark> instances;
};

/// What the loader needs from whoever holds the other templates.
class TemplateDependencies {
 public:
  virtual ~TemplateDependencies() = default;
  /// The root of the template at `path` as a file names it, loaded first if need be; nullptr
  /// with `why` on failure. `dataPath` receives the path in normal form.
  virtual SceneObject* Dependency(std::string_view path, std::string& dataPath, std::string& why) = 0;
};

/// Limits that keep a bad or hostile file from exhausting the stack or the memory.
inline constexpr int kMaxTemplateDepth = 64;          ///< objects below objects, instances included
inline constexpr size_t kMaxTemplateObjects = 50000;  ///< objects in one template, instances included

/// Builds the parsed file `file`. On any error returns nullptr, with every error found in
/// `errors`, and nothing of the file is left behind.
std::unique_ptr<BuiltTemplate> BuildTemplate(const std::string& file, const JsonDocument& doc,
                                             TemplateDependencies& dependencies, std::vector<TemplateError>& errors);

}  // namespace engine
