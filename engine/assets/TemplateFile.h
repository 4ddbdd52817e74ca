#pragma once
// Writing a template back to its file under the data folder, for tools that edit templates
// (the road editor). Nothing is written unless the text would load again to the same values:
// a save that would break the file is refused with the loader's errors, each naming the
// object, component and field, and the file on disk stays as it was.

#include <string>
#include <vector>

#include "engine/core/Fields.h"

namespace engine {

struct TemplateFileSave {
  bool ok = false;
  std::vector<std::string> errors;  ///< why nothing was written, one line each
  std::string text;                 ///< what was (or would have been) written
};

/// Checks `saved` (TemplateStore::Save's form) and writes it to `path` (a data path) under
/// `dataRoot`, laid out like the file already there (FormatTemplateText). The check loads the
/// text in a store of its own, with the other templates it names read from `dataRoot`, and
/// saves it again: any error, or any value that would not come back the same, refuses the
/// save. The file is replaced in one step (a new file renamed over the old one).
TemplateFileSave SaveTemplateFile(const std::string& dataRoot, const std::string& path, const Json& saved);

/// The text a save of `saved` to `path` would write, and the errors that would refuse it, with
/// nothing written.
TemplateFileSave CheckTemplateSave(const std::string& dataRoot, const std::string& path, const Json& saved);

}  // namespace engine
