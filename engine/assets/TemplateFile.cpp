/*
 * Writes a saved template to disk only after checking that its text reads back the same.
 * CheckTemplateSave formats the JSON, loads that text with a store of its own, saves the result
 * again and compares; SaveTemplateFile runs this first and writes only when it passes. Errors
 * gather in the returned value, whose `ok` is set when none were found and cleared if writing
 * fails.
 */
#include "engine/assets/TemplateFile.h"

#include <filesystem>
#include <fstream>
#include <sstream>

#include "engine/assets/TemplateStore.h"
#include "engine/assets/TemplateText.h"

namespace engine {
namespace fs = std::filesystem;

namespace {

// The first place where two saved forms differ, as a path of keys and indices.
std::string FirstDifference(const Json& a, const Json& b, const std::string& at) {
  // Comparing {"a":[1,2]} with {"a":[1,3]} gives "/a/1".
  if (a.type() != b.type()) return at.empty() ? "(root)" : at;
  if (a.is_object()) {
    for (auto it = a.begin(); it != a.end(); ++it) {
      auto other = b.find(it.key());
      if (other == b.end()) return at + "/" + it.key();
      std::string d = FirstDifference(it.value(), *other, at + "/" + it.key());
      if (!d.empty()) return d;
    }
    // The loop above sees only the keys of `a`; this one finds those only `b` has.
    for (auto it = b.begin(); it != b.end(); ++it)
      if (!a.contains(it.key())) return at + "/" + it.key();
    return {};
  }
  if (a.is_array()) {
    for (size_t i = 0; i < std::min(a.size(), b.size()); ++i) {
      std::string d = FirstDifference(a[i], b[i], at + "/" + std::to_string(i));
      if (!d.empty()) return d;
    }
    return a.size() == b.size() ? std::string() : at;
  }
  return a == b ? std::string() : (at.empty() ? "(root)" : at);
}

}  // namespace

TemplateFileSave CheckTemplateSave(const std::string& dataRoot, const std::string& path, const Json& saved) {
  TemplateFileSave out;
  std::string why;
  const std::string normal = TemplateStore::NormalPath(path, why);
  if (normal.empty()) {
    out.errors.push_back(path + ": " + why);
    return out;
  }
  std::string original;
  // A file that cannot be opened, such as that of a new template, leaves `original` empty.
  if (std::ifstream in(fs::path(dataRoot) / normal, std::ios::binary); in) {
    std::ostringstream text;
    text << in.rdbuf();
    original = text.str();
  }
  TemplateStore check(dataRoot);
  out.text = FormatTemplateText(saved, original, [&check](const std::string& instance) {
    const TemplateResult t = check.Load(instance);
    return t ? t.root->name() : std::string();
  });

  TemplateResult r = check.LoadText(normal, out.text);
  if (!r) {
    for (const TemplateError& e : r.errors) out.errors.push_back(e.ToString());
    return out;
  }
  std::vector<std::string> problems;
  const Json again = check.Save(*r.root, &problems);
  for (const std::string& p : problems) out.errors.push_back(normal + ": " + p);
  if (again != saved)
    out.errors.push_back(normal + ": the saved text would not load back the same (first at " +
                         FirstDifference(saved, again, "") + ")");
  out.ok = out.errors.empty();
  return out;
}

TemplateFileSave SaveTemplateFile(const std::string& dataRoot, const std::string& path, const Json& saved) {
  TemplateFileSave out = CheckTemplateSave(dataRoot, path, saved);
  if (!out.ok) return out;
  std::string why;
  const fs::path file = fs::path(dataRoot) / TemplateStore::NormalPath(path, why);
  const fs::path temp = file.string() + ".saving";
  std::error_code ec;
  // A folder that cannot be made shows up as a failed write below.
  fs::create_directories(file.parent_path(), ec);
  {
    // Written beside the target, so a failed write leaves the old file as it was. The scope closes
    // the stream before the rename.
    std::ofstream o(temp, std::ios::binary | std::ios::trunc);
    o << out.text;
    // Buffered output can fail as late as the flush, so the stream is tested after it.
    o.flush();
    if (!o) {
      out.ok = false;
      out.errors.push_back(path + ": cannot write " + temp.string());
      fs::remove(temp, ec);
      return out;
    }
  }
  fs::rename(temp, file, ec);
  if (ec) {
    out.ok = false;
    // The message is built before `remove` reuses `ec`.
    out.errors.push_back(path + ": cannot replace " + file.string() + ": " + ec.message());
    fs::remove(temp, ec);
  }
  return out;
}

}  // namespace engine
