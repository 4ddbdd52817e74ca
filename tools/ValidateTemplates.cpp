// validate-templates [DIR]: loads every template under the data folder (DIR, or the project's
// data/ by default) and prints every error. Exit status 0 when all load, 1 when any has an
// error, 2 when the folder cannot be read. CI runs it over data/, so a bad template fails the
// build.

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "engine/platform/AdNetworkTuning.h"
#include "engine/assets/AssetStore.h"
#include "engine/assets/TemplateStore.h"
#include "engine/core/Log.h"

namespace fs = std::filesystem;

namespace {

// Folders whose JSON files are assets loaded by kind (animation clips and controllers,
// materials), not object templates.
constexpr const char* kAssetFolders[] = {"anim", "materials", "meshes", "textures", "fonts"};

bool IsAssetFolder(const fs::path& relative) {
  const std::string first = relative.begin()->string();
  return std::any_of(std::begin(kAssetFolders), std::end(kAssetFolders), [&](const char* f) { return first == f; });
}

}  // namespace

int main(int argc, char** argv) {
  if (argc > 2 || (argc == 2 && (std::string(argv[1]) == "--help" || std::string(argv[1]) == "-h"))) {
    std::fprintf(stderr, "usage: validate-templates [DIR]\n  loads every template (*.json) under DIR, default %s\n",
                 engine::AssetStore::DataRoot().c_str());
    return argc > 2 ? 2 : 0;
  }
  const std::string shown = argc == 2 ? std::string(argv[1]) : engine::AssetStore::DataRoot();
  std::error_code ec;
  if (!fs::is_directory(shown, ec)) {
    std::fprintf(stderr, "validate-templates: '%s' is not a folder\n", shown.c_str());
    return 2;
  }
  const std::string root = fs::absolute(shown).lexically_normal().string();
  engine::AssetStore::SetDataRoot(root);
  engine::Log::SetConsoleLevel(engine::LogLevel::Error);

  std::vector<std::string> paths;
  for (auto it = fs::recursive_directory_iterator(root, fs::directory_options::skip_permission_denied, ec);
       it != fs::recursive_directory_iterator(); it.increment(ec)) {
    if (ec) break;
    const fs::path relative = fs::relative(it->path(), root, ec);
    if (relative.empty() || relative.begin()->string().starts_with(".") ||
        (it->is_directory() && IsAssetFolder(relative))) {
      if (it->is_directory()) it.disable_recursion_pending();
      continue;
    }
    // The ad networks' tuning is no template; it is checked on its own below.
    if (relative == engine::kAdNetworkFile) continue;
    if (it->is_regular_file() && it->path().extension() == ".json") paths.push_back(relative.generic_string());
  }
  if (ec) {
    std::fprintf(stderr, "validate-templates: cannot read '%s': %s\n", shown.c_str(), ec.message().c_str());
    return 2;
  }
  std::sort(paths.begin(), paths.end());

  // One store for all: a template named by several is loaded, and reported, once.
  engine::TemplateStore store(root);
  std::set<std::string> seen;
  std::vector<std::string> lines;
  size_t failed = 0;
  for (const std::string& path : paths) {
    const engine::TemplateResult r = store.Load(path);
    if (!r) ++failed;
    for (const engine::TemplateError& e : r.errors) {
      const std::string line = shown + "/" + e.ToString();
      if (seen.insert(line).second) lines.push_back(line);
    }
  }
  std::vector<engine::AdNetworkTuning> tunings;
  bool tuningFound = false;
  std::string tuningError;
  if (!engine::LoadAdNetworkFile(root, tunings, tuningFound, tuningError)) {
    ++failed;
    lines.push_back(tuningError);
  }
  for (const std::string& line : lines) std::printf("%s\n", line.c_str());
  std::printf("%zu templates under %s: %s\n", paths.size(), shown.c_str(),
              failed == 0 ? "all load" : (std::to_string(failed) + " with errors, " + std::to_string(lines.size()) + " errors").c_str());
  return failed == 0 ? 0 : 1;
}
