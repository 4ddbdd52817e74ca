#pragma once
// Writes an object tree back as template JSON (see docs/templates.md).

#include <string>
#include <vector>

#include "engine/assets/TemplateLoader.h"
#include "engine/core/Fields.h"

namespace engine {

class TemplateStore;

/// `root` and everything below it as a template. Fields at their defaults are left out. A
/// reference is written as a path when it points into the tree, as {"template": path} when it
/// points at the root of one of `store`'s templates, and otherwise as null, with a line in
/// `problems`. Objects listed in `instances` are written as instances of their template with
/// what differs from it.
Json SaveTemplateTree(const SceneObject& root, const TemplateStore* store, const std::vector<InstanceMark>* instances,
                      std::vector<std::string>* problems);

}  // namespace engine
