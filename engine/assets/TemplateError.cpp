/*
 * Formats template errors as text, leaving out the position and the location parts that are not
 * known.
 */
#include "engine/assets/TemplateError.h"

namespace engine {

std::string TemplateError::ToString() const {
  std::string s = file;
  if (line > 0) s += ":" + std::to_string(line) + ":" + std::to_string(column);
  std::string where;
  // Puts ", " between parts only, so a lone field gives "field x" with no leading comma.
  auto add = [&where](const std::string& part) { where += (where.empty() ? "" : ", ") + part; };
  if (!object.empty()) add(object);
  if (!component.empty()) add("component " + component);
  if (!field.empty()) add("field " + field);
  if (!where.empty()) s += ": " + where;
  return s + ": " + message;
}

std::string ToString(const std::vector<TemplateError>& errors) {
  std::string s;
  for (const TemplateError& e : errors) s += e.ToString() + "\n";
  return s;
}

}  // namespace engine
