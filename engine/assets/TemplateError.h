#pragma once
// One problem found in a template file, with everything a designer needs to find it.

#include <string>
#include <vector>

namespace engine {

struct TemplateError {
  std::string file;       ///< data path of the template, "units/npc_blue.json"
  int line = 0;           ///< 1-based, for syntax errors; 0 when not known
  int column = 0;         ///< 1-based, with line
  std::string object;     ///< object path from the root, "NPC Blue/Body"; empty for the whole file
  std::string component;  ///< component type, empty for the object's own keys
  std::string field;      ///< field or key, with the path inside it: "speedRange[1]", "batches[0].count"
  std::string message;    ///< what was expected, and what was found

  /// "units/npc_blue.json: NPC Blue/Body, component NPCBlue, field speedRange[1]: expected a number, got a string"
  std::string ToString() const;
};

/// Every error, one line each.
std::string ToString(const std::vector<TemplateError>& errors);

}  // namespace engine
